// Stand-in q3asm: "q3asm -f <name>" reads <name>.q3asm relative to the
// current directory with the game's tokenizer, as the real one does: a token
// ends at a blank and at any of : ( ) ' { }, each of which is a token by
// itself, unless the token is in double quotes; // starts a comment. "-o"
// takes the next token as the output; every other token names an object,
// read as <object>.asm relative to the current directory. So an unquoted
// path with a drive or a blank falls apart here as it does there.
// The output's name is made as both builds of the real one make it (the
// facts page on the game source, "Two real toolchains"): cut at its last
// ".", looking back only as far as the last "/" (a "\" does not stop it),
// then ".qvm" added; so a dot in a folder name cuts the path there unless
// the name ends in its own extension. Like the real one it does not create
// the output's directory.
// The .qvm it writes carries what it read: each object, the first line of
// its .asm (for a compiled object, the source it came from) and a digest of
// the whole .asm, so that a module linked from a stale object shows.
#include <string>
#include <vector>

#include "StandinLog.h"

namespace {

const char kTool[] = "q3asm";

bool Separate(char c) {
    return c == ':' || c == '(' || c == ')' || c == '\'' || c == '{' || c == '}';
}

std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> tokens;
    size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c <= ' ') {
            ++i;
        } else if (text.compare(i, 2, "//") == 0) {
            const size_t end = text.find('\n', i);
            i = end == std::string::npos ? text.size() : end;
        } else if (c == '"') {
            const size_t end = text.find('"', i + 1);
            tokens.push_back(text.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1));
            i = end == std::string::npos ? text.size() : end + 1;
        } else if (Separate(text[i])) {
            tokens.push_back(std::string(1, text[i++]));
        } else {
            std::string token;
            while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ' && !Separate(text[i]) &&
                   text[i] != '"')
                token += text[i++];
            tokens.push_back(token);
        }
    }
    return tokens;
}

// The file the real q3asm writes for the output named `output`.
std::string ModuleFile(const std::string& output) {
    const size_t slash = output.rfind('/');
    const size_t dot = output.rfind('.');
    const bool cut = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (cut ? output.substr(0, dot) : output) + ".qvm";
}

}  // namespace

int main(int argc, char** argv) {
    standin::LogInvocation(kTool, argc, argv);

    std::string project;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-f" && i + 1 < argc)
            project = argv[++i];
        else
            return standin::Fail(kTool, "unknown argument " + arg);
    }
    if (project.empty()) return standin::Fail(kTool, "usage: q3asm -f <project>");

    std::string bytes;
    if (!standin::ReadFile(project + ".q3asm", bytes))
        return standin::Fail(kTool, "cannot open " + project + ".q3asm");

    std::string output;
    std::vector<std::string> objects;
    const std::vector<std::string> tokens = Tokens(bytes);
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i] == "-o" && i + 1 < tokens.size())
            output = tokens[++i];
        else if (tokens[i][0] == '-')
            return standin::Fail(kTool, "unknown option " + tokens[i] + " in " + project + ".q3asm");
        else
            objects.push_back(tokens[i]);
    }
    if (output.empty()) return standin::Fail(kTool, "no output named in " + project + ".q3asm");

    std::string qvm = "; stand-in qvm\r\n";
    for (const std::string& object : objects) {
        std::string assembly;
        if (!standin::ReadFile(object + ".asm", assembly))
            return standin::Fail(kTool, "Error opening " + object + ".asm");
        const std::vector<std::string> asmLines = standin::Lines(assembly);
        qvm += object + "\t" + (asmLines.empty() ? std::string() : asmLines[0]) + "\t" +
               standin::Digest(assembly) + "\r\n";
    }

    const std::string module = ModuleFile(output);
    const std::string directory = standin::DirectoryOf(module);
    if (!directory.empty() && !standin::IsDirectory(directory))
        return standin::Fail(kTool, "Error opening " + module);
    if (!standin::WriteFile(module, qvm)) return standin::Fail(kTool, "Error opening " + module);
    return 0;
}

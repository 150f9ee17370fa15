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
//
// It plays either build of the real one, chosen by STANDIN_Q3ASM_BUILD:
//   original (the default)  takes -f only (of the real one's -o and -f);
//                           any other option stops
//                           it with "Unknown option: <option>"; writes the
//                           original module header (VM_MAGIC, 32 bytes)
//   engine                  also takes -vq3 (and -v, -m); writes the newer
//                           header (VM_MAGIC_VER2, 36 bytes) unless given
//                           -vq3, then the original one
// Both stop as the real ones do, on standard output, exit code 1. A run
// that stops at its command line reads no file and is not logged: the log
// holds the assemblies.
//
// The .qvm it writes is the header, then what it read: each object, the
// first line of its .asm (for a compiled object, the source it came from)
// and a digest of the whole .asm, so that a module linked from a stale
// object shows. The header's code segment is that text.
#include <windows.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "StandinLog.h"

namespace {

const char kTool[] = "q3asm";

const uint32_t kVmMagic = 0x12721444, kVmMagicVer2 = 0x12721445;

enum class Build { kOriginal, kEngine };

Build ChosenBuild() {
    char value[32] = {};
    const DWORD n = GetEnvironmentVariableA("STANDIN_Q3ASM_BUILD", value, sizeof value);
    std::string text = n > 0 && n < sizeof value ? value : "";
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text == "engine" ? Build::kEngine : Build::kOriginal;
}

// The real tools' Error(): a banner, the message, and exit code 1.
int Error(const std::string& message) {
    std::printf("\n************ ERROR ************\n%s\r\n", message.c_str());
    std::fflush(stdout);
    return 1;
}

void PutInt(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The module header: magic, instruction count, then offset and length of
// the code, offset and lengths of data, lit and bss; the newer header adds
// the jump-target length.
std::string Header(bool newer, size_t code) {
    const uint32_t size = newer ? 36 : 32;
    std::string header;
    PutInt(header, newer ? kVmMagicVer2 : kVmMagic);
    PutInt(header, 0);
    PutInt(header, size);
    PutInt(header, static_cast<uint32_t>(code));
    PutInt(header, size + static_cast<uint32_t>(code));
    for (int i = 0; i < (newer ? 4 : 3); ++i) PutInt(header, 0);
    return header;
}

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
    const Build build = ChosenBuild();
    if (argc < 2) return Error("usage: q3asm [-o output] <files> or q3asm -f <listfile>");
    std::string project;
    bool originalHeader = build == Build::kOriginal;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-f" && i + 1 < argc)
            project = argv[++i];
        else if (build == Build::kEngine && arg == "-vq3")
            originalHeader = true;
        else if (build == Build::kEngine && (arg == "-v" || arg == "-m"))
            continue;
        else if (arg[0] == '-')
            return Error("Unknown option: " + arg);
        else
            return standin::Fail(kTool, "the stand-in takes its objects from -f only, not " + arg);
    }
    if (project.empty()) return Error("No file to assemble");
    standin::LogInvocation(kTool, argc, argv);

    std::string bytes;
    if (!standin::ReadFile(project + ".q3asm", bytes))
        return standin::Fail(kTool, "cannot open " + project + ".q3asm");

    std::string output;
    std::vector<std::string> objects;
    const std::vector<std::string> tokens = Tokens(bytes);
    for (size_t i = 0; i < tokens.size(); ++i) {
        // Like the real ones, it takes no other option from the list: an
        // option there names an object ("-vq3.asm").
        if (tokens[i] == "-o" && i + 1 < tokens.size())
            output = tokens[++i];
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
    if (!standin::WriteFile(module, Header(!originalHeader, qvm.size()) + qvm))
        return standin::Fail(kTool, "Error opening " + module);
    return 0;
}

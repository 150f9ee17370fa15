// Stand-in q3asm: "q3asm -f <name>" reads <name>.q3asm relative to the
// current directory: a first line of options ("-o <output>", ".qvm" added),
// then one object per line, read as <object>.asm relative to the current
// directory. Like the real one it does not create the output's directory.
// The .qvm it writes names each object and the source it was compiled from.
#include <string>
#include <vector>

#include "StandinLog.h"

namespace {

const char kTool[] = "q3asm";

// Blank-separated words; a double-quoted word may hold blanks.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        std::string word;
        if (line[i] == '"') {
            const size_t end = line.find('"', i + 1);
            word = line.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
            i = end == std::string::npos ? line.size() : end + 1;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') word += line[i++];
        }
        words.push_back(word);
    }
    return words;
}

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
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
    const std::vector<std::string> lines = standin::Lines(bytes);

    std::string output;
    const std::vector<std::string> options = lines.empty() ? std::vector<std::string>() : Words(lines[0]);
    for (size_t i = 0; i < options.size(); ++i) {
        if (options[i] == "-o" && i + 1 < options.size())
            output = options[++i];
        else
            return standin::Fail(kTool, "unknown option " + options[i] + " in " + project + ".q3asm");
    }
    if (output.empty()) return standin::Fail(kTool, "no output named in " + project + ".q3asm");

    std::string qvm = "; stand-in qvm\r\n";
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string object = Trim(lines[i]);
        if (object.empty()) continue;
        std::string assembly;
        if (!standin::ReadFile(object + ".asm", assembly))
            return standin::Fail(kTool, "cannot open " + object + ".asm");
        const std::vector<std::string> asmLines = standin::Lines(assembly);
        qvm += object + "\t" + (asmLines.empty() ? std::string() : asmLines[0]) + "\r\n";
    }

    const std::string directory = standin::DirectoryOf(output);
    if (!directory.empty() && !standin::IsDirectory(directory))
        return standin::Fail(kTool, "Error opening " + output + ".qvm");
    if (!standin::WriteFile(output + ".qvm", qvm))
        return standin::Fail(kTool, "Error opening " + output + ".qvm");
    return 0;
}

// Stand-in lcc: "lcc -DQ3_VM -S -Wf-target=bytecode [-D...] [-I<dir>...]
// <file.c>" writes <name>.asm into the current directory. It insists on the
// options that make bytecode assembly, on include directories and a source
// that exist, and on every quoted or angled #include being found the way the
// preprocessor looks for it. It does not evaluate conditionals, so any
// #error line stops it, as one under Q3_VM would (a marker such as
// "#error STANDIN_FAIL" fails a file on demand).
#include <windows.h>

#include <cctype>
#include <set>
#include <string>
#include <vector>

#include "StandinLog.h"

namespace {

const char kTool[] = "lcc";

std::string FullPath(const std::string& path) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(buffer) : path;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string TrimLeft(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    return text.substr(i);
}

class Preprocessor {
public:
    explicit Preprocessor(std::vector<std::string> includeDirs) : m_includeDirs(std::move(includeDirs)) {}

    // Follows the file's includes; false with `error` set on the first
    // #error or include that cannot be found.
    bool Scan(const std::string& path, std::string& error) {
        if (!m_seen.insert(Lower(FullPath(path))).second) return true;
        std::string bytes;
        if (!standin::ReadFile(path, bytes)) {
            error = "cannot read " + path;
            return false;
        }
        int number = 0;
        for (const std::string& raw : standin::Lines(bytes)) {
            ++number;
            std::string line = TrimLeft(raw);
            if (line.empty() || line[0] != '#') continue;
            line = TrimLeft(line.substr(1));
            const std::string where = path + ":" + std::to_string(number) + ": ";
            if (line.compare(0, 5, "error") == 0) {
                error = where + "#" + line;
                return false;
            }
            if (line.compare(0, 7, "include") != 0) continue;
            line = TrimLeft(line.substr(7));
            const char close = line.empty() ? 0 : line[0] == '"' ? '"' : line[0] == '<' ? '>' : 0;
            const size_t end = close ? line.find(close, 1) : std::string::npos;
            if (end == std::string::npos) {
                error = where + "malformed #include";
                return false;
            }
            const std::string name = line.substr(1, end - 1);
            std::string found;
            if (!Find(name, close == '"' ? standin::DirectoryOf(path) : std::string(), close == '"', found)) {
                // In the real lcc's words.
                error = where + "Could not find include file \"" + name + "\"";
                return false;
            }
            if (!Scan(found, error)) return false;
        }
        return true;
    }

private:
    // A quoted name is looked for beside the including file first, then in
    // each include directory in order; an angled one in the directories only.
    bool Find(const std::string& name, const std::string& besideDir, bool quoted, std::string& found) const {
        std::vector<std::string> candidates;
        if (quoted) candidates.push_back(besideDir + name);
        for (const std::string& dir : m_includeDirs) candidates.push_back(dir + "\\" + name);
        for (const std::string& candidate : candidates) {
            if (standin::IsFile(candidate)) {
                found = candidate;
                return true;
            }
        }
        return false;
    }

    std::vector<std::string> m_includeDirs;
    std::set<std::string> m_seen;
};

}  // namespace

int main(int argc, char** argv) {
    standin::LogInvocation(kTool, argc, argv);

    bool assemblyOnly = false, bytecode = false, vm = false;
    std::string defines;
    std::vector<std::string> includeDirs;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-S") {
            assemblyOnly = true;
        } else if (arg == "-Wf-target=bytecode") {
            bytecode = true;
        } else if (arg == "-Wf-g") {
            continue;  // symbols for the debugger: nothing to check
        } else if (arg.compare(0, 2, "-D") == 0 && arg.size() > 2) {
            if (arg == "-DQ3_VM") vm = true;
            defines += " " + arg;
        } else if (arg.compare(0, 2, "-I") == 0 && arg.size() > 2) {
            const std::string dir = arg.substr(2);
            if (!standin::IsDirectory(dir))
                return standin::Fail(kTool, "include directory " + dir + " not found");
            includeDirs.push_back(dir);
        } else if (arg[0] == '-') {
            return standin::Fail(kTool, "unknown option " + arg);
        } else {
            inputs.push_back(arg);
        }
    }
    if (!assemblyOnly || !bytecode || !vm)
        return standin::Fail(kTool, "bytecode assembly needs -DQ3_VM -S -Wf-target=bytecode");
    if (inputs.size() != 1) return standin::Fail(kTool, "exactly one source file expected");

    const std::string& source = inputs[0];
    if (!standin::IsFile(source)) return standin::Fail(kTool, "cannot open " + source);
    std::string error;
    Preprocessor preprocessor(includeDirs);
    if (!preprocessor.Scan(source, error)) return standin::Fail(kTool, error);

    // <name>.asm in the current directory, naming what it was made from.
    std::string name = source.substr(standin::DirectoryOf(source).size());
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    const std::string asmText = "; source " + FullPath(source) + "\r\n; defines" + defines + "\r\n";
    if (!standin::WriteFile(name + ".asm", asmText))
        return standin::Fail(kTool, "cannot write " + name + ".asm");
    return 0;
}

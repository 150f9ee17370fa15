// Stand-in lcc: "lcc -DQ3_VM -S -Wf-target=bytecode [-D...] [-I<dir>...]
// <file.c>" writes <name>.asm into the current directory. It insists on the
// options that make bytecode assembly, on its parts and a source that
// exist, and on every quoted or angled #include being found the way the
// preprocessor of the build it plays looks for it. It does not evaluate
// conditionals, so any #error line stops it, as one under Q3_VM would (a
// marker such as "#error STANDIN_FAIL" fails a file on demand).
//
// It plays either build of the real toolchain (the facts page on the game
// source, "Two real toolchains"), chosen by STANDIN_LCC_BUILD:
//   original (the default)  its parts, q3cpp.exe and q3rcc.exe, are found
//                           on PATH; each -I directory is read relative to
//                           the working directory
//   engine                  its parts are found in LCCDIR; each -I
//                           directory is read relative to the directory of
//                           the compiled file, and so is the directory of
//                           each file included so far
// Both look for a quoted include first in the directory of the compiled
// file: its name as given, cut at the last "/" only ("." without one). A -I
// directory that does not exist is passed over.
//
// What it writes carries what it read: the source's name, the defines and a
// digest of every file read, so that an object built from a stale input
// differs from one built anew. STANDIN_SPANS records when it ran.
//
// STANDIN_LCC_COST_US_PER_BYTE makes it spend that much processor time per
// byte it reads, as the real compiler does in proportion to its input.
// STANDIN_LCC_STARTS_PARTS=1 gives it the real one's shape as well: it
// starts its two parts (the preprocessor, then the compiler) as programs of
// their own and waits for each, which under Wine costs more than the
// compile itself. Started as q3cpp or q3rcc, it does nothing.
//
// "-o <file>" names the output, as lcc takes it with -S.
#include <windows.h>

#include <cctype>
#include <cstdlib>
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

enum class Build { kOriginal, kEngine };

Build ChosenBuild() {
    char value[32] = {};
    const DWORD n = GetEnvironmentVariableA("STANDIN_LCC_BUILD", value, sizeof value);
    return n > 0 && n < sizeof value && Lower(value) == "engine" ? Build::kEngine : Build::kOriginal;
}

// The directory part of a name as the preprocessor cuts it: at the last
// "/" only.
std::string CutAtSlash(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string(".") : name.substr(0, slash);
}

// Where the build finds its parts; "" when it does, with their paths in
// `found` (preprocessor, compiler).
std::string MissingPart(Build build, std::vector<std::string>& parts) {
    for (const char* part : {"q3cpp.exe", "q3rcc.exe"}) {
        if (build == Build::kEngine) {
            char dir[MAX_PATH] = {};
            const DWORD n = GetEnvironmentVariableA("LCCDIR", dir, MAX_PATH);
            std::string path = n > 0 && n < MAX_PATH ? dir : "";
            if (path.empty()) return std::string("LCCDIR is not set: cannot find ") + part;
            if (path.back() != '\\' && path.back() != '/') path += '\\';
            if (!standin::IsFile(path + part)) return "cannot find " + path + part;
            parts.push_back(path + part);
        } else {
            char found[MAX_PATH] = {};
            char path[32767] = {};
            GetEnvironmentVariableA("PATH", path, sizeof path);
            if (!SearchPathA(path, part, nullptr, MAX_PATH, found, nullptr))
                return std::string("cannot find ") + part + " on PATH";
            parts.push_back(found);
        }
    }
    return std::string();
}

class Preprocessor {
public:
    Preprocessor(Build build, const std::string& compiled, std::vector<std::string> includeDirs)
        : m_build(build), m_compiledDir(CutAtSlash(compiled)), m_includeDirs(std::move(includeDirs)) {}

    // Follows the file's includes; false with `error` set on the first
    // #error or include that cannot be found.
    bool Scan(const std::string& path, std::string& error) {
        if (!m_seen.insert(Lower(FullPath(path))).second) return true;
        std::string bytes;
        if (!standin::ReadFile(path, bytes)) {
            error = "cannot read " + path;
            return false;
        }
        m_bytesRead += bytes.size();
        m_read += bytes;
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
            if (!Find(name, close == '"', found)) {
                // In the real lcc's words.
                error = where + "Could not find include file \"" + name + "\"";
                return false;
            }
            if (m_build == Build::kEngine) m_includedDirs.push_back(CutAtSlash(found));
            if (!Scan(found, error)) return false;
        }
        return true;
    }

    size_t bytesRead() const { return m_bytesRead; }
    // Every file read, one after another, in the order read.
    const std::string& read() const { return m_read; }

private:
    // The places the build looks, in order: for a quoted name the compiled
    // file's directory first; then the include directories.
    bool Find(const std::string& name, bool quoted, std::string& found) const {
        std::vector<std::string> dirs;
        if (quoted) dirs.push_back(m_compiledDir);
        for (const std::string& dir : m_includeDirs)
            dirs.push_back(m_build == Build::kEngine ? m_compiledDir + "/" + dir : dir);
        if (m_build == Build::kEngine)
            for (const std::string& dir : m_includedDirs) dirs.push_back(dir);
        for (const std::string& dir : dirs) {
            const std::string candidate = dir + "/" + name;
            if (standin::IsFile(candidate)) {
                found = candidate;
                return true;
            }
        }
        return false;
    }

    Build m_build;
    std::string m_compiledDir;
    std::vector<std::string> m_includeDirs;
    std::vector<std::string> m_includedDirs;
    std::set<std::string> m_seen;
    size_t m_bytesRead = 0;
    std::string m_read;
};

// Starts each part and waits for it, as the real driver does.
bool RunParts(const std::vector<std::string>& parts, std::string& error) {
    for (const std::string& part : parts) {
        std::string commandLine = "\"" + part + "\"";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(part.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process)) {
            error = part + ": could not be started (" + std::to_string(GetLastError()) + ")";
            return false;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return true;
}

bool IsSet(const char* name) {
    char value[8] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value && std::string(value) == "1";
}

// Busy processor time, in proportion to the input.
void Spend(size_t bytes) {
    char value[32] = {};
    const DWORD n = GetEnvironmentVariableA("STANDIN_LCC_COST_US_PER_BYTE", value, sizeof value);
    if (n == 0 || n >= sizeof value) return;
    const double micros = std::atof(value) * static_cast<double>(bytes);
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    volatile unsigned spin = 0;
    do {
        for (int i = 0; i < 1000; ++i) spin = spin + 1;
        QueryPerformanceCounter(&now);
    } while (static_cast<double>(now.QuadPart - start.QuadPart) * 1e6 /
                 static_cast<double>(frequency.QuadPart) <
             micros);
}

int Compile(int argc, char** argv) {
    bool assemblyOnly = false, bytecode = false, vm = false;
    std::string defines;
    std::vector<std::string> includeDirs;
    std::vector<std::string> inputs;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "-S") {
            assemblyOnly = true;
        } else if (arg == "-Wf-target=bytecode") {
            bytecode = true;
        } else if (arg == "-Wf-g") {
            continue;  // symbols for the debugger: nothing to check
        } else if (arg.compare(0, 2, "-D") == 0 && arg.size() > 2) {
            if (arg == "-DQ3_VM") vm = true;
            defines += " " + arg;
        } else if (arg.compare(0, 2, "-I") == 0 && arg.size() > 2) {
            includeDirs.push_back(arg.substr(2));
        } else if (arg[0] == '-') {
            return standin::Fail(kTool, "unknown option " + arg);
        } else {
            inputs.push_back(arg);
        }
    }
    if (!assemblyOnly || !bytecode || !vm)
        return standin::Fail(kTool, "bytecode assembly needs -DQ3_VM -S -Wf-target=bytecode");
    if (inputs.size() != 1) return standin::Fail(kTool, "exactly one source file expected");

    const Build build = ChosenBuild();
    std::vector<std::string> parts;
    const std::string missing = MissingPart(build, parts);
    if (!missing.empty()) return standin::Fail(kTool, missing);
    const std::string& source = inputs[0];
    if (!standin::IsFile(source)) return standin::Fail(kTool, "cannot open " + source);
    std::string error;
    Preprocessor preprocessor(build, source, includeDirs);
    if (!preprocessor.Scan(source, error)) return standin::Fail(kTool, error);
    Spend(preprocessor.bytesRead());
    if (IsSet("STANDIN_LCC_STARTS_PARTS") && !RunParts(parts, error)) return standin::Fail(kTool, error);

    // <name>.asm in the current directory, naming what it was made from.
    std::string name = source.substr(standin::DirectoryOf(source).size());
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    const std::string asmText = "; source " + FullPath(source) + "\r\n; defines" + defines + "\r\n; read " +
                                standin::Digest(preprocessor.read()) + "\r\n";
    if (output.empty()) output = name + ".asm";
    if (!standin::WriteFile(output, asmText)) return standin::Fail(kTool, "cannot write " + output);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Started as one of its own parts: the part's work is the driver's here.
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string me = Lower(self);
    if (me.size() >= 9 &&
        (me.compare(me.size() - 9, 9, "q3cpp.exe") == 0 || me.compare(me.size() - 9, 9, "q3rcc.exe") == 0))
        return 0;
    const long long start = standin::Now();
    standin::LogInvocation(kTool, argc, argv);
    const int code = Compile(argc, argv);
    std::string input;
    for (int i = 1; i < argc; ++i)
        if (argv[i][0] != '-' && std::string(argv[i - 1]) != "-o") input = argv[i];
    standin::LogSpan(kTool, input, start, standin::Now());
    return code;
}

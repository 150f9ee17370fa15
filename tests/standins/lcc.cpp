// Stand-in lcc: "lcc -DQ3_VM -S -Wf-target=bytecode [-D...] [-U...]
// [-I<dir>...] <file.c>" writes <name>.asm into the current directory. It
// answers to q3lcc.exe too, the name some game code's toolchain gives it. It insists on the
// options that make bytecode assembly, on its parts and a source that
// exist, and on every quoted or angled #include being found the way the
// preprocessor of the build it plays looks for it. It does not evaluate
// conditionals, so any #error line stops it, as one under Q3_VM would (a
// marker such as "#error STANDIN_FAIL" fails a file on demand).
//
// It plays either build of the real toolchain (the facts page on the game
// source, "Two real toolchains"), chosen by STANDIN_LCC_BUILD:
//   original (the default)  its parts, q3cpp.exe and q3rcc.exe, are found
//                           on PATH (with LCCDIR set: <LCCDIR>\cpp.exe and
//                           rcc.exe, as its host file names them); each -I
//                           directory is read relative to the working
//                           directory; after them it searches "include"
//                           (with LCCDIR, <LCCDIR>\include) and the folders
//                           of INCLUDE, split at ";" when the value holds
//                           one, else at ":"
//   engine                  its parts are the ones beside itself when it is
//                           started by a path, else the working directory's;
//                           LCCDIR overrides both and adds <LCCDIR>/include;
//                           each -I directory is read relative to the
//                           directory of the compiled file, and so is the
//                           directory part of each name included so far
//                           (added as the #include is met, found or not,
//                           whatever folder it is then found in)
// Neither reads LCCINPUTS: both drivers' initinputs replace its value by
// the host file's empty "inputs" before splitting it.
// The original build predefines _WIN32, win32 and _M_IX86 (its host file
// hands them to q3cpp before the command line's options); the engine
// project's predefines none of them. -D and -U then define and undefine,
// in the order given. A line holding
//     STANDIN_WINDOWS_BRANCH
// stands for a platform header's Windows branch, which it takes when _WIN32
// is defined (ioquake3's and OpenArena's q_platform.h): the branch defined
// the macros that the header defines again further on, so each "#define
// <name>" below the marker in that file is then q3cpp's "Macro
// redefinition of <name>" at its line; the preprocessor reads on and fails
// at the end (the output left as it was), as the real one does.
// Both look for a quoted include first in the directory of the compiled
// file: its name as given, cut at the last "/" only ("." without one). A -I
// directory that does not exist is passed over.
//
// A failed compile treats its output as the real one does: when the
// preprocessor fails (an include not found, #error) the output is left as
// it was; when the compiler proper fails (STANDIN_SYNTAX_ERROR) the output
// was already opened, and is left empty.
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
//
// Its messages take the real tools' forms, on standard error: a quoted
// include that is not found is q3cpp's "cpp: <file>:<line> <includer>:<line>
// ... Could not find include file "<name>"" (innermost first); a line that
// holds STANDIN_SYNTAX_ERROR or STANDIN_WARNING gives q3rcc's
// "<file>:<line>: <message>" or "<file>:<line>: warning: <message>", with
// "<compiled file>: " before it when the line is in a header. An error
// exits 1; a warning alone exits 0. The code it writes
// models what the linker meets: STANDIN_PROC(f) defines the function f,
// STANDIN_USES(x) refers to x, STANDIN_DEFINES(x) defines the variable x;
// with -Wf-g each function and reference comes after the "file" and "line"
// directives of its source line, as the real one writes them, and the
// variables come last, after no directive of their own. STANDIN_PRINT("text")
// (a text without a closing parenthesis) goes into the object as the line
// "; print "text"", which the stand-in q3asm makes the module print;
// STANDIN_DRAW("text") likewise as "; draw "text"", which it makes the
// client module draw each frame and the menu module on its main menu.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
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

std::string Variable(const char* name) {
    std::vector<char> value(32767);
    const DWORD n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    return n > 0 && n < value.size() ? std::string(value.data(), n) : std::string();
}

std::string WithSeparator(std::string dir) {
    if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
    return dir;
}

// The driver's split of a list of folders: at ";" when it holds one, else
// at ":"; never at blanks; each folder once.
std::vector<std::string> FolderList(const std::string& value) {
    std::vector<std::string> folders;
    const char separator = value.find(';') != std::string::npos ? ';' : ':';
    size_t start = 0;
    while (start < value.size()) {
        size_t end = value.find(separator, start);
        if (end == std::string::npos) end = value.size();
        const std::string folder = value.substr(start, end - start);
        bool seen = false;
        for (const std::string& f : folders) seen = seen || f == folder;
        if (!seen) folders.push_back(folder);
        start = end + 1;
    }
    return folders;
}

// The folders the driver adds after the command line's -I ones.
std::vector<std::string> DriverIncludes(Build build) {
    std::vector<std::string> dirs;
    const std::string lccDir = Variable("LCCDIR");
    if (build == Build::kEngine) {
        if (!lccDir.empty()) dirs.push_back(lccDir + "/include");
        return dirs;
    }
    dirs.push_back(lccDir.empty() ? std::string("include") : WithSeparator(lccDir) + "include");
    for (const std::string& dir : FolderList(Variable("INCLUDE")))
        if (!dir.empty()) dirs.push_back(dir);
    return dirs;
}

// Where the build finds its parts; "" when it does, with their paths in
// `parts` (preprocessor, compiler). `self` is the name it was started by.
std::string MissingPart(Build build, const std::string& self, std::vector<std::string>& parts) {
    const std::string lccDir = Variable("LCCDIR");
    if (build == Build::kOriginal && !lccDir.empty()) {
        for (const char* part : {"cpp.exe", "rcc.exe"}) {
            const std::string path = WithSeparator(lccDir) + part;
            if (!standin::IsFile(path)) return "cannot find " + path;
            parts.push_back(path);
        }
        return std::string();
    }
    for (const char* part : {"q3cpp.exe", "q3rcc.exe"}) {
        if (build == Build::kEngine) {
            // Started by a path it runs the parts beside itself; else
            // CreateProcess takes the bare name from the working directory.
            const size_t slash = self.find_last_of("\\/");
            std::string path =
                slash == std::string::npos ? std::string(part) : self.substr(0, slash + 1) + part;
            if (!lccDir.empty()) path = WithSeparator(lccDir) + part;
            if (!standin::IsFile(path)) return "cannot find " + path;
            parts.push_back(path);
        } else {
            char found[MAX_PATH] = {};
            const std::string path = Variable("PATH");
            if (!SearchPathA(path.c_str(), part, nullptr, MAX_PATH, found, nullptr))
                return std::string("cannot find ") + part + " on PATH";
            parts.push_back(found);
        }
    }
    return std::string();
}

// ---- Messages and debug directives in the real tools' forms ----

// A line of the source that the compiler reports on or turns into code.
struct Marker {
    std::string file;  // as the preprocessor names it: relative to the working directory
    int line = 0;
    std::string text;  // the source line
    std::string kind;  // STANDIN_SYNTAX_ERROR, STANDIN_WARNING, STANDIN_PROC, STANDIN_USES, STANDIN_DEFINES
    std::string name;  // of the symbol, for the last three
};

// The name a "#define <name>..." line defines; "" for any other line.
std::string DefinedName(const std::string& text) {
    std::string line = TrimLeft(text);
    if (line.empty() || line[0] != '#') return std::string();
    line = TrimLeft(line.substr(1));
    if (line.compare(0, 6, "define") != 0) return std::string();
    line = TrimLeft(line.substr(6));
    size_t end = 0;
    while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
        ++end;
    return line.substr(0, end);
}

// The markers on one source line, in the order they stand.
std::vector<Marker> MarkersOf(const std::string& file, int line, const std::string& text) {
    std::vector<Marker> markers;
    for (const char* kind : {"STANDIN_SYNTAX_ERROR", "STANDIN_WARNING", "STANDIN_PROC(", "STANDIN_USES(",
                             "STANDIN_DEFINES(", "STANDIN_PRINT(", "STANDIN_DRAW("}) {
        const std::string key = kind;
        const size_t at = text.find(key);
        if (at == std::string::npos) continue;
        Marker marker{file, line, text, key, ""};
        if (key.back() == '(') {
            marker.kind.pop_back();
            const size_t close = text.find(')', at + key.size());
            marker.name = text.substr(
                at + key.size(), close == std::string::npos ? std::string::npos : close - at - key.size());
        }
        markers.push_back(marker);
    }
    return markers;
}

// q3cpp's message: each file of the include chain with its line, innermost
// first, then the message.
std::string CppMessage(const std::vector<std::pair<std::string, int>>& chain, const std::string& message) {
    std::string text = "cpp: ";
    for (auto frame = chain.rbegin(); frame != chain.rend(); ++frame)
        text += frame->first + ":" + std::to_string(frame->second) + " ";
    return text + message;
}

// Prints q3rcc's messages for the markers; how many were errors.
int ReportCompilerMessages(const std::string& compiled, const std::vector<Marker>& markers) {
    int errors = 0;
    for (const Marker& marker : markers) {
        if (marker.kind != "STANDIN_SYNTAX_ERROR" && marker.kind != "STANDIN_WARNING") continue;
        const std::string where = (marker.file == compiled ? "" : compiled + ": ") + marker.file + ":" +
                                  std::to_string(marker.line) + ": ";
        if (marker.kind == "STANDIN_WARNING") {
            std::fprintf(stderr, "%swarning: missing return value\n", where.c_str());
        } else {
            ++errors;
            std::fprintf(stderr, "%ssyntax error; found `STANDIN_SYNTAX_ERROR' expecting `;'\n",
                         where.c_str());
        }
    }
    return errors;
}

// The code of the markers, as lcc writes bytecode assembly: a function
// runs from its "proc" to the next one; with -Wf-g its lines and references
// come after the directives that name their source line.
std::string MarkerCode(const std::vector<Marker>& markers, bool debug) {
    std::string code, variables, file, function;
    for (const Marker& marker : markers) {
        // A text the module prints when it starts (STANDIN_PRINT("text")),
        // for the stand-in q3asm.
        if (marker.kind == "STANDIN_PRINT") code += "; print " + marker.name + "\r\n";
        // A text the client module draws under the world, or the menu
        // module on its main menu (STANDIN_DRAW("text")).
        if (marker.kind == "STANDIN_DRAW") code += "; draw " + marker.name + "\r\n";
        if (marker.kind == "STANDIN_DEFINES") {
            variables += "export " + marker.name + "\r\nalign 4\r\nLABELV " + marker.name + "\r\nskip 4\r\n";
            continue;
        }
        if (marker.kind != "STANDIN_PROC" && marker.kind != "STANDIN_USES") continue;
        if (marker.kind == "STANDIN_PROC") {
            if (!function.empty()) code += "endproc " + function + " 0 0\r\n";
            function = marker.name;
            code += "export " + function + "\r\ncode\r\nproc " + function + " 0 0\r\n";
        }
        if (debug) {
            if (marker.file != file) code += "file \"" + (file = marker.file) + "\"\r\n";
            code += "line " + std::to_string(marker.line) + "\r\n;" + std::to_string(marker.line) + ":" +
                    marker.text + "\r\n";
        }
        if (marker.kind == "STANDIN_USES") code += "ADDRGP4 " + marker.name + "\r\nINDIRI4\r\n";
    }
    if (!function.empty()) code += "endproc " + function + " 0 0\r\n";
    return code + (variables.empty() ? "" : "bss\r\n" + variables);
}

// ---- end of the real tools' forms ----

class Preprocessor {
public:
    Preprocessor(Build build, const std::string& compiled, std::vector<std::string> includeDirs,
                 std::vector<std::string> driverDirs, std::set<std::string> macros)
        : m_build(build),
          m_compiledDir(CutAtSlash(compiled)),
          m_includeDirs(std::move(includeDirs)),
          m_driverDirs(std::move(driverDirs)),
          m_macros(std::move(macros)) {}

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
        Frame frame(m_chain, path);
        int number = 0;
        bool windowsBranch = false;
        for (const std::string& raw : standin::Lines(bytes)) {
            m_chain.back().second = ++number;
            for (const Marker& marker : MarkersOf(path, number, raw)) m_markers.push_back(marker);
            // q3cpp reports a redefinition and reads on; it fails at the end.
            if (raw.find("STANDIN_WINDOWS_BRANCH") != std::string::npos)
                windowsBranch = m_macros.count("_WIN32") != 0;
            const std::string redefined = windowsBranch ? DefinedName(raw) : std::string();
            if (!redefined.empty())
                m_redefinitions += CppMessage(m_chain, "Macro redefinition of " + redefined) + "\n";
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
            if (m_build == Build::kEngine) m_includedDirs.push_back(m_compiledDir + "/" + CutAtSlash(name));
            std::string found;
            if (!Find(name, close == '"', found)) {
                m_cppError = CppMessage(m_chain, "Could not find include file \"" + name + "\"");
                return false;
            }
            if (!Scan(found, error)) return false;
        }
        return true;
    }

    size_t bytesRead() const { return m_bytesRead; }
    // q3cpp's message when Scan stopped at it ("" for the stand-in's own).
    const std::string& cppError() const { return m_cppError; }
    // q3cpp's messages for the macros redefined, each with its line end.
    const std::string& redefinitions() const { return m_redefinitions; }
    const std::vector<Marker>& markers() const { return m_markers; }
    // Every file read, one after another, in the order read.
    const std::string& read() const { return m_read; }

private:
    // The files being read, outermost first, each with the line it is at.
    struct Frame {
        Frame(std::vector<std::pair<std::string, int>>& chain, const std::string& path) : m_chain(chain) {
            chain.emplace_back(path, 0);
        }
        ~Frame() { m_chain.pop_back(); }
        std::vector<std::pair<std::string, int>>& m_chain;
    };

    // The places the build looks, in order: for a quoted name the compiled
    // file's directory first; then the include directories.
    bool Find(const std::string& name, bool quoted, std::string& found) const {
        std::vector<std::string> dirs;
        if (quoted) dirs.push_back(m_compiledDir);
        for (const std::string& dir : m_includeDirs)
            dirs.push_back(m_build == Build::kEngine ? m_compiledDir + "/" + dir : dir);
        // The driver's own folders come after the command line's, as
        // given (its -I<LCCDIR>/include is read as any -I is).
        for (const std::string& dir : m_driverDirs)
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
    std::vector<std::string> m_includeDirs, m_driverDirs;
    std::vector<std::string> m_includedDirs;
    std::set<std::string> m_macros;  // defined before the source's first line
    std::set<std::string> m_seen;
    std::vector<std::pair<std::string, int>> m_chain;
    std::vector<Marker> m_markers;
    std::string m_cppError, m_redefinitions;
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
    bool assemblyOnly = false, bytecode = false, vm = false, debug = false;
    std::string defines;
    // -D and -U in order, each as "+name" or "-name".
    std::vector<std::string> macroOptions;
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
            debug = true;
        } else if (arg.compare(0, 2, "-D") == 0 && arg.size() > 2) {
            if (arg == "-DQ3_VM") vm = true;
            defines += " " + arg;
            macroOptions.push_back("+" + arg.substr(2, arg.find('=') == std::string::npos
                                                           ? std::string::npos
                                                           : arg.find('=') - 2));
        } else if (arg.compare(0, 2, "-U") == 0 && arg.size() > 2) {
            defines += " " + arg;
            macroOptions.push_back("-" + arg.substr(2));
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
    const std::string missing = MissingPart(build, argv[0], parts);
    if (!missing.empty()) return standin::Fail(kTool, missing);
    const std::string& source = inputs[0];
    if (!standin::IsFile(source)) return standin::Fail(kTool, "cannot open " + source);
    std::string error;
    std::set<std::string> macros;
    if (build == Build::kOriginal) macros = {"_WIN32", "win32", "_M_IX86"};
    for (const std::string& option : macroOptions) {
        if (option[0] == '+')
            macros.insert(option.substr(1));
        else
            macros.erase(option.substr(1));
    }
    Preprocessor preprocessor(build, source, includeDirs, DriverIncludes(build), macros);
    const bool scanned = preprocessor.Scan(source, error);
    std::fprintf(stderr, "%s", preprocessor.redefinitions().c_str());
    if (!scanned) {
        if (preprocessor.cppError().empty()) return standin::Fail(kTool, error);
        std::fprintf(stderr, "%s\n", preprocessor.cppError().c_str());
        return 1;
    }
    // The preprocessor failed: the output is left as it was.
    if (!preprocessor.redefinitions().empty()) return 1;
    Spend(preprocessor.bytesRead());
    if (IsSet("STANDIN_LCC_STARTS_PARTS") && !RunParts(parts, error)) return standin::Fail(kTool, error);
    // <name>.asm in the current directory, naming what it was made from.
    std::string name = source.substr(standin::DirectoryOf(source).size());
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    if (output.empty()) output = name + ".asm";
    if (ReportCompilerMessages(source, preprocessor.markers()) > 0) {
        // The compiler had opened its output before it met the error.
        standin::WriteFile(output, "");
        return 1;
    }
    const std::string asmText = "; source " + FullPath(source) + "\r\n; defines" + defines + "\r\n; read " +
                                standin::Digest(preprocessor.read()) + "\r\n" +
                                MarkerCode(preprocessor.markers(), debug);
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

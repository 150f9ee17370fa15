// Stand-in cl (Visual C++'s compiler), for the native build's tests:
//   cl /nologo /c /Z7 /Od /MT [-D<name>...] [-I<dir>...] /Fo<object> <file.c>
// It insists on compiling only (/c), on a source that exists and on an
// object folder that exists, as the real one stops there. What it writes
// carries what it read: the source's full path, the defines, the machine it
// compiles for (the real cl is one program per machine, which vcvars64.bat
// or vcvars32.bat puts on PATH; the stand-in's batches say which in
// STANDIN_CL_MACHINE, x64 or x86), a digest of the source and each function
// the source defines (a line that starts a name followed by "(" and does not
// end in ";"), which the stand-in link resolves the exports against. A line
// holding STANDIN_FAIL is a compile error, in cl's form.
#include <windows.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "StandinLog.h"

namespace {

const char kTool[] = "cl";

std::string FullPath(const std::string& path) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    return n > 0 && n < MAX_PATH ? std::string(buffer, n) : path;
}

// The name a line defines as a function, "" when it defines none.
std::string DefinedFunction(const std::string& line) {
    if (line.empty() || !(std::isalpha(static_cast<unsigned char>(line[0])) || line[0] == '_')) return "";
    if (line.compare(0, 7, "typedef") == 0 || line.compare(0, 6, "extern") == 0) return "";
    size_t end = line.find_last_not_of(" \t");
    if (end == std::string::npos || line[end] == ';') return "";
    const size_t paren = line.find('(');
    if (paren == std::string::npos) return "";
    size_t stop = line.find_last_not_of(" \t", paren - 1);
    if (stop == std::string::npos) return "";
    size_t start = stop;
    while (start > 0 && (std::isalnum(static_cast<unsigned char>(line[start - 1])) || line[start - 1] == '_'))
        --start;
    // A pointer to a function, "(*name)(", defines no function.
    if (start == stop + 1 || line.find('=') < paren) return "";
    return line.substr(start, stop - start + 1);
}

}  // namespace

int main(int argc, char** argv) {
    standin::LogInvocation(kTool, argc, argv);
    std::string object, source, defines;
    bool compileOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "/c") {
            compileOnly = true;
        } else if (arg.compare(0, 3, "/Fo") == 0) {
            object = arg.substr(3);
        } else if (arg.compare(0, 2, "-D") == 0 || arg.compare(0, 2, "/D") == 0) {
            defines += " " + arg.substr(2);
        } else if (arg == "/nologo" || arg == "/Z7" || arg == "/Od" || arg == "/MT" ||
                   arg.compare(0, 2, "-I") == 0 || arg.compare(0, 2, "/I") == 0) {
            continue;
        } else if (arg[0] == '/' || arg[0] == '-') {
            std::printf("cl : Command line warning D9002 : ignoring unknown option '%s'\n", arg.c_str());
        } else if (source.empty()) {
            source = arg;
        } else {
            return standin::Fail(kTool, "the stand-in compiles one file at a time, not also " + arg);
        }
    }
    if (!compileOnly || object.empty() || source.empty())
        return standin::Fail(kTool, "the stand-in takes /c, /Fo<object> and one source");
    std::string text;
    if (!standin::ReadFile(source, text)) {
        std::printf("c1: fatal error C1083: Cannot open source file: '%s': No such file or directory\n",
                    source.c_str());
        return 2;
    }
    const std::string folder = standin::DirectoryOf(FullPath(object));
    if (!folder.empty() && !standin::IsDirectory(folder)) {
        std::printf(
            "%s : fatal error C1083: Cannot open compiler generated file: '%s': No such file or directory\n",
            source.c_str(), object.c_str());
        return 2;
    }
    char machine[16] = {};
    GetEnvironmentVariableA("STANDIN_CL_MACHINE", machine, sizeof machine);
    // The real one names the file it compiles first.
    const std::string name = source.substr(source.find_last_of("\\/") + 1);
    std::printf("%s\n", name.c_str());
    std::string out = "stand-in obj\r\nsource " + FullPath(source) + "\r\ndefines" + defines +
                      "\r\nmachine " + (machine[0] ? machine : "x64") + "\r\ndigest " +
                      standin::Digest(text) + "\r\n";
    int number = 0;
    for (const std::string& line : standin::Lines(text)) {
        ++number;
        if (line.find("STANDIN_FAIL") != std::string::npos) {
            std::printf("%s(%d): error C2143: syntax error: missing ';' before 'STANDIN_FAIL'\n",
                        FullPath(source).c_str(), number);
            return 2;
        }
        const std::string function = DefinedFunction(line);
        if (!function.empty()) out += "function " + function + "\r\n";
    }
    if (!standin::WriteFile(object, out)) return standin::Fail(kTool, "cannot write " + object);
    return 0;
}

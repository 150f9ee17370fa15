// Stand-in devenv, Visual Studio's IDE: "devenv /debugexe <program>
// <arguments>" starts the program under the debugger with those arguments,
// in the current folder. This one logs how it was called (the tool, the
// current folder and each argument, as the other stand-ins do), starts the
// program with the rest of its own command line as it was given, and waits
// for it as the debugger would, ending with its exit code.
#include <windows.h>

#include <string>

#include "StandinLog.h"

namespace {

// The command line after its first `count` words, as Windows splits them
// (quotes group blanks, a backslash before a quote escapes it).
std::string AfterWords(const char* line, int count) {
    const char* p = line;
    for (int word = 0; word < count; ++word) {
        while (*p == ' ' || *p == '\t') ++p;
        bool quoted = false;
        while (*p && (quoted || (*p != ' ' && *p != '\t'))) {
            if (*p == '\\' && p[1] == '"')
                ++p;
            else if (*p == '"')
                quoted = !quoted;
            ++p;
        }
    }
    while (*p == ' ' || *p == '\t') ++p;
    return p;
}

}  // namespace

int main(int argc, char** argv) {
    standin::LogInvocation("devenv", argc, argv);
    if (argc < 3 || std::string(argv[1]) != "/debugexe")
        return standin::Fail("devenv", "expected /debugexe <program> <arguments>");
    const std::string program = argv[2];
    if (!standin::IsFile(program)) return standin::Fail("devenv", "no program " + program);
    std::string command = "\"" + program + "\"";
    const std::string rest = AfterWords(GetCommandLineA(), 3);
    if (!rest.empty()) command += " " + rest;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(program.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process))
        return standin::Fail("devenv", "could not start " + program);
    CloseHandle(process.hThread);
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

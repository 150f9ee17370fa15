// A stand-in for the game, for the tests only: it records how it was
// started in quake3.log of its working directory: the command line after
// the program's own name, the working directory and the program's own file,
// one to a line. It runs under any of the game programs' file names
// (quake3.exe, ioquake3.x86_64.exe, quake3e.x64.exe, ...), so that a test
// sees which of them a launcher started.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main() {
    // The arguments: the command line after the program's own name.
    const char* line = GetCommandLineA();
    if (*line == '"') {
        line = strchr(line + 1, '"');
        line = line ? line + 1 : "";
    } else {
        while (*line && *line != ' ') ++line;
    }
    while (*line == ' ') ++line;
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    char program[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, program, MAX_PATH);
    FILE* log = fopen("quake3.log", "wb");
    if (!log) return 1;
    fprintf(log, "%s\n%s\n%s\n", line, cwd, program);
    fclose(log);
    for (int i = 0; i < 600 && GetFileAttributesA("quake3.wait") != INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
    return 0;
}

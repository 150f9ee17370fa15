// A stand-in for the game, for the tests only: it records the command line
// it was started with, and where, in quake3.log of its working directory.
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
    FILE* log = fopen("quake3.log", "wb");
    if (!log) return 1;
    fprintf(log, "%s\n%s\n", line, cwd);
    fclose(log);
    return 0;
}

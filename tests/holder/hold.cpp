// Another program that has a file open without sharing, as an editor or a
// virus scanner may: "hold <file>" opens it, says so by creating
// "<file>.held", and keeps it open until it is ended. "hold -library
// <file>" loads it as a library instead, as a running game holds its
// native modules: Windows then lets the file be renamed, not overwritten.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
    const bool library = argc == 3 && std::string(argv[1]) == "-library";
    if (argc != 2 && !library) return 2;
    const char* path = argv[argc - 1];
    if (library) {
        if (!LoadLibraryA(path)) return 1;
    } else {
        HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
    }
    const std::string marker = std::string(path) + ".held";
    HANDLE said = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(said);
    Sleep(INFINITE);
    return 0;
}

// Another program that has a file open without sharing, as an editor or a
// virus scanner may: "hold <file>" opens it, says so by creating
// "<file>.held", and keeps it open until it is ended.
#include <windows.h>

#include <string>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    HANDLE file = CreateFileA(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return 1;
    const std::string marker = std::string(argv[1]) + ".held";
    HANDLE said = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(said);
    Sleep(INFINITE);
    return 0;
}

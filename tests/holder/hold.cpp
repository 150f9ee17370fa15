// Another program that has a file open without sharing, as an editor or a
// virus scanner may: "hold <file>" opens it, says so by creating
// "<file>.held", and keeps it open until it is ended. "hold -library
// <file>" loads it as a library instead, as a running game holds its
// native modules: Windows then lets the file be renamed, not overwritten.
//
// "hold -udp <port> <file> [<mod>]" holds the UDP port <port> of every
// address instead, as another program on the game's port, and appends each
// packet it receives to <file>, a line each. Given <mod> it answers
// "getinfo" as a game of that mod on oa_dm1 would (an impostor).
#include <winsock2.h>
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

void Said(const std::string& path) {
    const std::string marker = path + ".held";
    HANDLE said = CreateFileA(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(said);
}

int HoldPort(int port, const std::string& path, const std::string& mod) {
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return 1;
    const SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in any = {};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    any.sin_port = htons(static_cast<u_short>(port));
    if (s == INVALID_SOCKET || bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) return 1;
    Said(path);
    const std::string mark("\xff\xff\xff\xff", 4);
    for (;;) {
        char buffer[2048];
        sockaddr_in from = {};
        int size = sizeof from;
        const int n = recvfrom(s, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
        if (n <= 0) continue;
        const std::string packet(buffer, n);
        const std::string text = packet.compare(0, 4, mark) == 0 ? packet.substr(4) : packet;
        HANDLE log = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_ALWAYS, 0, nullptr);
        const std::string line = text + "\n";
        DWORD written = 0;
        WriteFile(log, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
        CloseHandle(log);
        if (!mod.empty() && text.compare(0, 8, "getinfo ") == 0) {
            const std::string answer = mark + "infoResponse\n\\challenge\\" + text.substr(8) + "\\game\\" +
                                       mod + "\\mapname\\oa_dm1\\hostname\\impostor";
            sendto(s, answer.data(), static_cast<int>(answer.size()), 0, reinterpret_cast<sockaddr*>(&from),
                   size);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 4 || argc == 5) && std::string(argv[1]) == "-udp")
        return HoldPort(std::atoi(argv[2]), argv[3], argc == 5 ? argv[4] : "");
    const bool library = argc == 3 && std::string(argv[1]) == "-library";
    if (argc != 2 && !library) return 2;
    const char* path = argv[argc - 1];
    if (library) {
        if (!LoadLibraryA(path)) return 1;
    } else {
        HANDLE file = CreateFileA(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return 1;
    }
    Said(path);
    Sleep(INFINITE);
    return 0;
}

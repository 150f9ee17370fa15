#include "qvmbuild/Reload.h"

// winsock2.h before windows.h, which would bring in the first winsock.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <iphlpapi.h>

#include <cstdint>
#include <map>

#include "common/ConsoleRecord.h"
#include "common/Names.h"
#include "qvmbuild/ModuleLoads.h"
#include "qvmbuild/Paths.h"

namespace qvmbuild {

namespace {

// How long a held port has to answer which game runs there; how long the
// answer to the reload may take in all, and how long a pause in it ends it
// (the answer comes as packets with nothing that marks the last).
const DWORD kAskMs = 1000, kLimitMs = 5000, kQuietMs = 300;
// How long the player's log is read for the client and menu modules at
// most, and how long a pause in it ends that.
const DWORD kClientLimitMs = 5000, kClientQuietMs = 700;
// Once a game has answered, how long the others may take after it: a
// program that holds a port and never answers (it is no game) would cost
// every build the whole wait. A game answers between its frames.
const DWORD kAskQuietMs = 150;

const std::string kOutOfBand("\xff\xff\xff\xff", 4);

// The keys (lower case) and values of an info string, "\key\value...".
std::map<std::string, std::string> InfoOf(const std::string& text) {
    std::map<std::string, std::string> info;
    size_t i = text.empty() || text[0] != '\\' ? 0 : 1;
    while (i < text.size()) {
        size_t end = text.find('\\', i);
        const std::string key = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (end == std::string::npos) break;
        i = end + 1;
        end = text.find_first_of("\\\n", i);
        info[Lower(key)] = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (end == std::string::npos || text[end] == '\n') break;
        i = end + 1;
    }
    return info;
}

// The game's text with the line ends of a console window.
std::string ConsoleText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// The network's functions, loaded when a build first needs them: a build
// that links nothing never loads the network libraries, whose load at every
// start would cost each run of qvmbuild under Wine some milliseconds.
struct Network {
    bool loaded = false;
    decltype(&::WSAStartup) startup = nullptr;
    decltype(&::WSACleanup) cleanup = nullptr;
    decltype(&::WSAGetLastError) lastError = nullptr;
    decltype(&::socket) open = nullptr;
    decltype(&::bind) bind = nullptr;
    decltype(&::sendto) sendTo = nullptr;
    decltype(&::recvfrom) receiveFrom = nullptr;
    decltype(&::select) select = nullptr;
    decltype(&::closesocket) close = nullptr;
};

template <typename Function>
bool Load(HMODULE library, const char* name, Function& function) {
    function = library ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(library, name)))
                       : nullptr;
    return function != nullptr;
}

const Network& Net() {
    static const Network network = [] {
        Network n;
        const HMODULE winsock = LoadLibraryA("ws2_32.dll");
        n.loaded = Load(winsock, "WSAStartup", n.startup) & Load(winsock, "WSACleanup", n.cleanup) &
                   Load(winsock, "WSAGetLastError", n.lastError) & Load(winsock, "socket", n.open) &
                   Load(winsock, "bind", n.bind) & Load(winsock, "sendto", n.sendTo) &
                   Load(winsock, "recvfrom", n.receiveFrom) & Load(winsock, "select", n.select) &
                   Load(winsock, "closesocket", n.close);
        return n;
    }();
    return network;
}

// Network byte order, without the network library's functions.
uint16_t Port16(uint16_t value) {
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}
uint32_t Address32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}

class Winsock {
public:
    Winsock() {
        WSADATA data;
        m_started = Net().loaded && Net().startup(MAKEWORD(2, 2), &data) == 0;
    }
    ~Winsock() {
        if (m_started) Net().cleanup();
    }
    bool started() const { return m_started; }

private:
    bool m_started = false;
};

// A UDP socket of 127.0.0.1 that talks to the game ports of 127.0.0.1 only.
class Loopback {
public:
    Loopback() {
        m_socket = Net().open(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (m_socket == INVALID_SOCKET) return;
        sockaddr_in self = Address(0);
        if (Net().bind(m_socket, reinterpret_cast<sockaddr*>(&self), sizeof self) != 0) {
            Net().close(m_socket);
            m_socket = INVALID_SOCKET;
        }
    }
    ~Loopback() {
        if (m_socket != INVALID_SOCKET) Net().close(m_socket);
    }
    bool open() const { return m_socket != INVALID_SOCKET; }

    void Send(int port, const std::string& text) {
        const std::string packet = kOutOfBand + text;
        sockaddr_in to = Address(port);
        Net().sendTo(m_socket, packet.data(), static_cast<int>(packet.size()), 0,
                     reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

    // The next packet from a game port of 127.0.0.1 within `waitMs`,
    // without its out-of-band mark; false when none came.
    bool Receive(DWORD waitMs, std::string& packet, int& port) {
        const ULONGLONG until = GetTickCount64() + waitMs;
        for (;;) {
            const ULONGLONG now = GetTickCount64();
            if (now >= until) return false;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(m_socket, &readable);
            timeval wait;
            wait.tv_sec = static_cast<long>((until - now) / 1000);
            wait.tv_usec = static_cast<long>((until - now) % 1000 * 1000);
            if (Net().select(0, &readable, nullptr, nullptr, &wait) <= 0) return false;
            char buffer[2048];
            sockaddr_in from = {};
            int fromSize = sizeof from;
            const int n = Net().receiveFrom(m_socket, buffer, sizeof buffer, 0,
                                            reinterpret_cast<sockaddr*>(&from), &fromSize);
            // A port that no one holds any more answers with an error of
            // the network: wait on for the others.
            if (n < 0) continue;
            port = Port16(from.sin_port);
            if (from.sin_addr.s_addr != Address32(INADDR_LOOPBACK) || !console::IsGamePort(port) || n < 4 ||
                std::string(buffer, 4) != kOutOfBand)
                continue;
            packet.assign(buffer + 4, n - 4);
            return true;
        }
    }

private:
    static sockaddr_in Address(int port) {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = Address32(INADDR_LOOPBACK);
        address.sin_port = Port16(static_cast<uint16_t>(port));
        return address;
    }

    SOCKET m_socket = INVALID_SOCKET;
};

struct Game {
    bool answered = false;
    std::string mod, map;
};

// Asks each held port which game runs there, all at once.
std::map<int, Game> AskGames(Loopback& loopback, const std::vector<int>& ports, DWORD waitMs) {
    const std::string challenge = std::to_string((GetTickCount64() ^ GetCurrentProcessId()) % 1000000000);
    std::map<int, Game> games;
    for (int port : ports) {
        games[port];
        loopback.Send(port, "getinfo " + challenge);
    }
    ULONGLONG until = GetTickCount64() + waitMs;
    size_t answered = 0;
    std::string packet;
    int port = 0;
    while (answered < ports.size()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until || !loopback.Receive(static_cast<DWORD>(until - now), packet, port)) break;
        const std::string kind = "infoResponse\n";
        auto game = games.find(port);
        if (game == games.end() || game->second.answered || packet.compare(0, kind.size(), kind) != 0)
            continue;
        std::map<std::string, std::string> info = InfoOf(packet.substr(kind.size()));
        if (info.count("challenge") && info["challenge"] != challenge) continue;
        game->second.answered = true;
        game->second.mod = info["game"];
        game->second.map = info["mapname"];
        ++answered;
        const ULONGLONG heard = GetTickCount64();
        if (heard + kAskQuietMs < until) until = heard + kAskQuietMs;
    }
    return games;
}

// Tells the game on `port` to load `map` again and prints its answer as it
// comes.
// The client and menu modules that the game's log shows loaded from now
// on: they load after the answer, once the player's client has the map
// again. Waits while the log grows, until both have loaded or it falls
// quiet; at once when the game keeps no log.
std::vector<ModuleLoad> ClientLoads(LogTail& logs) {
    std::vector<ModuleLoad> loads;
    std::string added;
    bool cgame = false, ui = false;
    const ULONGLONG until = GetTickCount64() + kClientLimitMs;
    ULONGLONG heard = GetTickCount64();
    while (!(cgame && ui) && GetTickCount64() < until && GetTickCount64() - heard < kClientQuietMs) {
        const std::string more = logs.Added();
        if (more.empty()) {
            if (!logs.Kept()) break;
            Sleep(50);
            continue;
        }
        heard = GetTickCount64();
        added += more;
        loads.clear();
        for (const ModuleLoad& load : ModulesLoaded(added))
            if (load.module != "qagame") loads.push_back(load);
        for (const ModuleLoad& load : loads) {
            cgame = cgame || load.module == "cgame";
            ui = ui || load.module == "ui";
        }
    }
    return loads;
}

void ReloadGame(Loopback& loopback, int port, const std::string& moduleFolder, const std::string& mod,
                const std::string& map, const std::string& password) {
    Print("Loading " + map + " again in the game of " + mod + " on port " + std::to_string(port) + ":\r\n");
    LogTail logs(GameLogsOf(DirectoryOf(DirectoryOf(moduleFolder)), mod));
    loopback.Send(port, "rcon " + password + " devmap " + map);
    const ULONGLONG until = GetTickCount64() + kLimitMs;
    bool heard = false;
    std::string text, answer, packet;
    int from = 0;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until) break;
        DWORD wait = static_cast<DWORD>(until - now);
        if (heard && wait > kQuietMs) wait = kQuietMs;
        if (!loopback.Receive(wait, packet, from)) break;
        const std::string kind = "print\n";
        if (from != port || packet.compare(0, kind.size(), kind) != 0) continue;
        heard = true;
        text = ConsoleText(packet.substr(kind.size()));
        answer += text;
        Print(text);
    }
    if (!heard) {
        Print("Port " + std::to_string(port) + ": no answer.\r\n");
        return;
    }
    if (text.empty() || text.back() != '\n') Print("\r\n");
    // Which file each module came from: the server module's lines are in
    // the answer, the others in the player's log.
    std::vector<ModuleLoad> loads = ModulesLoaded(answer);
    for (const ModuleLoad& load : ClientLoads(logs)) loads.push_back(load);
    Print(DescribeLoads(loads, moduleFolder));
}

// The port of the game that the record's start started: the one its
// process holds, followed when the engine moved on from the port it was
// given because another program held it; where the system names no
// program for the recorded port, that port. 0 when that game does not run.
int RecordedGamePort(const console::Record& record, const std::vector<console::PortHolder>& held) {
    const std::vector<unsigned long> game = console::StartedBy(record.started);
    int followed = 0;
    for (const console::PortHolder& holder : held) {
        if (!holder.owner) continue;
        for (unsigned long id : game)
            if (holder.owner == id && (!followed || holder.port == record.port)) followed = holder.port;
    }
    if (followed) return followed;
    for (const console::PortHolder& holder : held)
        if (holder.port == record.port && !holder.owner) return record.port;
    return 0;
}

std::string PortList(const std::vector<int>& ports) {
    std::string list = ports.size() == 1 ? "port " : "ports ";
    for (size_t i = 0; i < ports.size(); ++i) list += (i ? ", " : "") + std::to_string(ports[i]);
    return list;
}

void ReloadMod(const std::string& moduleFolder, const std::string& mod,
               const std::vector<console::PortHolder>& held) {
    console::Record record;
    if (!console::ReadRecord(moduleFolder, record)) {
        Print("No console password is kept for " + mod +
              ": a game that runs it is not told to load the new modules (Play Mod starts the game with "
              "one).\r\n");
        return;
    }
    Winsock winsock;
    Loopback loopback;
    if (!winsock.started() || !loopback.open()) {
        Print("The games that run " + mod + " could not be asked to load the new modules: " +
              SystemReason(Net().loaded ? Net().lastError() : GetLastError()) + ".\r\n");
        return;
    }
    // Every held port is asked which game runs there (the question carries
    // nothing secret); the password goes to the recorded game alone. Wine
    // names a Windows program as the owner of its port only once it has
    // received there: the table is read again after the question.
    std::vector<int> ports;
    for (const console::PortHolder& holder : held)
        if (ports.empty() || ports.back() != holder.port) ports.push_back(holder.port);
    // When the recorded game cannot be running (nothing that its start
    // started runs, and no program holds its port), the others are asked
    // only for the line that names them.
    bool mayRun = !console::StartedBy(record.started).empty();
    for (const console::PortHolder& holder : held) mayRun = mayRun || holder.port == record.port;
    const std::map<int, Game> games = AskGames(loopback, ports, mayRun ? kAskMs : kAskQuietMs);
    const int recorded = RecordedGamePort(record, console::HeldGamePorts());
    std::vector<int> others;
    for (const auto& entry : games) {
        const int port = entry.first;
        const Game& game = entry.second;
        if (port != recorded) {
            if (game.answered && Lower(game.mod) == Lower(mod)) others.push_back(port);
        } else if (!game.answered) {
            Print("Port " + std::to_string(port) + ": no answer.\r\n");
        } else if (Lower(game.mod) != Lower(mod)) {
            continue;
        } else if (!names::IsMapName(game.map)) {
            Print("The game of " + mod + " on port " + std::to_string(port) + " runs a map named \"" +
                  game.map + "\", which is not loaded again from here.\r\n");
        } else {
            ReloadGame(loopback, port, moduleFolder, mod, game.map, record.password);
        }
    }
    if (!others.empty())
        Print("The game of " + mod + " on " + PortList(others) +
              " was not started by the last Play Mod or Debug Mod, so it is not told to load the new "
              "modules.\r\n");
}

}  // namespace

void ReloadRunningGames(const std::vector<std::string>& moduleFolders) {
    // The mods and their module folders: <game>\<mod>\vm.
    std::map<std::string, std::pair<std::string, std::string>> mods;
    for (const std::string& given : moduleFolders) {
        const std::string folder = FullPath(given, "");
        const std::string mod = names::ModOfModuleFolder(folder);
        if (!mod.empty()) mods.emplace(Lower(mod), std::make_pair(folder, mod));
    }
    if (mods.empty()) return;
    const std::vector<console::PortHolder> held = console::HeldGamePorts();
    if (held.empty()) return;
    for (const auto& mod : mods) ReloadMod(mod.second.first, mod.second.second, held);
}

}  // namespace qvmbuild

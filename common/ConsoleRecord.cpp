/*
 * Keeps one protected text record per module folder, holding a console password, a game port and
 * the identity of a started process, and finds out which game ports and processes are in use.
 * RecordFile turns the folder into a path that ReadRecord, KeepRecord and ForgetRecord share, so a
 * change to the spelling, name or fingerprint steps loses the records already on disk. KeepRecord
 * writes four lines and ReadRecord accepts exactly four, so the two must change together.
 * Questions about ports go to the system's UDP table first, and to trial binds when that table
 * cannot be had.
 */
#include "common/ConsoleRecord.h"

// winsock2.h before windows.h, which would bring in the first winsock.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
// windows.h first: these need its types.
#include <bcrypt.h>
#include <iphlpapi.h>
#include <shlobj.h>
#include <tlhelp32.h>
#include <wincrypt.h>

#include <cstdint>
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "common/Names.h"

namespace console {

namespace {

const char kHexDigits[] = "0123456789abcdef";

// The system's random source and its data protection load when a password
// is first needed, not with the program: most of its runs start no game.
template <typename Function>
Function SystemFunction(const char* library, const char* name) {
    // The module is not freed, so the returned pointer stays valid after this call. A missing
    // library or function gives null, which the callers test before they use it.
    const HMODULE module = LoadLibraryA(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

// The system allocates the output, which the caller must release with LocalFree. Where a prompt
// would be needed, the call fails instead of showing one.
BOOL Unprotect(DATA_BLOB* in, DATA_BLOB* out) {
    const auto unprotect = SystemFunction<decltype(&CryptUnprotectData)>("crypt32.dll", "CryptUnprotectData");
    return unprotect && unprotect(in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out);
}

BOOL Protect(DATA_BLOB* in, DATA_BLOB* out) {
    const auto protect = SystemFunction<decltype(&CryptProtectData)>("crypt32.dll", "CryptProtectData");
    // The description is stored with the sealed data; Unprotect passes null for it, so its wording
    // plays no part in reading a record.
    return protect &&
           protect(in, L"Tarnwick console record", nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out);
}

bool Random(unsigned char* bytes, ULONG count) {
    const auto random = SystemFunction<decltype(&BCryptGenRandom)>("bcrypt.dll", "BCryptGenRandom");
    // With no algorithm handle given, the flag is what lets the call pick the system's preferred
    // generator.
    return random && BCRYPT_SUCCESS(random(nullptr, bytes, count, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::string Hex(const unsigned char* bytes, size_t count) {
    std::string text;
    // The high half of a byte comes first: 0x4f gives "4f". Sixteen bytes thus give the 32 digits
    // that IsConsolePassword asks for.
    for (size_t i = 0; i < count; ++i) {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 15];
    }
    return text;
}

std::string SystemReason(DWORD error) {
    char* buffer = nullptr;
    // The system allocates the message and stores its address in buffer, hence the cast of a
    // pointer to that pointer. Inserts are ignored because no arguments are supplied for
    // placeholders such as %1.
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string reason = n ? std::string(buffer, n) : "error " + std::to_string(error);
    if (buffer) LocalFree(buffer);
    // KeepRecord puts its own full stop after the reason, so "Access is denied." with its line end
    // is cut to "Access is denied".
    while (!reason.empty() &&
           (reason.back() == '\r' || reason.back() == '\n' || reason.back() == ' ' || reason.back() == '.'))
        reason.pop_back();
    return reason;
}

// One spelling of a folder, whoever names it: the full path, in its long
// form as far as it exists, without a trailing backslash, in capitals
// (Windows compares names without regard to case).
std::string OneSpelling(const std::string& folder) {
    char full[MAX_PATH * 2] = {};
    // A result as large as the buffer or larger is the size needed, not a length; the folder is
    // then kept as it was given.
    DWORD n = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
    std::string path = n > 0 && n < sizeof full ? std::string(full, n) : folder;
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    // The long form of the part that exists, then the rest as given.
    std::string head = path, tail;
    // The vm folder may not exist yet. For C:\Games\MyMod\vm with only C:\Games\MyMod on disk, the
    // first try fails, "\vm" moves to tail, and the second try gives the long form of the rest, to
    // which tail is added. The walk stops at the drive's root, leaving the full path as it was.
    while (!head.empty()) {
        char longer[MAX_PATH * 2] = {};
        n = GetLongPathNameA(head.c_str(), longer, sizeof longer);
        if (n > 0 && n < sizeof longer) {
            path = std::string(longer, n) + tail;
            break;
        }
        const size_t slash = head.find_last_of('\\');
        if (slash == std::string::npos || slash < 3) break;
        tail = head.substr(slash) + tail;
        head.erase(slash);
    }
    // Capitals come last because the long form brings in names in the case the disk has them, and
    // the fingerprint needs the same bytes every time.
    std::vector<char> upper(path.begin(), path.end());
    if (!upper.empty()) CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    return std::string(upper.begin(), upper.end());
}

// The mod's name as the file's name begins, for a person who looks there.
std::string ModName(const std::string& spelling) {
    // C:\GAMES\Q3\MY MOD\VM gives "my_mod". A folder that is not a vm folder inside a mod, such as
    // C:\WORK\OUT, falls back to its last part, "out".
    std::string name = names::ModOfModuleFolder(spelling), kept;
    if (name.empty()) name = names::LastPart(spelling);
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        kept += plain ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '_';
    }
    // Two long names may become alike here; the fingerprint that RecordFile adds still covers the
    // whole path.
    return kept.substr(0, 40);
}

// Tells apart mods of the same name under different game folders. The bytes are taken from the
// most significant down, so the result is 16 digits, leading zeros included.
std::string Fingerprint(const std::string& spelling) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : spelling) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(hash >> (56 - 8 * i));
    return Hex(bytes, 8);
}

// Only names the folder, and is empty when the system gives no base; KeepRecord makes the last two
// levels.
std::string RecordFolder() {
    char base[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                base)) ||
        !base[0])
        return std::string();
    return std::string(base) + "\\Tarnwick\\Console records";
}

bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    // An empty file cannot hold a record, and the upper bound keeps a wrong file from causing a
    // large allocation.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < 65536;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        // A short read counts as failure, so the caller does not try to unseal part of a file.
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
             read == bytes.size();
    }
    CloseHandle(file);
    return ok;
}

// Network byte order, without the network library's functions.
uint16_t Port16(uint16_t value) {
    // Port 27960 is 0x6d38 and becomes 0x386d. The swap is its own inverse, so it serves both for
    // filling an address and for reading the table.
    return static_cast<uint16_t>((value >> 8) | (value << 8));
}
uint32_t Address32(uint32_t value) {
    return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}

// Without the system's table: a port is held when it cannot be had for
// this program alone; who holds it is not known.
std::vector<PortHolder> PortsThatCannotBeBound() {
    std::vector<PortHolder> held;
    const HMODULE winsock = LoadLibraryA("ws2_32.dll");
    const auto startup = SystemFunction<decltype(&::WSAStartup)>("ws2_32.dll", "WSAStartup");
    const auto cleanup = SystemFunction<decltype(&::WSACleanup)>("ws2_32.dll", "WSACleanup");
    const auto open = SystemFunction<decltype(&::socket)>("ws2_32.dll", "socket");
    const auto bind = SystemFunction<decltype(&::bind)>("ws2_32.dll", "bind");
    const auto setOption = SystemFunction<decltype(&::setsockopt)>("ws2_32.dll", "setsockopt");
    const auto close = SystemFunction<decltype(&::closesocket)>("ws2_32.dll", "closesocket");
    WSADATA data;
    // Every function is checked before startup runs, so no return on this path leaves a successful
    // startup without its cleanup.
    if (!winsock || !startup || !cleanup || !open || !bind || !setOption || !close ||
        startup(MAKEWORD(2, 2), &data) != 0)
        return held;
    for (int port = kFirstGamePort; port < kFirstGamePort + kGamePorts; ++port) {
        SOCKET s = open(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s == INVALID_SOCKET) continue;
        BOOL exclusive = TRUE;
        // This must come before bind, as the option governs how that bind treats other sockets.
        setOption(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive),
                  sizeof exclusive);
        sockaddr_in any = {};
        any.sin_family = AF_INET;
        any.sin_addr.s_addr = Address32(INADDR_ANY);
        any.sin_port = Port16(static_cast<uint16_t>(port));
        if (bind(s, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) held.push_back({port, 0});
        // Closed at once, so the trial itself does not keep the port from the game.
        close(s);
    }
    cleanup();
    return held;
}

unsigned long long FileTime(const FILETIME& time) {
    // Joining the halves gives one count of 100-nanosecond steps, so creation times can be
    // compared with < and ==.
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// One line of text as a number; false for anything else.
bool Number(const std::string& text, unsigned long long& value) {
    // Twenty digits is the length of the largest 64-bit value. Signs, spaces and a carriage return
    // are refused by the digit test.
    if (text.empty() || text.size() > 20) return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

}  // namespace

bool IsGamePort(int port) {
    return port >= kFirstGamePort && port < kFirstGamePort + kGamePorts;
}

bool IsConsolePassword(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

Process RunningProcess(unsigned long id) {
    Process process;
    process.id = id;
    // The limited query right is enough for the times and the exit code, and is granted for more
    // processes than the full one.
    const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!handle) return process;
    FILETIME created, exited, kernel, user;
    DWORD code = 0;
    // An ended process can still be opened while someone holds a handle to it, so its creation
    // time alone does not show that it runs.
    if (GetProcessTimes(handle, &created, &exited, &kernel, &user) && GetExitCodeProcess(handle, &code) &&
        code == STILL_ACTIVE)
        process.created = FileTime(created);
    CloseHandle(handle);
    return process;
}

std::vector<unsigned long> StartedBy(const Process& started) {
    std::vector<unsigned long> found;
    // Without a creation time a reused id could not be told from the original, so nothing is
    // reported.
    if (!started.id || !started.created) return found;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return found;
    std::multimap<unsigned long, unsigned long> children;  // parent -> child
    PROCESSENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    // An entry that names itself as its parent, as the idle process with id 0 does, is left out.
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry))
        if (entry.th32ProcessID != entry.th32ParentProcessID)
            children.emplace(entry.th32ParentProcessID, entry.th32ProcessID);
    CloseHandle(snapshot);

    // A child was made after its parent; and when the parent's id now names
    // a later process, before that one.
    std::vector<Process> parents{started};
    const Process now = RunningProcess(started.id);
    // Equal creation times prove that the id still belongs to the process that was started.
    if (now.created == started.created) found.push_back(started.id);
    std::set<unsigned long> seen{started.id};
    for (size_t i = 0; i < parents.size(); ++i) {
        // A copy, not a reference: push_back below may move the vector's contents while this
        // parent is still in use.
        const Process parent = parents[i];
        // Only the first parent may have ended; later ones were found running a moment ago, so
        // they hold their own ids.
        const Process holder = i == 0 ? now : parent;
        const auto range = children.equal_range(parent.id);
        for (auto it = range.first; it != range.second; ++it) {
            if (seen.count(it->second)) continue;
            const Process child = RunningProcess(it->second);
            // A created value of 0 means the child no longer runs or cannot be asked. One older
            // than the parent merely carries a parent id that was used before.
            if (!child.created || child.created < parent.created) continue;
            // If the start was made at 100 and its id was given to another process at 500, a child
            // of 150 is kept and one of 600 belongs to the later process.
            if (holder.created && holder.created != parent.created && child.created >= holder.created)
                continue;
            seen.insert(child.id);
            found.push_back(child.id);
            parents.push_back(child);
        }
    }
    return found;
}

std::string RecordFile(const std::string& moduleFolder) {
    const std::string folder = RecordFolder();
    if (folder.empty()) return folder;
    const std::string spelling = OneSpelling(moduleFolder);
    // The result has the form mymod-, then 16 hexadecimal digits, then .key.
    return folder + "\\" + ModName(spelling) + "-" + Fingerprint(spelling) + ".key";
}

bool ReadRecord(const std::string& moduleFolder, Record& record) {
    const std::string path = RecordFile(moduleFolder);
    std::vector<unsigned char> sealed;
    if (path.empty() || !ReadWhole(path, sealed)) return false;
    DATA_BLOB in = {static_cast<DWORD>(sealed.size()), sealed.data()}, out = {};
    // The data is bound to the user who sealed it, so another user's record fails here, as does a
    // damaged one.
    if (!Unprotect(&in, &out)) return false;
    std::string text(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The plain text holds the password, so the system's buffer is wiped before it is released.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    // password, port, started process id, its creation time: a line each.
    std::vector<std::string> lines;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        // Text after the last line end is dropped, which is why KeepRecord ends its fourth line
        // too.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    SecureZeroMemory(&text[0], text.size());
    unsigned long long port = 0, id = 0, created = 0;
    // Everything is checked before record is touched, so a false return leaves the caller's record
    // as it was. Port 0 is accepted, as it stands for a start that found no free port.
    if (lines.size() != 4 || !IsConsolePassword(lines[0]) || !Number(lines[1], port) ||
        (port != 0 && !IsGamePort(static_cast<int>(port))) || !Number(lines[2], id) || id > 0xffffffffull ||
        !Number(lines[3], created))
        return false;
    record.password = lines[0];
    record.port = static_cast<int>(port);
    record.started.id = static_cast<unsigned long>(id);
    record.started.created = created;
    return true;
}

bool NewPassword(std::string& password, std::string& error) {
    unsigned char random[16];
    if (!Random(random, sizeof random)) {
        error = "The system's random source gave no password.";
        return false;
    }
    password = Hex(random, sizeof random);
    SecureZeroMemory(random, sizeof random);
    return true;
}

bool KeepRecord(const std::string& moduleFolder, const Record& record, std::string& error) {
    // An unknown folder returns before fail exists, as there is no path to delete.
    const std::string path = RecordFile(moduleFolder);
    if (path.empty()) {
        error = "The local application data folder is unknown.";
        return false;
    }
    // Whatever goes wrong below, the record of an earlier start must not
    // stay to name a game that this start's replaced.
    const auto fail = [&](const std::string& reason) {
        DeleteFileA(path.c_str());
        error = reason;
        return false;
    };
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    const std::string parent = folder.substr(0, folder.find_last_of('\\'));
    // The result is not looked at: if this level is missing, making the next one fails and reports
    // the reason.
    CreateDirectoryA(parent.c_str(), nullptr);
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return fail(folder + " could not be made: " + SystemReason(GetLastError()) + ".");
    std::string text = record.password + "\n" + std::to_string(record.port) + "\n" +
                       std::to_string(record.started.id) + "\n" + std::to_string(record.started.created) +
                       "\n";
    DATA_BLOB in = {static_cast<DWORD>(text.size()), reinterpret_cast<BYTE*>(&text[0])}, out = {};
    const BOOL sealed = Protect(&in, &out);
    // Saved at once, because the calls that follow may replace the thread's last error.
    const DWORD sealError = GetLastError();
    SecureZeroMemory(&text[0], text.size());
    if (!sealed) return fail("The record could not be protected: " + SystemReason(sealError) + ".");
    // Written whole under another name, then put in place: a build never
    // reads half a record.
    const std::string part = path + "." + std::to_string(GetCurrentProcessId()) + ".part";
    const HANDLE file =
        CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    // The flush puts the contents on disk before the rename can make them the record.
    bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, out.pbData, out.cbData, &written, nullptr) &&
              written == out.cbData && FlushFileBuffers(file);
    // Taken before CloseHandle and LocalFree, which may change the last error.
    DWORD reason = ok ? 0 : GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    LocalFree(out.pbData);
    if (ok && !MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        ok = false;
        reason = GetLastError();
    }
    if (!ok) {
        // A part file left by a failed write or move is removed; fail then removes the earlier
        // record as well.
        DeleteFileA(part.c_str());
        return fail(path + " could not be written: " + SystemReason(reason) + ".");
    }
    return true;
}

void ForgetRecord(const std::string& moduleFolder) {
    const std::string path = RecordFile(moduleFolder);
    // The result is ignored, as having no record to delete is already the wanted state.
    if (!path.empty()) DeleteFileA(path.c_str());
}

std::vector<PortHolder> HeldGamePorts() {
    const auto udpTable =
        SystemFunction<decltype(&::GetExtendedUdpTable)>("iphlpapi.dll", "GetExtendedUdpTable");
    if (!udpTable) return PortsThatCannotBeBound();
    ULONG size = 0;
    std::vector<unsigned char> buffer(1);
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The first call offers one byte and learns the size needed. The table may grow between two
    // calls, so the size is asked again, at most four times in all.
    for (int tries = 0; tries < 4 && result == ERROR_INSUFFICIENT_BUFFER; ++tries) {
        if (size > buffer.size()) buffer.resize(size);
        size = static_cast<ULONG>(buffer.size());
        result = udpTable(buffer.data(), &size, FALSE, AF_INET, UDP_TABLE_OWNER_PID, 0);
    }
    if (result != NO_ERROR) return PortsThatCannotBeBound();
    std::vector<PortHolder> held;
    const MIB_UDPTABLE_OWNER_PID* table = reinterpret_cast<const MIB_UDPTABLE_OWNER_PID*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_UDPROW_OWNER_PID& row = table->table[i];
        // Only the low 16 bits of the field hold the port, in network order.
        const int port = Port16(static_cast<uint16_t>(row.dwLocalPort));
        const uint32_t address = Address32(row.dwLocalAddr);
        // What a packet to 127.0.0.1 reaches: the port of every address, or
        // of the loopback's.
        if (IsGamePort(port) && (address == INADDR_ANY || (address >> 24) == 127))
            held.push_back({port, row.dwOwningPid});
    }
    // The table was asked for unsorted, so the order by port is made here.
    std::sort(held.begin(), held.end(),
              [](const PortHolder& a, const PortHolder& b) { return a.port < b.port; });
    return held;
}

int FreeGamePort() {
    // The list is a snapshot and no port is reserved. With 27960 held twice and 27962 once, the
    // answer is 27961.
    const std::vector<PortHolder> held = HeldGamePorts();
    for (int port = kFirstGamePort; port < kFirstGamePort + kGamePorts; ++port) {
        bool taken = false;
        for (const PortHolder& holder : held) taken = taken || holder.port == port;
        if (!taken) return port;
    }
    return 0;
}

}  // namespace console

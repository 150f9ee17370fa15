/*
 * Keeps one random console password for each module folder, sealed by the Windows data protection
 * in a file under the local application data folder. The module folder is first brought to one
 * spelling, and the file's name is derived from that, so different ways of writing a folder lead
 * to the same file. A request reads the existing file first; only when that gives no valid
 * password is a new one made, sealed, written under a temporary name and moved into place.
 */
#include "play/ConsolePassword.h"

#include <windows.h>
// windows.h first: these need its types.
#include <bcrypt.h>
#include <shlobj.h>
#include <wincrypt.h>

#include <cstdint>
#include <vector>

namespace play {

namespace {

const char kHexDigits[] = "0123456789abcdef";

// The system's random source and its data protection load when a password
// is first needed, not with the program: most of its runs start no game.
template <typename Function>
Function SystemFunction(const char* library, const char* name) {
    // The library is not released, so the returned pointer stays usable. A missing library or
    // function gives null, which each caller tests before the call.
    const HMODULE module = LoadLibraryA(library);
    return module ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                  : nullptr;
}

// On success the system allocates out->pbData, and the caller has to release it with LocalFree.
// With the UI forbidden, a call that would need a prompt fails instead.
BOOL Unprotect(DATA_BLOB* in, DATA_BLOB* out) {
    const auto unprotect = SystemFunction<decltype(&CryptUnprotectData)>("crypt32.dll", "CryptUnprotectData");
    return unprotect && unprotect(in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, out);
}

BOOL Protect(DATA_BLOB* in, DATA_BLOB* out) {
    const auto protect = SystemFunction<decltype(&CryptProtectData)>("crypt32.dll", "CryptProtectData");
    return protect && protect(in, L"Tarnwick console password", nullptr, nullptr, nullptr,
                              CRYPTPROTECT_UI_FORBIDDEN, out);
}

bool Random(unsigned char* bytes, ULONG count) {
    const auto random = SystemFunction<decltype(&BCryptGenRandom)>("bcrypt.dll", "BCryptGenRandom");
    // The null algorithm handle is valid only together with the flag for the system's preferred
    // generator.
    return random && BCRYPT_SUCCESS(random(nullptr, bytes, count, BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

std::string Hex(const unsigned char* bytes, size_t count) {
    std::string text;
    // High half first, so 0x3F gives "3f". Sixteen bytes give the 32 digits that IsConsolePassword
    // demands.
    for (size_t i = 0; i < count; ++i) {
        text += kHexDigits[bytes[i] >> 4];
        text += kHexDigits[bytes[i] & 15];
    }
    return text;
}

std::string SystemReason(DWORD error) {
    char* buffer = nullptr;
    const DWORD n = FormatMessageA(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        error, 0, reinterpret_cast<char*>(&buffer), 0, nullptr);
    std::string reason = n ? std::string(buffer, n) : "error " + std::to_string(error);
    if (buffer) LocalFree(buffer);
    // System messages usually end in a period and a line break; both go, since the callers put the
    // reason inside a sentence and add their own period.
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
    // Zero means failure, and a value of the buffer's size or more means that it was too small;
    // either way the folder is used as given.
    DWORD n = GetFullPathNameA(folder.c_str(), sizeof full, full, nullptr);
    std::string path = n > 0 && n < sizeof full ? std::string(full, n) : folder;
    while (path.size() > 3 && path.back() == '\\') path.pop_back();
    // The long form of the part that exists, then the rest as given.
    std::string head = path, tail;
    // GetLongPathNameA fails for a path that does not exist, so parts move from the end of head to
    // tail until it succeeds. With only C:\LONGNA~1 present, C:\LONGNA~1\new\vm is tried, then
    // C:\LONGNA~1\new, then C:\LONGNA~1, whose long form gets "\new\vm" back.
    while (!head.empty()) {
        char longer[MAX_PATH * 2] = {};
        n = GetLongPathNameA(head.c_str(), longer, sizeof longer);
        if (n > 0 && n < sizeof longer) {
            path = std::string(longer, n) + tail;
            break;
        }
        const size_t slash = head.find_last_of('\\');
        // A backslash at index 2 is the one of "C:\", so the search ends before the bare drive and
        // path stays as it was.
        if (slash == std::string::npos || slash < 3) break;
        tail = head.substr(slash) + tail;
        head.erase(slash);
    }
    std::vector<char> upper(path.begin(), path.end());
    if (!upper.empty()) CharUpperBuffA(upper.data(), static_cast<DWORD>(upper.size()));
    return std::string(upper.begin(), upper.end());
}

// The mod's name as the file's name begins, for a person who looks there.
std::string ModName(const std::string& spelling) {
    std::string folder = spelling;
    size_t slash = folder.find_last_of('\\');
    // The comparison can be exact because OneSpelling has already put the path in capitals.
    // C:\GAME\MYMOD\VM is thus named after MYMOD and gives "mymod".
    if (slash != std::string::npos && folder.compare(slash + 1, std::string::npos, "VM") == 0)
        folder.erase(slash);
    slash = folder.find_last_of('\\');
    std::string name = slash == std::string::npos ? folder : folder.substr(slash + 1), kept;
    for (char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '_' || c == '-';
        kept += plain ? static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c) : '_';
    }
    // Replaced characters and the cut at 40 can give two folders the same name here; the
    // fingerprint in the file name tells them apart.
    return kept.substr(0, 40);
}

// Hashes the whole spelling, not just the last folder. A change here, in OneSpelling or in ModName
// changes the file names, so passwords already kept would no longer be found and new ones would be
// made.
std::string Fingerprint(const std::string& spelling) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : spelling) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    unsigned char bytes[8];
    // Highest byte first, which keeps the 16 digits independent of the machine's byte order.
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>(hash >> (56 - 8 * i));
    return Hex(bytes, 8);
}

std::string PasswordFolder() {
    char base[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT,
                                base)) ||
        !base[0])
        return std::string();
    return std::string(base) + "\\Tarnwick\\Console passwords";
}

bool ReadWhole(const std::string& path, std::vector<unsigned char>& bytes) {
    const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size = {};
    // An empty file or one of 65536 bytes or more is refused before memory is set aside for it.
    bool ok = GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < 65536;
    if (ok) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        DWORD read = 0;
        ok = ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) &&
             read == bytes.size();
    }
    CloseHandle(file);
    return ok;
}

}  // namespace

bool IsConsolePassword(const std::string& text) {
    if (text.size() != 32) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    return true;
}

// Returns an empty string when the local application data folder is unknown; both callers test for
// that.
std::string ConsolePasswordFile(const std::string& moduleFolder) {
    const std::string folder = PasswordFolder();
    if (folder.empty()) return folder;
    const std::string spelling = OneSpelling(moduleFolder);
    return folder + "\\" + ModName(spelling) + "-" + Fingerprint(spelling) + ".key";
}

// False covers a missing file, one that cannot be unsealed and one whose content is not a
// password. `password` is written only on success.
bool ReadConsolePassword(const std::string& moduleFolder, std::string& password) {
    const std::string path = ConsolePasswordFile(moduleFolder);
    std::vector<unsigned char> sealed;
    if (path.empty() || !ReadWhole(path, sealed)) return false;
    DATA_BLOB in = {static_cast<DWORD>(sealed.size()), sealed.data()}, out = {};
    if (!Unprotect(&in, &out)) return false;
    std::string text(reinterpret_cast<const char*>(out.pbData), out.cbData);
    // The system's buffer holds the password in plain form, so it is overwritten before it is
    // released.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    if (!IsConsolePassword(text)) return false;
    password = text;
    return true;
}

bool ObtainConsolePassword(const std::string& moduleFolder, std::string& password, std::string& error) {
    if (ReadConsolePassword(moduleFolder, password)) return true;
    const std::string path = ConsolePasswordFile(moduleFolder);
    if (path.empty()) {
        error = "The local application data folder is unknown.";
        return false;
    }
    const std::string folder = path.substr(0, path.find_last_of('\\'));
    const std::string parent = folder.substr(0, folder.find_last_of('\\'));
    // CreateDirectoryA makes one level at a time, so the parent comes first. Its result can be
    // ignored: if the parent is still missing, the next call fails and reports it.
    CreateDirectoryA(parent.c_str(), nullptr);
    if (!CreateDirectoryA(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = folder + " could not be made: " + SystemReason(GetLastError()) + ".";
        return false;
    }
    unsigned char random[16];
    if (!Random(random, sizeof random)) {
        error = "The system's random source gave no password.";
        return false;
    }
    const std::string made = Hex(random, sizeof random);
    SecureZeroMemory(random, sizeof random);
    // DATA_BLOB has no const form, hence the cast; the sealing only reads its input.
    DATA_BLOB in = {static_cast<DWORD>(made.size()), reinterpret_cast<BYTE*>(const_cast<char*>(made.data()))},
              out = {};
    if (!Protect(&in, &out)) {
        error = "The password could not be protected: " + SystemReason(GetLastError()) + ".";
        return false;
    }
    // Written whole under another name, then put in place: a second start
    // that made one meanwhile keeps its own, and both read that one.
    const std::string part = path + "." + std::to_string(GetCurrentProcessId()) + ".part";
    // The process id in the name keeps two simultaneous starts from writing the same part file,
    // and CREATE_ALWAYS overwrites one left behind under that name.
    const HANDLE file =
        CreateFileA(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD written = 0;
    bool ok = file != INVALID_HANDLE_VALUE && WriteFile(file, out.pbData, out.cbData, &written, nullptr) &&
              written == out.cbData && FlushFileBuffers(file);
    // Taken before CloseHandle and LocalFree, which could change the last error.
    DWORD reason = ok ? 0 : GetLastError();
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
    LocalFree(out.pbData);
    // Without the replace flag the move fails when the file already exists, which is how a
    // password placed since the first read is noticed.
    if (ok && !MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_WRITE_THROUGH)) {
        reason = GetLastError();
        // One kept by a start beside ours is the one to use; one that
        // cannot be read (damaged) is replaced.
        if (ReadConsolePassword(moduleFolder, password)) {
            DeleteFileA(part.c_str());
            return true;
        }
        // Reached when the move failed and no valid password could be read, so replacing loses
        // nothing usable.
        ok = MoveFileExA(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!ok) reason = GetLastError();
    }
    if (!ok) {
        DeleteFileA(part.c_str());
        error = path + " could not be written: " + SystemReason(reason) + ".";
        return false;
    }
    // Handed out only once the file is in place, so a failed write leaves the caller with an error
    // and no password that later starts could not read.
    password = made;
    return true;
}

}  // namespace play

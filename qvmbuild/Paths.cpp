/*
 * Wraps the Windows calls for paths, files, the environment and printed output in functions that
 * work on std::string. The file functions that can fail return false and hand back the system's
 * error code, which SystemReason turns into words for a message. ReplaceWhole joins WriteWhole and
 * MoveIntoPlace, so that a file changes in one step. Print and PrintError also copy their text to
 * the log, a handle shared by the whole process, once KeepLog has opened it.
 */
#include "qvmbuild/Paths.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace qvmbuild {

std::string Lower(std::string text) {
    // The cast to unsigned char matters: tolower is undefined for a negative value, which a letter
    // beyond ASCII gives where char is signed.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Only spaces and tabs are cut; a line end stays.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

namespace {

bool IsAbsolute(const std::string& path) {
    // A colon in second place is enough, so base is never put before a drive letter.
    return (!path.empty() && (path[0] == '\\' || path[0] == '/')) || (path.size() >= 2 && path[1] == ':');
}

}  // namespace

// Base "C:\game" with "..\q3" gives "C:\q3"; an empty path gives base itself. The file need not
// exist, since the system works on the text alone.
std::string FullPath(const std::string& base, const std::string& path) {
    const std::string joined = IsAbsolute(path) ? path : path.empty() ? base : base + "\\" + path;
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD n =
            GetFullPathNameA(joined.c_str(), static_cast<DWORD>(buffer.size()), buffer.data(), nullptr);
        if (n == 0) return joined;
        // A result that fits is counted without its terminator, so it is below the buffer's size;
        // otherwise n is the size needed, and the loop tries again with that much room.
        if (n < buffer.size()) break;
        buffer.resize(n + 1);
    }
    std::string full = buffer.data();
    // A directory keeps no trailing separator, but a drive's root does.
    while (full.size() > 3 && full.back() == '\\') full.pop_back();
    return full;
}

// "C:\q3\a.c" gives "C:\q3", "C:\a.c" gives "C:\", and a bare name gives an empty string.
std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    if (slash == std::string::npos) return std::string();
    // The root of a drive keeps its separator.
    if (slash == 2 && path[1] == ':') return path.substr(0, 3);
    return path.substr(0, slash);
}

FileState StateOf(const std::string& path) {
    FileState state;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // When the attributes cannot be read, for whatever reason, the state goes back as it was
    // constructed.
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return state;
    state.exists = true;
    state.directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The two halves make one 64-bit count on the same scale as Now(), so the two can be compared
    // directly.
    state.time = (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
                 data.ftLastWriteTime.dwLowDateTime;
    state.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return state;
}

bool ReadWhole(const std::string& path, std::string& bytes, DWORD& error) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    // Cleared only after the file has opened: a failed open leaves the caller's bytes alone, while
    // a failed read leaves the part read so far.
    bytes.clear();
    char buffer[65536];
    DWORD n = 0;
    bool ok = true;
    for (;;) {
        if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
            error = GetLastError();
            ok = false;
            break;
        }
        // A read that succeeds with no bytes marks the end of the file.
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    CloseHandle(file);
    return ok;
}

bool WriteWhole(const std::string& path, const std::string& bytes, DWORD& error) {
    // Share mode 0 keeps others from opening the file while it is written. CREATE_ALWAYS empties
    // an existing file first, so a failure later on loses the old content; ReplaceWhole avoids
    // that.
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
              written == bytes.size();
    if (!ok) error = GetLastError();
    // A failed close counts as a failed write, but does not overwrite the code of an earlier
    // error.
    if (!CloseHandle(file) && ok) {
        error = GetLastError();
        ok = false;
    }
    return ok;
}

bool MoveIntoPlace(const std::string& from, const std::string& to, DWORD& error) {
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    error = GetLastError();
    return false;
}

bool ReplaceWhole(const std::string& path, const std::string& bytes, DWORD& error) {
    // The part file lies beside the target, so the move is a rename within one folder, and path
    // keeps its old content until the new is complete.
    const std::string part = path + ".qvmbuild-part";
    if (WriteWhole(part, bytes, error) && MoveIntoPlace(part, path, error)) return true;
    DeleteFileA(part.c_str());
    return false;
}

uint64_t Now() {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
}

const char kPart[] = "qvmbuild-part";

// A file that is already gone counts as removed; any other failure is printed and the caller is
// not told.
void Remove(const std::string& path) {
    if (DeleteFileA(path.c_str())) return;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        Print(path + " could not be removed: " + SystemReason(error) + ".\r\n");
}

void RemoveMatching(const std::string& dir, const std::string& pattern) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(FullPath(dir, pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        // The search returns bare names, so the folder is put before each again. Folders that
        // match the pattern are left.
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) Remove(FullPath(dir, data.cFileName));
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

// Read wide and turned into the ANSI code page here: Wine 8's ANSI call
// cuts a value short by a byte for each double-byte letter in it.
std::string Environment(const char* name) {
    std::wstring wide;
    for (const char* c = name; *c; ++c) wide += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    // 32767 characters is the most Windows allows a variable, so one call is enough.
    std::vector<wchar_t> value(32767);
    const DWORD n = GetEnvironmentVariableW(wide.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (n == 0 || n >= value.size()) return std::string();
    // The first call measures and the second fills. Since n leaves out the terminator, neither
    // count includes one.
    const int bytes =
        WideCharToMultiByte(CP_ACP, 0, value.data(), static_cast<int>(n), nullptr, 0, nullptr, nullptr);
    std::string text(bytes > 0 ? bytes : 0, '\0');
    if (bytes > 0)
        WideCharToMultiByte(CP_ACP, 0, value.data(), static_cast<int>(n), &text[0], bytes, nullptr, nullptr);
    return text;
}

// Quotes have no meaning here: a quoted name with a space in it becomes two words.
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

std::string SystemReason(DWORD code) {
    char buffer[512] = {};
    // Inserts are ignored because no arguments are passed for placeholders such as %1.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    // The system's text ends with a full stop and a line break; without them it fits inside a
    // sentence, as in Remove.
    while (!text.empty() &&
           (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    if (text.empty()) text = "error " + std::to_string(code);
    return text;
}

namespace {

HANDLE g_log = INVALID_HANDLE_VALUE;

// Written at once, so that a build cut short leaves in the log what it
// printed.
void Log(const std::string& text) {
    if (g_log == INVALID_HANDLE_VALUE || text.empty()) return;
    DWORD written = 0;
    WriteFile(g_log, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

}  // namespace

bool KeepLog(const std::string& path, DWORD& error) {
    // Appended to, and shared: compile.bat writes its own lines into it
    // before and after.
    const HANDLE log = CreateFileA(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    // The old log is closed only once the new one is open, so a failed call leaves logging as it
    // was.
    if (g_log != INVALID_HANDLE_VALUE) CloseHandle(g_log);
    g_log = log;
    return true;
}

bool LogKept() {
    return g_log != INVALID_HANDLE_VALUE;
}

void Print(const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
    Log(text);
}

void PrintError(const std::string& text) {
    // What stdout still holds goes out first, so that the two streams keep their order when they
    // end in the same place.
    std::fflush(stdout);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    Log(text);
}

}  // namespace qvmbuild

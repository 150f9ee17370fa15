#include "qvmbuild/Hold.h"

#include <algorithm>
#include <map>

#include "qvmbuild/Paths.h"

namespace qvmbuild {

namespace {

const char kLock[] = "qvmbuild.lock";
const char kHolder[] = "qvmbuild.holder";
const DWORD kTellEveryMs = 10000;
// A lock being let go is a file waiting to be deleted, which refuses
// access until it is gone: a refusal that lasts longer is not that.
const DWORD kLettingGoMs = 3000;

// "process <id>, project <folder>", from the holder's file, or "" when it
// cannot be read.
std::string Holder(const std::string& path) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    char buffer[2048];
    DWORD n = 0;
    const bool read = ReadFile(file, buffer, sizeof buffer - 1, &n, nullptr);
    CloseHandle(file);
    if (!read) return std::string();
    std::string text(buffer, n);
    const size_t tab = text.find('\t');
    const size_t end = text.find_first_of("\r\n");
    if (tab == std::string::npos || end == std::string::npos || end < tab) return std::string();
    return "process " + text.substr(0, tab) + ", project " + text.substr(tab + 1, end - tab - 1);
}

}  // namespace

FolderHold::~FolderHold() {
    Release();
}

void FolderHold::Release() {
    for (auto it = m_held.rbegin(); it != m_held.rend(); ++it) {
        // The holder's file goes before the lock that gives the folder to
        // the next build, which writes its own.
        DeleteFileA(it->holder.c_str());
        CloseHandle(it->lock);
    }
    m_held.clear();
}

std::string FolderHold::Identity(const std::string& folder) {
    HANDLE dir = CreateFileA(folder.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (dir != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        const bool known =
            GetFileInformationByHandle(dir, &info) && (info.nFileIndexHigh != 0 || info.nFileIndexLow != 0);
        CloseHandle(dir);
        if (known)
            return "id " + std::to_string(info.dwVolumeSerialNumber) + ":" +
                   std::to_string(info.nFileIndexHigh) + ":" + std::to_string(info.nFileIndexLow);
    }
    // Else its long name: a short 8.3 spelling comes out as the long one.
    char buffer[32768];
    const DWORD n = GetLongPathNameA(folder.c_str(), buffer, sizeof buffer);
    return "path " + Lower(n > 0 && n < sizeof buffer ? std::string(buffer, n) : folder);
}

bool FolderHold::Take(const std::vector<std::string>& folders, std::string& why) {
    std::map<std::string, std::string> byIdentity;
    for (const std::string& folder : folders) {
        if (!StateOf(folder).exists) CreateDirectoryA(folder.c_str(), nullptr);
        byIdentity.emplace(Identity(folder), folder);
    }
    // In the order of the folders' names, which every build sees alike.
    std::vector<std::string> ordered;
    for (const auto& entry : byIdentity) ordered.push_back(entry.second);
    std::sort(ordered.begin(), ordered.end(),
              [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
    for (const std::string& folder : ordered)
        if (!TakeOne(folder, why)) return false;
    return true;
}

bool FolderHold::TakeOne(const std::string& folder, std::string& why) {
    const std::string lock = FullPath(folder, kLock);
    const std::string holder = FullPath(folder, kHolder);
    ULONGLONG told = 0, deniedSince = 0;
    bool waited = false;
    for (;;) {
        // A read-only lock is refused before it is opened: with the rights
        // to ignore the attribute (under Wine as root) the open would pass.
        const DWORD attributes = GetFileAttributesA(lock.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
            !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            why = folder + " could not be held for this build: " + lock + " is read-only.";
            return false;
        }
        HANDLE h = CreateFileA(lock.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            DWORD error = 0;
            WriteWhole(holder, std::to_string(GetCurrentProcessId()) + "\t" + m_project + "\r\n", error);
            m_held.push_back({h, holder});
            if (waited) Print("The other build has ended: this one goes on.\r\n");
            return true;
        }
        const DWORD error = GetLastError();
        const ULONGLONG now = GetTickCount64();
        bool held = error == ERROR_SHARING_VIOLATION;
        if (error == ERROR_ACCESS_DENIED) {
            if (deniedSince == 0) deniedSince = now;
            held = now - deniedSince < kLettingGoMs;
        } else {
            deniedSince = 0;
        }
        if (!held) {
            why = folder + " could not be held for this build: " + lock + ": " + SystemReason(error) + ".";
            return false;
        }
        // A lock being let go is no build to wait for: said only of a hold.
        if (error == ERROR_SHARING_VIOLATION && (!waited || now - told >= kTellEveryMs)) {
            const std::string who = Holder(holder);
            Print(std::string(waited ? "Still waiting"
                                     : "Another build is writing to " + folder + ": waiting") +
                  (who.empty() ? " until it ends" : " for the build of " + who) + ".\r\n");
            told = now;
            waited = true;
        }
        Sleep(100);
    }
}

}  // namespace qvmbuild

#include "StandinLog.h"

#include <windows.h>

#include <cctype>
#include <cstdio>

namespace standin {

namespace {

// Appends the line with the file held for itself alone. Stand-ins run
// several at a time, and a log shared by appends that were not held this
// way came out a line short under Wine (105 compiles logged of 106 run).
// Another process's hold lasts one write, so the wait is short.
void AppendLine(const std::string& logPath, const std::string& line) {
    HANDLE file = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 10000; ++tries) {
        file = CreateFileA(logPath.c_str(), FILE_APPEND_DATA, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        if (file != INVALID_HANDLE_VALUE || GetLastError() != ERROR_SHARING_VIOLATION) break;
        Sleep(1);
    }
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    ::WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

std::string Variable(const char* name) {
    char value[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(value) : std::string();
}

}  // namespace

void LogInvocation(const char* tool, int argc, char** argv) {
    std::string logPath = Variable("STANDIN_LOG");
    if (logPath.empty()) {
        char path[MAX_PATH] = {};
        GetModuleFileNameA(nullptr, path, MAX_PATH);
        logPath = DirectoryOf(path) + "standins.log";
    }
    std::string line = std::string(tool) + "\t" + CurrentDirectory();
    for (int i = 1; i < argc; ++i) line += std::string("\t") + argv[i];
    AppendLine(logPath, line + "\r\n");
}

std::string Digest(const std::string& bytes) {
    unsigned long long hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", hash);
    return text;
}

long long Now() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return static_cast<long long>(static_cast<double>(now.QuadPart) * 1e6 /
                                  static_cast<double>(frequency.QuadPart));
}

void LogSpan(const char* tool, const std::string& what, long long start, long long end) {
    const std::string spans = Variable("STANDIN_SPANS");
    if (spans.empty()) return;
    AppendLine(spans, std::string(tool) + "\t" + what + "\t" + std::to_string(start) + "\t" +
                          std::to_string(end) + "\r\n");
}

std::string CurrentDirectory() {
    char buffer[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, buffer);
    return buffer;
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDirectory(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool ReadFile(const std::string& path, std::string& bytes) {
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, n);
    std::fclose(file);
    return true;
}

namespace {

bool HoldsNoCase(const std::string& text, const std::string& part) {
    if (part.empty()) return false;
    std::string a = text, b = part;
    for (char& ch : a) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    for (char& ch : b) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return a.find(b) != std::string::npos;
}

}  // namespace

// What a real tool does when it is cut short, or slow, on demand:
//   STANDIN_WAIT_FOR=<file>   before writing, wait until that file exists
//                             (a test changes a source meanwhile)
//   STANDIN_CUT_SHORT=<text>  a file whose path holds that text is written
//                             half, STANDIN_CUT_SIGNAL (a file) is made,
//                             and the tool waits to be ended, as one whose
//                             console is closed while it writes
bool WriteFile(const std::string& path, const std::string& bytes) {
    const std::string waitFor = Variable("STANDIN_WAIT_FOR");
    for (int i = 0; !waitFor.empty() && i < 600 && !IsFile(waitFor); ++i) Sleep(100);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    if (HoldsNoCase(path, Variable("STANDIN_CUT_SHORT"))) {
        std::fwrite(bytes.data(), 1, bytes.size() / 2, file);
        std::fflush(file);
        const std::string signal = Variable("STANDIN_CUT_SIGNAL");
        if (!signal.empty()) {
            FILE* made = std::fopen(signal.c_str(), "wb");
            if (made) std::fclose(made);
        }
        for (;;) Sleep(1000);
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

int Fail(const char* tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool, message.c_str());
    return 1;
}

}  // namespace standin

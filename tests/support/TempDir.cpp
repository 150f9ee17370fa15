/*
 * Gives tests a scratch directory and the file helpers around it. TempDir creates its directory on
 * construction and hands it to RemoveTree on destruction; DumpDirectory turns a tree into sorted
 * text that two calls can compare.
 */
#include "support/TempDir.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tarnwick_test {

TempDir::TempDir() {
    char base[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, base);
    static unsigned counter = 0;
    // The counter is shared by the whole process, so process 1234 tries tarnwick-1234-1, then
    // tarnwick-1234-2. A name left over from an earlier process is passed over; another error
    // throws, as trying on would not help.
    for (;;) {
        std::string candidate = std::string(base) + "tarnwick-" + std::to_string(GetCurrentProcessId()) +
                                "-" + std::to_string(++counter);
        if (CreateDirectoryA(candidate.c_str(), nullptr)) {
            m_path = candidate;
            return;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("cannot create " + candidate);
    }
}

TempDir::~TempDir() {
    RemoveTree(m_path);
}

// Works from the bottom up, since RemoveDirectoryA takes only an empty directory. Failures are not
// reported.
void RemoveTree(const std::string& path) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == "..") continue;
            const std::string child = path + "\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                RemoveTree(child);
            } else {
                // DeleteFileA refuses a read-only file, so the attribute is cleared first.
                SetFileAttributesA(child.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileA(child.c_str());
            }
        } while (FindNextFileA(find, &data));
        // An open search handle can keep the directory in use, so it is closed before the removal.
        FindClose(find);
    }
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    RemoveDirectoryA(path.c_str());
}

std::string ReadBytes(const std::string& path) {
    // Binary mode keeps line ends as they are; text mode would turn CR LF into LF.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Empty parts are kept: "a,,b," split at "," gives "a", "", "b" and "". The separator must not be
// empty, because its length moves the search on.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + separator.size();
    }
}

namespace {

void DumpInto(const std::string& path, const std::string& prefix, bool deep,
              std::vector<std::string>& lines) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    std::vector<std::string> folders;
    do {
        const std::string name = data.cFileName;
        std::ostringstream line;
        line << prefix << name << " " << data.nFileSizeLow << " " << data.ftLastWriteTime.dwLowDateTime;
        lines.push_back(line.str());
        if (deep && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != "." && name != "..")
            folders.push_back(name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
    // Subfolders are visited after the search is closed, so the recursion holds one search handle
    // at a time.
    for (const std::string& folder : folders)
        DumpInto(path + "\\" + folder, prefix + folder + "\\", deep, lines);
}

}  // namespace

std::string DumpDirectory(const std::string& path, bool deep) {
    std::vector<std::string> lines;
    DumpInto(path, "", deep, lines);
    // The order of a directory search depends on the file system; sorting makes equal trees give
    // equal text.
    std::sort(lines.begin(), lines.end());
    std::string all;
    for (const std::string& line : lines) all += line + "\n";
    return all;
}

}  // namespace tarnwick_test

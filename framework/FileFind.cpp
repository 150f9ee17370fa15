/*
 * Runs a Win32 directory search, keeping one search handle and the data of the entry it stands on.
 * FindFile fetches the first entry and FindNextFile overwrites it with the next, so the getters
 * must be read before moving on.
 */
#include "framework/FileFind.h"

namespace fw {

namespace {
// A root names no entry of its own: "\", "x:", "x:\", or anything that ends
// in a separator (which names a directory's contents, not the directory).
bool IsRootOrDirectoryForm(const std::string& path) {
    if (path.empty()) return true;
    const char last = path.back();
    if (last == '\\' || last == '/') return true;
    return path.size() == 2 && path[1] == ':';
}
}  // namespace

FileFind::~FileFind() {
    Close();
}

void FileFind::Close() {
    if (m_hFind != INVALID_HANDLE_VALUE) FindClose(m_hFind);
    m_hFind = INVALID_HANDLE_VALUE;
}

bool FileFind::FindFile(const std::string& pattern) {
    Close();
    if (IsRootOrDirectoryForm(pattern)) return false;
    m_hFind = FindFirstFileA(pattern.c_str(), &m_data);
    if (m_hFind == INVALID_HANDLE_VALUE) return false;
    // The separator or colon is kept, so that GetFilePath can simply append the name: "c:\dir\*.c"
    // gives "c:\dir\", "c:*.c" gives "c:" and "*.c" gives an empty root.
    const size_t cut = pattern.find_last_of("\\/:");
    m_strRoot = cut == std::string::npos ? std::string() : pattern.substr(0, cut + 1);
    return true;
}

bool FileFind::FindNextFile() {
    if (m_hFind == INVALID_HANDLE_VALUE) return false;
    if (::FindNextFileA(m_hFind, &m_data)) return true;
    // Closing here makes further calls return false until FindFile starts a new search.
    Close();
    return false;
}

std::string FileFind::GetFileName() const {
    return m_data.cFileName;
}

std::string FileFind::GetFilePath() const {
    return m_strRoot + m_data.cFileName;
}

bool FileFind::IsDirectory() const {
    return (m_data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool FileFind::IsReparsePoint() const {
    return (m_data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool FileFind::IsDots() const {
    const std::string name = m_data.cFileName;
    return IsDirectory() && (name == "." || name == "..");
}

bool FileFind::Exists(const std::string& path) {
    FileFind find;
    return find.FindFile(path);
}

}  // namespace fw

// Search for a file, a directory or a pattern of names.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

class FileFind {
public:
    FileFind() = default;
    ~FileFind();
    FileFind(const FileFind&) = delete;
    FileFind& operator=(const FileFind&) = delete;

    // Starts a search and stands on the first entry found. A path without
    // wildcards is found when a file or directory of that name exists; a
    // drive root ("c:\", "c:", "\") is never found.
    bool FindFile(const std::string& pattern);
    // Moves to the next entry; false when there is none.
    bool FindNextFile();
    void Close();

    std::string GetFileName() const;
    // The directory part of the pattern followed by the entry's name.
    std::string GetFilePath() const;
    bool IsDirectory() const;
    bool IsDots() const;
    // A junction or a symbolic link (to a folder or a file).
    bool IsReparsePoint() const;

    // True when a file or directory of that exact path exists.
    static bool Exists(const std::string& path);

private:
    HANDLE m_hFind = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAA m_data{};
    std::string m_strRoot;
};

}  // namespace fw

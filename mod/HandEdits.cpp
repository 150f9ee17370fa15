/*
 * Picks free backup names, copies files to them and strips the output line from q3asm lists.
 */
#include "mod/HandEdits.h"

#include <windows.h>

#include "framework/Strings.h"

std::string FreeBackupName(const std::string& path) {
    std::string name = path + ".bak";
    for (int n = 1; GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES; ++n)
        name = path + ".bak" + std::to_string(n);
    return name;
}

bool KeepBeside(const std::string& path, std::string& backup, unsigned long& error) {
    backup = FreeBackupName(path);
    // TRUE makes the copy fail if the name has been taken since it was chosen.
    if (CopyFileA(path.c_str(), backup.c_str(), TRUE)) return true;
    error = GetLastError();
    return false;
}

std::string WithoutOutputLine(const std::string& list) {
    if (fw::Left(fw::TrimLeft(list), 2) != "-o") return list;
    const size_t end = list.find('\n');
    // Without a line end, the output line is the whole list.
    return end == std::string::npos ? std::string() : list.substr(end + 1);
}

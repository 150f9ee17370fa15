/*
 * Starts hold.exe on the given path and waits for a marker file, the path plus ".held", to learn
 * that the file is held; the destructor ends the process, then deletes the marker.
 */
#include "support/Holder.h"

#include "support/Templates.h"

namespace tarnwick_test {

HeldFile::HeldFile(const std::string& path, bool library) : m_marker(path + ".held") {
    const std::string program = ProgramDirectory() + "\\hold.exe";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // A marker left from an earlier run would end the wait below at once.
    DeleteFileA(m_marker.c_str());
    PROCESS_INFORMATION process{};
    std::string why;
    if (!m_group.Start(program, "\"" + program + "\" " + (library ? "-library " : "") + "\"" + path + "\"",
                       "", si, false, 0, process, why))
        return;
    // 400 waits of 25 ms allow about ten seconds.
    for (int i = 0; i < 400 && !m_held; ++i) {
        m_held = GetFileAttributesA(m_marker.c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!m_held && WaitForSingleObject(process.hProcess, 25) == WAIT_OBJECT_0)
            break;  // it could not open the file
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

HeldFile::~HeldFile() {
    m_group.EndAll();
    DeleteFileA(m_marker.c_str());
}

}  // namespace tarnwick_test

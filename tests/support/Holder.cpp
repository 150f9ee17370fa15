#include "support/Holder.h"

namespace tarnwick_test {

HeldFile::HeldFile(const std::string& path) : m_marker(path + ".held") {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string program = self;
    program = program.substr(0, program.find_last_of('\\')) + "\\hold.exe";
    std::string line = "\"" + program + "\" \"" + path + "\"";
    STARTUPINFOA si{};
    si.cb = sizeof si;
    DeleteFileA(m_marker.c_str());
    if (!CreateProcessA(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &m_pi))
        return;
    for (int i = 0; i < 200; ++i) {
        if (GetFileAttributesA(m_marker.c_str()) != INVALID_FILE_ATTRIBUTES) {
            m_held = true;
            return;
        }
        if (WaitForSingleObject(m_pi.hProcess, 25) == WAIT_OBJECT_0) return;  // it could not open the file
    }
}

HeldFile::~HeldFile() {
    if (m_pi.hProcess) {
        TerminateProcess(m_pi.hProcess, 0);
        WaitForSingleObject(m_pi.hProcess, 5000);
        CloseHandle(m_pi.hProcess);
        CloseHandle(m_pi.hThread);
    }
    DeleteFileA(m_marker.c_str());
}

}  // namespace tarnwick_test

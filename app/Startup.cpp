// The start-up sequence: the root key, the directories and the project list.
#include <windows.h>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/Strings.h"

LRESULT CTarnwickDlg::OnStartup(WPARAM, LPARAM) {
    DWORD disposition = 0;
    const LONG result = OpenRootKey(&disposition);
    if (result != ERROR_SUCCESS) {
        fw::ShowMessage("Error in startup: the project list in HKEY_LOCAL_MACHINE\\" + m_strRootKeyPath +
                        " could not be opened. " + fw::SystemMessage(static_cast<unsigned long>(result)) +
                        " Application may be unstable.");
        return 0;
    }
    // First run: find and confirm the installation. Later runs read what
    // setup stored, and run it again when that is not there.
    if (disposition == REG_CREATED_NEW_KEY || !ReadDirectories()) RunSetup();
    // A root key just made holds no project: the list stays empty and the
    // game source is recorded below.
    LoadProjects();
    RecordGameSource();
    return 0;
}

bool CTarnwickDlg::ReadDirectories() {
    // An empty directory is as good as none: setup leaves it so when nothing
    // was found or confirmed, and the next start asks again.
    return GetRegValue(m_strGameDir, "GameDir", g_hAppKey) &&
           GetRegValue(m_strSourceDir, "SourceDir", g_hAppKey) && !m_strGameDir.empty() &&
           !m_strSourceDir.empty();
}

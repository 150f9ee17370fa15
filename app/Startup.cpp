// The start-up sequence: the root key, the directories and the project list.
#include <windows.h>

#include "app/TarnwickDlg.h"
#include "framework/App.h"

LRESULT CTarnwickDlg::OnStartup(WPARAM, LPARAM) {
    DWORD disposition = 0;
    if (OpenRootKey(&disposition) != ERROR_SUCCESS) {
        fw::ShowMessage("Unknown error in startup. Application may be unstable.");
        return 0;
    }
    if (disposition == REG_CREATED_NEW_KEY) {
        // First run: find and confirm the installation, then record the game
        // source as project 1.
        RunSetup();
        AddProject(m_strSourceDir, "Quake III Original Source", 0);
    } else {
        ReadDirectories();
    }
    return 0;
}

void CTarnwickDlg::ReadDirectories() {
    if (!GetRegValue(m_strGameDir, "GameDir", g_hAppKey) ||
        !GetRegValue(m_strSourceDir, "SourceDir", g_hAppKey))
        RunSetup();
    LoadProjects();
}

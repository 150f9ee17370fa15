// The start-up sequence: the root key, the directories and the project list.
#include <windows.h>

#include "app/TarnwickDlg.h"
#include "framework/App.h"

// Tarnwick's registry state lives in the 32-bit view of the registry, where
// the 32-bit builds have always kept it and where the game's own 32-bit
// installers leave their entries; the 64-bit build reads the same keys.
const REGSAM kRegistryView = KEY_WOW64_32KEY;

LRESULT CTarnwickDlg::OnStartup(WPARAM, LPARAM) {
    DWORD disposition = 0;
    if (RegCreateKeyExA(m_hRootParent, m_strRootKeyPath.c_str(), 0, const_cast<char*>(""),
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS | kRegistryView, nullptr, &g_hAppKey,
                        &disposition) != ERROR_SUCCESS) {
        g_hAppKey = nullptr;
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

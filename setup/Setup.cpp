// The setup wizard: finds the game and its source, has the user confirm
// them, sets up the compiler environment, installs the build templates and
// stores the directories.
#include "setup/Setup.h"

#include <windows.h>
#include <direct.h>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/RegKey.h"
#include "framework/Strings.h"
#include "setup/SetupDlg.h"
#include "setup/SetupDlg2.h"

std::string SourceDirFromUninstallString(const std::string& uninstall) {
    const int n = static_cast<int>(uninstall.size());
    const int colon = fw::ReverseFind(uninstall, ':');
    const std::string path = fw::Right(uninstall, n - colon + 1);
    return fw::Left(path, fw::ReverseFind(path, '\\')) + "\\source";
}

void CTarnwickDlg::RunSetup() {
    CSetupDlg page1;
    CSetupDlg2 page2;

    fw::RegKey game;
    if (game.Open(HKEY_LOCAL_MACHINE, "Software\\Id\\Quake III Arena", KEY_READ | kRegistryView) !=
        ERROR_SUCCESS) {
        fw::ShowMessage(
            "Warning: Quake III Arena not detected on system! "
            "You must have game installed in order to use this application!");
    } else if (!GetRegValue(page1.m_strGame, "INSTALLPATH", game.Get())) {
        page1.m_strGame = "c:\\Quake3";
    }

    fw::RegKey source;
    if (source.Open(HKEY_LOCAL_MACHINE,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quake 3 Arena Game Source",
                    KEY_READ | kRegistryView) != ERROR_SUCCESS) {
        fw::ShowMessage(
            "Warning: Quake III Source not detected on system! "
            "You must have the source installed in order to use this application!");
    } else if (GetRegValue(page1.m_strSource, "UninstallString", source.Get())) {
        page1.m_strSource = SourceDirFromUninstallString(page1.m_strSource);
    } else {
        page1.m_strSource = "c:\\Quake3\\source";
    }

    page1.DoModal();
    m_strSourceDir = page1.m_strSource;
    m_strGameDir = page1.m_strGame;

    page2.m_strVcVarsPath = "C:\\Program Files\\Microsoft Visual Studio\\VC98\\bin\\VCVARS32.bat";
    page2.m_strSource = m_strSourceDir;
    page2.DoModal();  // sets up Autoexec.bat as the page closes

    // Templates go into the source directory; without one there is nowhere
    // to put them (an empty directory would name the root of the drive).
    if (!m_strSourceDir.empty()) DeployTemplates();
    WriteDirectories();
}

bool CTarnwickDlg::DeployTemplates() {
    char cwd[256];
    if (!_getcwd(cwd, sizeof cwd)) return false;
    const std::string from = cwd;
    for (const std::string& sub : m_strSubprojects)
        CopyFileA((from + "\\" + sub + ".dat").c_str(), (m_strSourceDir + "\\" + sub + ".dat").c_str(),
                  FALSE);
    for (const std::string& sub : m_strSubprojects)
        CopyFileA((from + "\\build" + sub + ".dat").c_str(),
                  (m_strSourceDir + "\\build" + sub + ".dat").c_str(), FALSE);
    CopyFileA((from + "\\compile.bat").c_str(), (m_strSourceDir + "\\compile.bat").c_str(), FALSE);
    return true;
}

// New Mod: a new project made from the selected one.
#include "app/TarnwickDlg.h"

#include "framework/App.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/CreateModDlg.h"

void CTarnwickDlg::OnCreateMod() {
    const int number = SelectedProject("Select project to create new mod from");
    std::string source;
    if (!number || !ReadProjectDirectory(number, source, "Mod can not be created")) return;

    CCreateModDlg dlgCreate;
    if (dlgCreate.DoModal() != IDOK) return;

    std::string directory = fw::Replace(fw::MakeLower(dlgCreate.m_strDirectory), "/", "\\");
    // Windows paths ignore letter case; the test is made before and after
    // the drive prefix, so that "quake3\mymod" cannot name c:\quake3\mymod.
    const bool sameFolder = fw::EqualNoCase(directory, source);
    if (directory.size() < 2 || directory[1] != ':') directory = "c:\\" + directory;
    if (sameFolder || fw::EqualNoCase(directory, source)) {
        fw::ShowMessage("You can't create a mod copy into the same folder as it's source!");
        return;
    }

    if (!EnsureDirectory(directory, true)) return;
    // The order in which the source copy fills them.
    for (const char* sub : {"\\game", "\\cgame", "\\ui"})
        if (!EnsureDirectory(directory + sub, false)) return;

    if (!CopySourceTree(source, directory)) return;
    if (!WriteAssemblerFiles(directory)) return;
    if (!WriteSubprojectBatches(directory)) return;
    // The project is recorded even when the launcher or the stamp fails.
    AddProject(directory, dlgCreate.m_strName, number);
    WriteLauncher(directory);
    if (dlgCreate.m_bAlterVersion) StampGameVersion(directory);
}

bool CTarnwickDlg::EnsureDirectory(const std::string& path, bool ask) {
    if (fw::FileFind::Exists(path)) return true;
    if (ask && fw::ShowMessage("Directory " + path + " does not exist. Create?", MB_YESNO) != IDYES)
        return false;
    if (!CreateDirectoryA(path.c_str(), nullptr)) {
        fw::ShowMessage("Unable to create the directory! Tarnwick creation failed");
        return false;
    }
    return true;
}

// New Mod: a new project made from the selected one.
#include "app/TarnwickDlg.h"

#include "framework/App.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/CreateModDlg.h"
#include "mod/ModDirectory.h"

void CTarnwickDlg::OnCreateMod() {
    const int number = SelectedProject("Select project to create new mod from");
    std::string source;
    if (!number || !ReadProjectDirectory(number, source, "Mod can not be created")) return;

    CCreateModDlg dlgCreate;
    dlgCreate.m_strStartFolder = m_strGameDir;
    if (dlgCreate.DoModal() != IDOK) return;

    // The dialog hands on the directory in its canonical form; the source is
    // compared in that form too, so that no spelling of it (letter case,
    // "/", "..", a trailing backslash, no drive) can copy it onto itself.
    const std::string directory = dlgCreate.m_strDirectory;
    std::string sourceCanonical, problem;
    if (!CanonicalModDirectory(source, sourceCanonical, problem)) sourceCanonical = fw::MakeLower(source);
    if (directory == sourceCanonical) {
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
        fw::ShowMessage("Unable to create the directory! Tarnwick creation failed. " +
                        fw::CouldNot("create", path, GetLastError()));
        return false;
    }
    return true;
}

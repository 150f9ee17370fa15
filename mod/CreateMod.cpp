// New Mod: a new project made from the selected one.
#include "app/TarnwickDlg.h"

#include <vector>

#include "framework/App.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/CreateModDlg.h"
#include "mod/GitIgnore.h"
#include "mod/ModDirectory.h"

void CTarnwickDlg::OnCreateMod() {
    const int number = SelectedProject("Select project to create new mod from");
    std::string source;
    if (!number || !ReadProjectDirectory(number, source, "Mod can not be created")) return;

    CCreateModDlg dlgCreate;
    dlgCreate.m_strStartFolder = m_strGameDir;
    dlgCreate.m_strGameDir = m_strGameDir;
    if (dlgCreate.DoModal() != IDOK) return;

    // The dialog hands on the directory in its canonical form; the source is
    // compared in that form too, so that no spelling of it (letter case,
    // "/", "..", a trailing backslash, no drive) can copy it onto itself.
    const std::string directory = dlgCreate.m_strDirectory;
    // Two spellings of one existing folder, such as its short 8.3 name, are
    // one folder too.
    if (SameProjectFolder(directory, source)) {
        fw::ShowMessage("You can't create a mod copy into the same folder as it's source!");
        return;
    }

    if (!EnsureDirectory(directory, true)) return;
    // The order in which the source copy fills them.
    for (const std::string& sub : SubprojectsFromGame())
        if (!EnsureDirectory(directory + "\\" + sub, false)) return;

    if (!CopySourceTree(source, directory)) return;
    if (!WriteAssemblerFiles(directory)) return;
    if (!WriteSubprojectBatches(directory)) return;
    // The project is recorded even when the launcher or the stamp fails.
    AddProject(directory, dlgCreate.m_strName, number);
    WriteLauncher(directory);
    if (dlgCreate.m_bAlterVersion) StampGameVersion(directory);
    WriteEditorFiles(directory);
    WriteGitIgnore(directory, m_strGameDir);
}

bool CTarnwickDlg::EnsureDirectory(const std::string& path, bool ask) {
    if (fw::FileFind::Exists(path)) return true;
    if (ask && fw::ShowMessage("Directory " + path + " does not exist. Create?", MB_YESNO) != IDYES)
        return false;
    // The folders above it that are missing too are made first, top down.
    // When one cannot be made, those made here go again: a refused
    // creation leaves nothing behind.
    std::vector<std::string> missing{path};
    for (std::string folder = fw::ParentFolder(path);
         !folder.empty() && fw::Right(folder, 1) != ":" &&
         GetFileAttributesA(folder.c_str()) == INVALID_FILE_ATTRIBUTES;
         folder = fw::ParentFolder(folder))
        missing.push_back(folder);
    for (auto folder = missing.rbegin(); folder != missing.rend(); ++folder) {
        if (CreateDirectoryA(folder->c_str(), nullptr)) continue;
        const DWORD error = GetLastError();
        for (auto made = folder.base(); made != missing.end(); ++made) RemoveDirectoryA(made->c_str());
        fw::ShowMessage("Unable to create the directory! Tarnwick creation failed. " +
                        fw::CouldNot("create", *folder, error));
        return false;
    }
    return true;
}

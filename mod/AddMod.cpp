// Add Mod: a mod folder that is already on disk goes into the list. It may
// have been made on another machine, restored from a backup, or taken off
// the list by Remove Mod, which keeps the folder.
#include "app/TarnwickDlg.h"

#include "framework/FileFind.h"
#include "mod/AddModDlg.h"
#include "mod/EditorTasks.h"
#include "mod/GitIgnore.h"

void CTarnwickDlg::OnAddModMenu() {
    CAddModDlg dlgAdd;
    dlgAdd.m_strStartFolder = m_strGameDir;
    // Read at OK, not before the dialog: another Tarnwick may list the
    // folder while this one is open.
    dlgAdd.m_listProjects = [this] { return StoredProjects(); };
    dlgAdd.m_needed = TemplateNames();
    for (const std::string& sub : m_strSubprojects) dlgAdd.m_needed.push_back(sub + "\\");
    if (dlgAdd.DoModal() != IDOK) return;

    // Recorded first: when the record fails, the folder has not been
    // touched. The mod was not made from a listed project here: it has no
    // parent.
    const std::string directory = dlgAdd.m_strDirectory;
    if (!AddProject(directory, dlgAdd.m_strName, 0)) return;
    // The generated build files are made anew from the mod's own templates,
    // so that its modules go to this machine's game folder, wherever the
    // mod was made. A file that cannot be written is named.
    if (!WriteAssemblerFiles(directory) || !WriteSubprojectBatches(directory)) return;
    // A launcher of that name may serve another project with the same last
    // folder name; it is kept as it is.
    if (!fw::FileFind::Exists(LauncherPath(directory))) WriteLauncher(directory);
    WriteEditorTasks(directory);
    WriteGitIgnore(directory, m_strGameDir);
}

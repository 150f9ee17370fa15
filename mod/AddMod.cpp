// Add Mod: a mod folder that is already on disk goes into the list. It may
// have been made on another machine, restored from a backup, or taken off
// the list by Remove Mod, which keeps the folder.
#include "app/TarnwickDlg.h"

#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/AddModDlg.h"
#include "mod/GitIgnore.h"
#include "mod/HandEdits.h"

namespace {

// What `path` holds; false when it cannot be read (missing: nothing to keep).
bool ReadIfThere(const std::string& path, std::string& text) {
    try {
        text = fw::ReadWholeFile(path);
        return true;
    } catch (const fw::FileException&) {
        return false;
    }
}

}  // namespace

bool CTarnwickDlg::KeepEditedBuildFiles(const std::string& directory, std::string& kept) {
    for (const std::string& sub : m_strSubprojects) {
        std::string batchTemplate, list, batch, project;
        // Without its templates there is nothing to tell an edit by; the
        // write that follows names what is missing.
        if (!ReadIfThere(directory + "\\" + sub + ".dat", batchTemplate) ||
            !ReadIfThere(directory + "\\build" + sub + ".dat", list))
            continue;
        const std::string batchPath = GeneratedFilePath(directory, sub, ".bat");
        const std::string listPath = GeneratedFilePath(directory, sub, ".q3asm");
        // The list's output line names the game folder of the machine that
        // wrote it: a mod from elsewhere differs there without an edit.
        const bool batchEdited =
            ReadIfThere(batchPath, batch) && batch != SubprojectBatchText(sub, batchTemplate);
        const bool listEdited =
            ReadIfThere(listPath, project) &&
            WithoutOutputLine(project) != WithoutOutputLine(AssemblerFileText(directory, sub, list));
        for (const std::string* path :
             {batchEdited ? &batchPath : nullptr, listEdited ? &listPath : nullptr}) {
            if (!path) continue;
            std::string backup;
            unsigned long error = 0;
            if (!KeepBeside(*path, backup, error)) {
                fw::ShowMessage(fw::CouldNot("keep " + *path + " as", backup, error) +
                                " The mod is listed, but its build files were not written anew: they "
                                "build into the game folder they name.");
                return false;
            }
            kept += "\n" + *path + " as " + fw::LastPathComponent(backup);
        }
    }
    return true;
}

void CTarnwickDlg::OnAddModMenu() {
    CAddModDlg dlgAdd;
    dlgAdd.m_strStartFolder = m_strGameDir;
    dlgAdd.m_strGameDir = m_strGameDir;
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
    // mod was made. One edited by hand is kept beside it first. A file that
    // cannot be written is named.
    std::string kept;
    if (!KeepEditedBuildFiles(directory, kept)) return;
    if (!WriteAssemblerFiles(directory) || !WriteSubprojectBatches(directory)) return;
    // A launcher of that name may serve another project with the same last
    // folder name; it is kept as it is.
    if (!fw::FileFind::Exists(LauncherPath(directory))) WriteLauncher(directory);
    WriteEditorFiles(directory);
    WriteGitIgnore(directory, m_strGameDir);
    if (!kept.empty())
        fw::ShowMessage(
            "The mod was added. These generated files had been changed by hand; what they held is kept "
            "beside them:" +
            kept);
}

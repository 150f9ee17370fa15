// The source copy of New Mod: the top-level files of a project and those of
// its game, cgame and ui directories, and of q3_ui when it has one, one level
// each.
#include "app/TarnwickDlg.h"

#include "framework/App.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/ReplaceFileDlg.h"

bool CTarnwickDlg::CopySourceTree(const std::string& from, const std::string& to) {
    // Directory creation and the copy go game, cgame, ui.
    if (!(CopyDirectoryFiles(from, to) && CopyDirectoryFiles(from + "\\game", to + "\\game") &&
          CopyDirectoryFiles(from + "\\cgame", to + "\\cgame") &&
          CopyDirectoryFiles(from + "\\ui", to + "\\ui")))
        return false;
    // The base game's menu module, which the ui build compiles, goes along
    // when the project has it; a project without it still makes a mod.
    fw::FileFind menu;
    if (!menu.FindFile(from + "\\q3_ui") || !menu.IsDirectory()) return true;
    return EnsureDirectory(to + "\\q3_ui", false) && CopyDirectoryFiles(from + "\\q3_ui", to + "\\q3_ui");
}

bool CTarnwickDlg::CopyDirectoryFiles(const std::string& from, const std::string& to) {
    // Cleared by Yes to All, which therefore lasts to the end of this
    // directory only.
    BOOL failIfExists = TRUE;
    fw::FileFind find;
    if (!find.FindFile(from + "\\*.*")) {
        fw::ShowMessage("Source directory does not exist. Mod can not be properly created. " +
                        fw::CouldNot("read", from, GetLastError()));
        return false;
    }
    do {
        if (find.IsDirectory()) continue;  // subdirectories are never copied
        const std::string source = find.GetFilePath();
        const std::string target = to + "\\" + find.GetFileName();
        if (CopyFileA(source.c_str(), target.c_str(), failIfExists)) continue;
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
            // Not a question of replacing: a locked source, a full disk, a
            // target that cannot be written. Say so and stop.
            fw::ShowMessage("Could not copy " + source + " to " + target + ". " + fw::SystemMessage(error) +
                            " Mod creating failed");
            return false;
        }

        // The target exists: the person decides whether to replace it.
        CReplaceFileDlg prompt;
        prompt.m_strPrompt = "File " + target + " already exists. Replace?";
        prompt.DoModal();
        if (prompt.m_nChoice == CReplaceFileDlg::choiceNo) {
            fw::ShowMessage("Mod creating failed");
            return false;
        }
        if (prompt.m_nChoice == CReplaceFileDlg::choiceYesToAll) failIfExists = FALSE;
        if (!CopyFileA(source.c_str(), target.c_str(), FALSE)) {
            fw::ShowMessage("File copying failed. " +
                            fw::CouldNot("copy " + source + " to", target, GetLastError()));
            return false;
        }
    } while (find.FindNextFile());
    return true;
}

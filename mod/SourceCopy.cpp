// The source copy of New Mod: the top-level files of a project and those of
// its game, cgame and ui directories, and of q3_ui when it has one, one level
// each; and the one header that the build includes from outside them.
#include "app/TarnwickDlg.h"

#include "framework/App.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/ReplaceFileDlg.h"

namespace {

// Copies one file; an existing target is replaced only when the person says
// so. Yes to All clears `failIfExists`, so that it lasts as long as the
// caller keeps the flag.
bool CopyFileAsking(const std::string& source, const std::string& target, BOOL& failIfExists) {
    if (CopyFileA(source.c_str(), target.c_str(), failIfExists)) return true;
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
    return true;
}

// The server's bots (ai_*.c) and Team Arena's menus include
// "../../ui/menudef.h", and the published source keeps that header in a ui
// folder beside the source folder, which a mod elsewhere does not have. The
// mod's build finds it in the mod's own ui folder instead (compile.bat
// searches the vm folder, two levels below it). A project that keeps it
// there has just passed it on with its ui folder; otherwise it comes from
// beside the game source. A source without it has nothing that needs it.
bool CopyMenuDefinitions(const std::string& sourceDir, const std::string& from, const std::string& to) {
    const std::string header = "\\ui\\menudef.h";
    if (fw::FileFind::Exists(from + header)) return true;
    // Nothing above an unknown source.
    const std::string beside = fw::ParentFolder(sourceDir);
    if (beside.empty() || !fw::FileFind::Exists(beside + header)) return true;
    BOOL failIfExists = TRUE;
    return CopyFileAsking(beside + header, to + header, failIfExists);
}

}  // namespace

bool CTarnwickDlg::CopySourceTree(const std::string& from, const std::string& to) {
    // Directory creation and the copy go game, cgame, ui.
    if (!CopyDirectoryFiles(from, to)) return false;
    for (const std::string& sub : SubprojectsFromGame())
        if (!CopyDirectoryFiles(from + "\\" + sub, to + "\\" + sub)) return false;
    if (!CopyMenuDefinitions(m_strSourceDir, from, to)) return false;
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
        if (!CopyFileAsking(find.GetFilePath(), to + "\\" + find.GetFileName(), failIfExists)) return false;
    } while (find.FindNextFile());
    return true;
}

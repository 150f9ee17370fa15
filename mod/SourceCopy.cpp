// The source copy of New Mod: the top-level files of a project and those of
// its game, cgame and ui directories, and of q3_ui when it has one, one level
// each; the header that the build includes from beside the game source; and
// every other file of the project that the modules compile or include.
#include "app/TarnwickDlg.h"

#include <map>
#include <sstream>

#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "gamecode/Includes.h"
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

// The -I folders that the project's gamecode.dat adds to compile.bat's own
// ("includes=-I..\..\qcommon"); none without the file or the line.
std::vector<std::string> ExtraIncludeFolders(const std::string& project) {
    std::vector<std::string> folders;
    std::string text;
    try {
        text = fw::ReadWholeFile(project + "\\gamecode.dat");
    } catch (const fw::FileException&) {
        return folders;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        line = fw::Trim(line);
        const int equals = fw::Find(line, '=');
        if (equals < 0 || !fw::EqualNoCase(fw::Trim(fw::Left(line, equals)), "includes")) continue;
        for (const std::string& folder : gamecode::FoldersOfIncludeOptions(fw::Mid(line, equals + 1)))
            folders.push_back(folder);
    }
    return folders;
}

// The files of the project that its modules compile or include and that
// lie outside what the copy takes one level (the top and the module
// folders): ioquake3's and OpenArena's shared code in qcommon, the headers
// of renderercommon (renderer), client and botlib, and any folder below a
// module folder. Grouped by their folder below the project, in lower case.
std::map<std::string, std::vector<std::string>> IncludedElsewhere(
    const std::string& from, const std::vector<std::string>& copiedFolders) {
    std::map<std::string, std::vector<std::string>> byFolder;
    const gamecode::IncludeClosure closure =
        gamecode::FollowIncludes(from, gamecode::TemplateCompiles(from), ExtraIncludeFolders(from));
    const std::string top = fw::MakeLower(gamecode::NormalPath(from)) + "\\";
    for (const std::string& file : closure.files) {
        // What lies outside the project (menudef.h beside the game source)
        // is not the project's to copy.
        if (fw::MakeLower(fw::Left(file, static_cast<int>(top.size()))) != top) continue;
        const std::string relative = fw::Mid(file, static_cast<int>(top.size()));
        const int slash = fw::ReverseFind(relative, '\\');
        if (slash < 0) continue;
        const std::string folder = fw::Left(relative, slash);
        bool copied = false;
        for (const std::string& f : copiedFolders) copied = copied || fw::EqualNoCase(folder, f);
        if (!copied) byFolder[fw::MakeLower(folder)].push_back(relative);
    }
    return byFolder;
}

}  // namespace

bool CTarnwickDlg::CopySourceTree(const std::string& from, const std::string& to) {
    // Directory creation and the copy go game, cgame, ui.
    if (!CopyDirectoryFiles(from, to)) return false;
    std::vector<std::string> copiedFolders = SubprojectsFromGame();
    for (const std::string& sub : copiedFolders)
        if (!CopyDirectoryFiles(from + "\\" + sub, to + "\\" + sub)) return false;
    if (!CopyMenuDefinitions(m_strSourceDir, from, to)) return false;
    // The base game's menu module, which the ui build compiles, goes along
    // when the project has it; a project without it still makes a mod.
    fw::FileFind menu;
    if (menu.FindFile(from + "\\q3_ui") && menu.IsDirectory()) {
        if (!EnsureDirectory(to + "\\q3_ui", false) || !CopyDirectoryFiles(from + "\\q3_ui", to + "\\q3_ui"))
            return false;
    }
    copiedFolders.push_back("q3_ui");
    // The files the modules read from elsewhere in the project go to the
    // same place in the mod, so that the mod builds on its own and a mod
    // made from it finds them there again. Only those: the engine's code
    // beside them is no part of a mod. Yes to All lasts to the end of a
    // folder, as above.
    for (const auto& folder : IncludedElsewhere(from, copiedFolders)) {
        const std::string& first = folder.second.front();
        if (!EnsureDirectory(to + "\\" + fw::Left(first, fw::ReverseFind(first, '\\')), false)) return false;
        BOOL failIfExists = TRUE;
        for (const std::string& relative : folder.second)
            if (!CopyFileAsking(from + "\\" + relative, to + "\\" + relative, failIfExists)) return false;
    }
    return true;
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

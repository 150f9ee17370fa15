// Add File: a source file of a mod joins the build of its subprojects, as a
// compile step in the batch template and an object in the assembly list.
#include <windows.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/TarnwickDlg.h"
#include "commands/AddFileDlg.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/Strings.h"
#include "mod/HandEdits.h"
#include "mod/ModDirectory.h"

namespace {

const char kOutsideProject[] = "File to add must be in same directory as project file is being added to!";

// A path below the project directory must stay below it.
bool ClimbsOut(const std::string& relative) {
    size_t start = 0;
    for (;;) {
        const size_t end = relative.find('\\', start);
        if (relative.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
}

// The file that Add File puts into the build: where it lies below the
// project directory ("" at its top), and its name.
struct FileToAdd {
    std::string subdirectory;
    std::string fileName;
};

// The first reason why the file at `typed` cannot join the build of the
// project in `directory` (lower case), or "" when it can; then `file` holds
// its parts.
std::string FileToAddProblem(const std::string& typed, const std::string& directory, FileToAdd& file) {
    // "/" and "\" both separate, in the whole path, as they do for Windows.
    const std::string path = fw::Replace(fw::Trim(fw::MakeLower(typed)), "/", "\\");
    // Such a letter would be read as a folder boundary before anything else.
    const std::string character = CharacterWithBackslashByte(path);
    if (!character.empty())
        return "The file name " + path + " holds the character " + character +
               ", which Windows spells with the byte of a backslash: the build tools would read a folder "
               "boundary in it. Rename the file and add it again.";
    const int prefix = static_cast<int>(directory.size()) + 1;
    if (fw::Left(path, prefix) != directory + "\\") return kOutsideProject;
    const std::string remainder = fw::Mid(path, prefix);
    if (ClimbsOut(remainder)) return kOutsideProject;
    // The name goes into batch files: characters that cmd.exe reads as
    // commands or variables would make the build run something else.
    if (FindCharacterOf(remainder, kBatchSpecialCharacters) != std::string::npos)
        return "The file name " + remainder + " contains a character that the build batches cannot use (" +
               SpelledCharacters(kBatchSpecialCharacters) + "). Rename the file and add it again.";
    // The compile line hands the path to lcc, where these end a word, and
    // q3asm reads its list in words too.
    const size_t splitter = FindCharacterOf(remainder, kWordBreakCharacters);
    if (splitter != std::string::npos)
        return "The file name " + remainder + " contains " +
               (remainder[splitter] == ' ' ? std::string("a blank")
                                           : "\"" + remainder.substr(splitter, 1) + "\"") +
               ", which would split it in the compile step or the q3asm list. Rename the file and add it "
               "again.";
    const int slash = fw::ReverseFind(remainder, '\\');
    file.subdirectory = slash < 0 ? std::string() : fw::Left(remainder, slash);
    file.fileName = fw::Mid(remainder, slash + 1);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (file.fileName.empty() ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)))
        return "Name a file to add, not a directory.";
    // The object q3asm looks for is the name up to its first ".", while the
    // compiler names its output after all but the last extension: the two
    // agree only for a name with exactly one ".".
    const int dot = fw::Find(file.fileName, '.');
    const int lastDot = fw::ReverseFind(file.fileName, '.');
    if (dot <= 0 || lastDot + 1 == static_cast<int>(file.fileName.size()))
        return "The file name " + remainder +
               (dot == 0 ? " has nothing before its \".\"" : " has no extension") +
               ", so the build would make no object of it. Rename the file and add it again.";
    if (dot != lastDot)
        return "The file name " + remainder + " has more than one \".\": the compiler would write " +
               fw::Left(file.fileName, lastDot) + ".asm, but q3asm would look for " +
               fw::Left(file.fileName, dot) + ".asm. Rename the file and add it again.";
    // The build compiles C files; a header comes in through the files that
    // include it, and any other file would give an object that is never made.
    if (fw::Mid(file.fileName, dot) != ".c")
        return "The file name " + remainder +
               " is not a .c file: the build compiles only C files, and a header is compiled with the "
               "files that include it. Add a .c file.";
    // A compile step for a file that is not there would only break the build.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "The file " + fw::Trim(typed) + " does not exist. No file was added.";
    return std::string();
}

// The compile step of `file` in the batch of `subproject`.
std::string CompileLine(const FileToAdd& file, const std::string& subproject) {
    // The compile line is read from <dir>\<sub>\vm, where the subproject's
    // batch runs the compiles.
    std::string line = "call ..\\compile ../";
    if (file.subdirectory.empty())
        line += "../" + file.fileName;
    else if (file.subdirectory == subproject)
        line += file.fileName;
    else
        line += "../" + file.subdirectory + "/" + file.fileName;
    return line;
}

// `text` with `line` after it. A last line without its line end gets one
// first, so that nothing already listed is joined to the new line.
std::string WithLine(const std::string& text, const std::string& line) {
    return text + (text.empty() || text.back() == '\n' ? "" : "\r\n") + line;
}

// True when the assembly list already has `object`. An entry counts by its
// name without the folders before it: an object of that name from another
// folder (..\cg_syscalls) holds the same definitions.
bool ListsObject(const std::string& list, const std::string& object) {
    std::istringstream lines(list);
    for (std::string entry; std::getline(lines, entry);) {
        entry = fw::Trim(entry);
        if (fw::EqualNoCase(entry.substr(entry.find_last_of("\\/") + 1), object)) return true;
    }
    return false;
}

// A file that Add File writes: what it is to hold, what it held (to put it
// back), and for a generated file what the templates made before this add
// (to tell a hand edit).
struct Rewrite {
    std::string path;
    std::string text;
    std::string before;
    bool existed;
    bool generated;
    std::string fromTemplates;
};

void RemoveFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) DeleteFileA(path.c_str());
}

// Reads what each generated file holds now, and keeps a copy of one that
// was edited by hand beside it, named in `kept`. False after a message when
// a file cannot be read or copied; no copy is then left.
bool KeepHandEdits(std::vector<Rewrite>& rewrites, std::vector<std::string>& backups, std::string& kept) {
    for (Rewrite& rewrite : rewrites) {
        if (!rewrite.generated) continue;
        try {
            rewrite.before = fw::ReadWholeFile(rewrite.path);
            rewrite.existed = true;
        } catch (const fw::FileException& e) {
            if (e.m_cause == fw::FileException::fileNotFound || e.m_cause == fw::FileException::badPath)
                continue;  // made anew
            RemoveFiles(backups);
            fw::ShowMessage(fw::CouldNot("read", rewrite.path, e.m_osError) + " No file was added.");
            return false;
        }
        if (rewrite.before == rewrite.fromTemplates) continue;
        std::string backup;
        unsigned long error = 0;
        if (!KeepBeside(rewrite.path, backup, error)) {
            RemoveFiles(backups);
            fw::ShowMessage(fw::CouldNot("keep " + rewrite.path + " as", backup, error) +
                            " No file was added.");
            return false;
        }
        backups.push_back(backup);
        kept += "\n" + rewrite.path + " as " + fw::LastPathComponent(backup);
    }
    return true;
}

// Writes each file whole. When one cannot be written, those written before
// it are put back, last first, and false comes after the message: the build
// is as it was.
bool WriteAll(const std::vector<Rewrite>& rewrites, const std::vector<std::string>& backups) {
    std::vector<const Rewrite*> done;
    for (const Rewrite& rewrite : rewrites) {
        if (rewrite.existed && rewrite.text == rewrite.before) continue;
        try {
            fw::WriteWholeFile(rewrite.path, rewrite.text);
            done.push_back(&rewrite);
        } catch (const fw::FileException& e) {
            std::string notPutBack;
            for (auto written = done.rbegin(); written != done.rend(); ++written) {
                try {
                    if ((*written)->existed)
                        fw::WriteWholeFile((*written)->path, (*written)->before);
                    else if (!DeleteFileA((*written)->path.c_str()))
                        notPutBack += "\n" + (*written)->path;
                } catch (const fw::FileException&) {
                    notPutBack += "\n" + (*written)->path;
                }
            }
            std::string text = e.ReportText() + " No file was added.";
            if (notPutBack.empty()) {
                RemoveFiles(backups);
            } else {
                // A hand edit may now live only in its copy: the copies stay.
                text += "\n\nThese files could not be put back as they were:" + notPutBack;
                if (!backups.empty()) text += "\n\nWhat the edited files held is kept beside them.";
            }
            fw::ShowMessage(text);
            return false;
        }
    }
    return true;
}

}  // namespace

void CTarnwickDlg::OnAddFile() {
    const int number = SelectedProject("Select project to add a file to");
    if (!number) return;
    std::string directory;
    if (!ReadProjectDirectory(number, directory, "No file was added.")) return;
    if (SameFolder(directory, m_strSourceDir)) {
        fw::ShowMessage("Cannot add files to original Quake Source! Make a new mod and add files to that.");
        return;
    }

    CAddFileDlg dlgAdd;
    dlgAdd.m_strInitialDirectory = directory;
    if (dlgAdd.DoModal() != IDOK) return;
    // One box for each subproject, in the order of m_strSubprojects.
    const bool ticked[] = {dlgAdd.m_bUI, dlgAdd.m_bCgame, dlgAdd.m_bGame};
    if (!ticked[0] && !ticked[1] && !ticked[2]) {
        fw::ShowMessage(
            "No subproject was ticked, so no file was added. Tick Game, Cgame or UI to add the file "
            "to their builds.");
        return;
    }

    directory = fw::MakeLower(directory);
    FileToAdd file;
    const std::string problem = FileToAddProblem(dlgAdd.m_strFilePath, directory, file);
    if (!problem.empty()) {
        fw::ShowMessage(problem);
        return;
    }
    const std::string object = fw::Left(file.fileName, fw::Find(file.fileName, '.'));

    // Everything is read and checked before anything is written. A
    // subproject whose template or list cannot be read is named and left
    // out; the others go on.
    std::vector<Rewrite> rewrites;
    std::string listedIn;
    for (int i = 2; i >= 0; --i) {
        if (!ticked[i]) continue;
        const std::string& sub = m_strSubprojects[i];
        std::string batchTemplate, list;
        try {
            batchTemplate = fw::ReadWholeFile(directory + "\\" + sub + ".dat");
            list = fw::ReadWholeFile(directory + "\\build" + sub + ".dat");
        } catch (const fw::FileException& e) {
            e.ReportError();
            continue;
        }
        if (ListsObject(list, object)) listedIn += (listedIn.empty() ? "" : ", ") + sub;
        const std::string newTemplate =
            WithLine(batchTemplate, CompileLine(file, sub) + "\r\n@if errorlevel 1 goto quit\r\n");
        const std::string newList = WithLine(list, object + "\r\n");
        rewrites.push_back({directory + "\\" + sub + ".dat", newTemplate, batchTemplate, true, false, ""});
        rewrites.push_back({directory + "\\build" + sub + ".dat", newList, list, true, false, ""});
        rewrites.push_back({GeneratedFilePath(directory, sub, ".bat"), SubprojectBatchText(sub, newTemplate),
                            "", false, true, SubprojectBatchText(sub, batchTemplate)});
        rewrites.push_back({GeneratedFilePath(directory, sub, ".q3asm"),
                            AssemblerFileText(directory, sub, newList), "", false, true,
                            AssemblerFileText(directory, sub, list)});
    }
    if (!listedIn.empty()) {
        fw::ShowMessage("The build of " + listedIn + " already has an object " + object +
                        ": a second one would define everything in it twice. No file was added.");
        return;
    }
    if (rewrites.empty()) return;

    // A generated file that differs from what the templates made was edited
    // by hand: it is kept beside itself before it is replaced.
    std::vector<std::string> backups;
    std::string kept;
    if (!KeepHandEdits(rewrites, backups, kept) || !WriteAll(rewrites, backups)) return;
    if (!backups.empty())
        fw::ShowMessage(
            "The file was added. These generated files had been changed by hand; what they held is kept "
            "beside them:" +
            kept);
}

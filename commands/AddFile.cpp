// Add File: a source file of a mod joins the build of its subprojects, as a
// compile step in the batch template and an object in the assembly list.
#include <windows.h>

#include "app/TarnwickDlg.h"
#include "commands/AddFileDlg.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/Strings.h"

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
    const int prefix = static_cast<int>(directory.size()) + 1;
    if (fw::Left(path, prefix) != directory + "\\") return kOutsideProject;
    const std::string remainder = fw::Mid(path, prefix);
    if (ClimbsOut(remainder)) return kOutsideProject;
    // The name goes into batch files: characters that cmd.exe reads as
    // commands or variables would make the build run something else.
    if (remainder.find_first_of(kBatchSpecialCharacters) != std::string::npos)
        return "The file name " + remainder +
               " contains a character that the build batches cannot use (& | < > ^ % \"). Rename the file "
               "and add it again.";
    // The compile line hands the path to lcc, where these end a word, and
    // q3asm reads its list in words too.
    const size_t splitter = remainder.find_first_of(" ,;=()'{}:");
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
    // A compile step for a file that is not there would only break the build.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "The file " + fw::Trim(typed) + " does not exist. No file was added.";
    return std::string();
}

// Adds the line `text` at the end of an existing file; false after the
// report when the file cannot be opened. A last line without its line end
// gets one first, so that nothing already listed is joined to the new line.
bool AppendLine(const std::string& path, const std::string& text) {
    fw::File file;
    if (!fw::OpenOrReport(file, path, fw::File::modeReadWrite)) return false;
    const unsigned long long length = file.SeekToEnd();
    char last = '\n';
    if (length > 0) {
        file.Seek(length - 1);
        file.Read(&last, 1);
    }
    file.SeekToEnd();
    file.Write(last == '\n' ? text : "\r\n" + text);
    file.Flush();
    file.Close();
    return true;
}

}  // namespace

void CTarnwickDlg::OnAddFile() {
    const int number = SelectedProject("Select project to add a file to");
    if (!number) return;
    if (number == 1) {
        fw::ShowMessage("Cannot add files to original Quake Source! Make a new mod and add files to that.");
        return;
    }
    std::string directory;
    if (!ReadProjectDirectory(number, directory, "No file was added.")) return;

    CAddFileDlg dlgAdd;
    dlgAdd.m_strInitialDirectory = directory;
    if (dlgAdd.DoModal() != IDOK) return;
    if (!dlgAdd.m_bGame && !dlgAdd.m_bCgame && !dlgAdd.m_bUI) {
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

    if (dlgAdd.m_bGame) AppendToSubproject(file.fileName, file.subdirectory, "game", directory);
    if (dlgAdd.m_bCgame) AppendToSubproject(file.fileName, file.subdirectory, "cgame", directory);
    if (dlgAdd.m_bUI) AppendToSubproject(file.fileName, file.subdirectory, "ui", directory);

    WriteAssemblerFiles(directory);
    WriteSubprojectBatches(directory);
}

void CTarnwickDlg::AppendToSubproject(std::string fileName, const std::string& subdirectory,
                                      std::string subproject, const std::string& directory) {
    // The compile line is read from <dir>\<sub>\vm, where the subproject's
    // batch runs the compiles.
    std::string line = "call ..\\compile ../";
    if (subdirectory.empty())
        line += "../" + fileName;
    else if (subdirectory == subproject)
        line += fileName;
    else
        line += "../" + subdirectory + "/" + fileName;

    if (!AppendLine(directory + "\\" + subproject + ".dat", line + "\r\n@if errorlevel 1 goto quit\r\n"))
        return;
    AppendLine(directory + "\\build" + subproject + ".dat",
               fw::Left(fileName, fw::Find(fileName, '.')) + "\r\n");
}

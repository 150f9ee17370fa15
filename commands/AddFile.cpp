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
        const size_t end = relative.find_first_of("\\/", start);
        if (relative.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") == 0)
            return true;
        if (end == std::string::npos) return false;
        start = end + 1;
    }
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

    const std::string path = fw::TrimLeft(fw::TrimRight(fw::MakeLower(dlgAdd.m_strFilePath)));
    directory = fw::MakeLower(directory);
    const int prefix = static_cast<int>(directory.size()) + 1;
    if (fw::Left(path, prefix) != directory + "\\") {
        fw::ShowMessage(kOutsideProject);
        return;
    }
    // Below the project directory "/" is a separator too: the object name is
    // the file's own name, never "game/x".
    const std::string remainder = fw::Replace(fw::Mid(path, prefix), "/", "\\");
    if (ClimbsOut(remainder)) {
        fw::ShowMessage(kOutsideProject);
        return;
    }
    // The name goes into batch files: characters that cmd.exe reads as
    // commands or variables would make the build run something else.
    if (remainder.find_first_of(kBatchSpecialCharacters) != std::string::npos) {
        fw::ShowMessage("The file name " + remainder +
                        " contains a character that the build batches cannot use (& | < > ^ % \"). "
                        "Rename the file and add it again.");
        return;
    }
    const int slash = fw::ReverseFind(remainder, '\\');
    const std::string subdirectory = slash < 0 ? std::string() : fw::Left(remainder, slash);
    const std::string fileName = fw::Mid(remainder, slash + 1);
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (fileName.empty() ||
        (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))) {
        fw::ShowMessage("Name a file to add, not a directory.");
        return;
    }
    // A compile step for a file that is not there would only break the build.
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        fw::ShowMessage("The file " + fw::Trim(dlgAdd.m_strFilePath) + " does not exist. No file was added.");
        return;
    }

    if (dlgAdd.m_bGame) AppendToSubproject(fileName, subdirectory, "game", directory);
    if (dlgAdd.m_bCgame) AppendToSubproject(fileName, subdirectory, "cgame", directory);
    if (dlgAdd.m_bUI) AppendToSubproject(fileName, subdirectory, "ui", directory);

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

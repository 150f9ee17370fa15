// Compile QVM and Play Mod: the project's build driver and the launcher,
// handed to the shell, which starts them without waiting.
#include <windows.h>
#include <shellapi.h>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/FileFind.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"

namespace {

// Starts `file` in `directory` through the shell; tells the user when the
// shell refuses.
void Launch(const std::string& file, const std::string& directory) {
    fw::ShellRequest request;
    request.verb = "open";
    request.file = file;
    request.directory = directory;
    request.show = SW_SHOW;
    const INT_PTR result = fw::CurrentInteraction().Launch(request);
    if (result > 32) return;
    std::string reason;
    switch (result) {
        case ERROR_FILE_NOT_FOUND:
            reason = " The file was not found.";
            break;
        case ERROR_PATH_NOT_FOUND:
            reason = " Its directory was not found.";
            break;
        case ERROR_ACCESS_DENIED:
            reason = " Access was denied.";
            break;
        case SE_ERR_NOASSOC:
            reason = " No program is associated with it.";
            break;
        default:
            reason = " The shell answered " + fw::FormatInt(static_cast<int>(result)) + ".";
            break;
    }
    fw::ShowMessage("Windows could not start " + file + "." + reason);
}

}  // namespace

void CTarnwickDlg::OnCompileQvm() {
    const int number = SelectedProject("Select project to compile");
    std::string directory;
    if (!number || !ReadProjectDirectory(number, directory, "Nothing was compiled.")) return;
    Launch(directory + "\\compile.bat", directory);
}

void CTarnwickDlg::OnPlayMod() {
    const int number = SelectedProject("Please select a project to play!");
    std::string directory;
    if (!number || !ReadProjectDirectory(number, directory, "The game was not started.")) return;
    const std::string launcher = LauncherPath(directory);
    if (!fw::FileFind::Exists(launcher)) {
        fw::ShowMessage("Batch file not found! " + fw::CouldNot("find", launcher, ERROR_FILE_NOT_FOUND));
        return;
    }
    Launch(launcher, m_strGameDir);
}

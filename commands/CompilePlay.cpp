// Compile QVM and Play Mod: the project's build driver and the launcher,
// handed to the shell, which starts them without waiting.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <vector>

#include "app/TarnwickDlg.h"
#include "commands/Launch.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "play/Launcher.h"
#include "play/Maps.h"

namespace {

// Whether a pk3 has an entry under vm/, as the game reads its names; a file
// that is no zip has none.
bool HasModules(const std::string& path) {
    std::vector<std::string> names;
    if (!play::ZipEntryNames(path, names)) return false;
    for (const std::string& name : names)
        if (name.size() > 3 && fw::MakeLower(name.substr(0, 3)) == "vm/") return true;
    return false;
}

// What ioquake3 would load from its home folder for `mod` in place of the
// mod's own build: it searches %APPDATA%\Quake3\<mod> (its modules, its
// pk3s, and folders read as pk3s) before the game folder.
std::vector<std::string> HomeFolderModules(const std::string& mod) {
    std::vector<std::string> files;
    char appData[MAX_PATH] = {};
    if (mod.empty() || FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData))) return files;
    const std::string home = std::string(appData) + "\\Quake3\\" + mod;
    for (const std::string& name : play::FolderEntries(home + "\\vm", "*.qvm", false))
        files.push_back(home + "\\vm\\" + name);
    for (const std::string& name : play::FolderEntries(home, "*.pk3", false))
        if (HasModules(home + "\\" + name)) files.push_back(home + "\\" + name);
    for (const std::string& folder : play::FolderEntries(home, "*.pk3dir", true))
        for (const std::string& name : play::FolderEntries(home + "\\" + folder + "\\vm", "*.qvm", false))
            files.push_back(home + "\\" + folder + "\\vm\\" + name);
    return files;
}

// Starts `file` in `directory` through the shell, with `environment` added
// to what the started program inherits.
void Launch(const std::string& file, const std::string& directory,
            const std::vector<fw::EnvironmentEntry>& environment = {}) {
    fw::ShellRequest request;
    request.environment = environment;
    request.verb = "open";
    request.file = file;
    request.directory = directory;
    request.show = SW_SHOW;
    LaunchReported(request);
}

}  // namespace

std::string LauncherText(const std::string& path) {
    std::string text;
    fw::File file;
    if (!file.Open(path, fw::File::modeRead)) return text;
    try {
        char buffer[fw::kBlockSize];
        for (unsigned n; (n = file.Read(buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    } catch (const fw::FileException&) {
        text.clear();
    }
    file.Abort();
    return text;
}

bool LaunchReported(const fw::ShellRequest& request) {
    const INT_PTR result = fw::CurrentInteraction().Launch(request);
    if (result > 32) return true;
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
    fw::ShowMessage("Windows could not start " + request.file + "." + reason);
    return false;
}

console::Record NewConsoleRecord(const std::string& mod, const std::string& moduleFolder) {
    console::Record record;
    std::string error;
    if (!console::NewPassword(record.password, error)) {
        record.password.clear();
        console::ForgetRecord(moduleFolder);
        fw::ShowMessage(
            "No console password could be made for this start of " + mod + ": " + error +
            "\r\n\r\nThe game starts without one, so a build cannot load the new modules into it.");
    }
    record.port = console::FreeGamePort();
    return record;
}

void KeepConsoleRecord(const std::string& mod, const std::string& moduleFolder, console::Record record,
                       const fw::StartedProcess& started) {
    if (record.password.empty()) return;
    record.started.id = started.id;
    record.started.created = started.created;
    std::string error;
    if (!console::KeepRecord(moduleFolder, record, error))
        fw::ShowMessage("The game of " + mod + " was started, but its console password could not be kept: " +
                        error + "\r\n\r\nA build cannot load the new modules into this game.");
}

void CTarnwickDlg::OnCompileQvm() {
    const int number = SelectedProject("Select project to compile");
    std::string directory;
    if (!number || !ReadProjectDirectory(number, directory, "Nothing was compiled.")) return;
    if (RefusedAsBaseGameFolder(directory, m_strGameDir, "Nothing was compiled.")) return;
    Launch(directory + "\\compile.bat", directory);
}

void CTarnwickDlg::OnPlayMod() {
    const int number = SelectedProject("Please select a project to play!");
    std::string directory;
    if (!number || !ReadProjectDirectory(number, directory, "The game was not started.")) return;
    if (RefusedAsBaseGameFolder(directory, m_strGameDir, "The game was not started.")) return;
    const std::string launcher = LauncherPath(directory);
    if (!fw::FileFind::Exists(launcher)) {
        fw::ShowMessage("Batch file not found! " + fw::CouldNot("find", launcher, ERROR_FILE_NOT_FOUND));
        return;
    }
    if (launcher::IsIoquake3(launcher::ProgramOf(LauncherText(launcher)))) {
        const std::vector<std::string> files = HomeFolderModules(ModName(directory));
        if (!files.empty()) {
            std::string list;
            for (const std::string& file : files) list += "\r\n" + file;
            if (fw::ShowMessage("ioquake3 loads these files of its home folder in place of the modules you "
                                "built, so the game would not run your build:" +
                                    list + "\r\n\r\nStart the game anyway?",
                                MB_YESNO) != IDYES)
                return;
        }
    }
    // A new console password and a free port go to this start of the game
    // alone; the record of them and of the launcher lets a build reach this
    // game and no other. Without a password the game still starts.
    const std::string mod = ModName(directory), moduleFolder = m_strGameDir + "\\" + mod + "\\vm";
    // Tarnwick's own launcher of an older form is written anew first: those
    // pass no game port and leave the password in the game's environment.
    // Should the write fail, the older form still starts the game.
    const std::string text = LauncherText(launcher);
    std::string program;
    launcher::Settings settings;
    if (launcher::Read(text, mod, program, settings) && !launcher::IsCurrentForm(text, mod)) {
        try {
            fw::WriteWholeFile(launcher, launcher::Text(mod, program, settings));
        } catch (const fw::FileException&) {
        }
    }
    const console::Record record = NewConsoleRecord(mod, moduleFolder);
    fw::ShellRequest request;
    if (!record.password.empty())
        request.environment.push_back({launcher::kPasswordVariable, record.password});
    if (record.port) request.environment.push_back({launcher::kPortVariable, std::to_string(record.port)});
    fw::StartedProcess started;
    request.started = &started;
    request.verb = "open";
    request.file = launcher;
    request.directory = m_strGameDir;
    request.show = SW_SHOW;
    if (LaunchReported(request)) KeepConsoleRecord(mod, moduleFolder, record, started);
}

// File > Play Settings: how Play Mod starts the game with the selected mod,
// kept in the mod's launcher and written there whole.
#include <windows.h>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/HandEdits.h"
#include "play/Launcher.h"
#include "play/Maps.h"
#include "play/PlaySettingsDlg.h"

namespace {

// The file name of a program that a launcher of an older form names, as the
// new launcher's "program" line holds it.
std::string ProgramFileName(const std::string& named) {
    if (named.empty()) return named;
    const std::string lower = fw::MakeLower(named);
    return lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0 ? named : named + ".exe";
}

// Reads the whole launcher, shared with a cmd that runs it now; false with
// the system's error in `error`.
bool ReadShared(const std::string& path, std::string& text, DWORD& error) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    text.clear();
    char buffer[4096];
    DWORD got = 0;
    bool ok;
    while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr) != 0) && got > 0)
        text.append(buffer, got);
    error = ok ? 0 : GetLastError();
    CloseHandle(file);
    return ok;
}

// Writes the launcher's new text over the old in place: for a launcher
// that a cmd holds open while its game runs, where no other file can be
// moved over it. The line that started the game also ended that cmd's
// reading, so it reads nothing of the new text.
bool OverwriteInPlace(const std::string& path, const std::string& text, DWORD& error) {
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
                    written == text.size() && SetEndOfFile(file) && FlushFileBuffers(file);
    error = ok ? 0 : GetLastError();
    return CloseHandle(file) && ok;
}

}  // namespace

void CTarnwickDlg::OnPlaySettings() {
    const int number = SelectedProject("Select the mod whose play settings you want to change.");
    if (!number) return;
    std::string directory;
    if (!ReadProjectDirectory(number, directory, "No settings were changed.")) return;
    // The game source is known by its folder, whatever number the store
    // gave it.
    if (SameFolder(directory, m_strSourceDir)) {
        fw::ShowMessage("The game source is no mod: it has no launcher and no play settings. Select a mod.");
        return;
    }
    if (RefusedAsBaseGameFolder(directory, m_strGameDir, "No settings were changed.")) return;
    const std::string mod = ModName(directory), path = LauncherPath(directory);

    std::string program;
    launcher::Settings settings;
    bool keep = false;  // the text there is kept beside it before the rewrite
    std::string text;
    DWORD error = 0;
    if (!ReadShared(path, text, error)) {
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
            fw::ShowMessage(fw::CouldNot("read", path, error) + " No settings were changed.");
            return;
        }
        text.clear();
        program = launcher::FindProgram(m_strGameDir, launcher::Windows64());
        if (program.empty()) program = "quake3.exe";
    }
    if (program.empty() && !launcher::Read(text, mod, program, settings)) {
        program = ProgramFileName(launcher::ProgramOf(text));
        if (program.empty()) program = launcher::FindProgram(m_strGameDir, launcher::Windows64());
        if (program.empty()) program = "quake3.exe";
        if (fw::ShowMessage("The launcher " + path +
                                " is of an older form, or was edited, so Tarnwick cannot find its play "
                                "settings in it.\r\n\r\nWrite it anew in today's form, starting " +
                                program + ", with the settings you choose? Its text is kept as " +
                                FreeBackupName(path) + ".",
                            MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        keep = true;
    }

    CPlaySettingsDlg dlg;
    dlg.m_settings = settings;
    dlg.m_maps = play::AvailableMaps(m_strGameDir, mod, play::Ioquake3Home());
    if (dlg.DoModal() != IDOK) return;

    if (keep) {
        std::string backup;
        unsigned long copyError = 0;
        if (!KeepBeside(path, backup, copyError)) {
            fw::ShowMessage(fw::CouldNot("keep " + path + " as", backup, copyError) +
                            " No settings were changed.");
            return;
        }
    }
    const std::string newText = launcher::Text(mod, program, dlg.m_settings);
    try {
        // Written whole under another name, then moved into place.
        fw::WriteWholeFile(path, newText);
    } catch (const fw::FileException& e) {
        // A game that this launcher started may still be running, its
        // cmd holding the file.
        const bool held = e.m_osError == ERROR_SHARING_VIOLATION || e.m_osError == ERROR_ACCESS_DENIED ||
                          e.m_cause == fw::FileException::sharingViolation ||
                          e.m_cause == fw::FileException::accessDenied;
        if (!held || !fw::FileFind::Exists(path) || !OverwriteInPlace(path, newText, error))
            fw::ShowMessage(fw::CouldNot("write", path, held ? error : e.m_osError) +
                            " No settings were changed.");
    }
}

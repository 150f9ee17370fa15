// Package Mod: builds the selected mod, then writes its release: the pk3
// that every game program loads, description.txt for the Mods menu, and a
// zip of the two to upload.
#include "mod/PackageMod.h"

#include <windows.h>

#include <algorithm>
#include <new>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "mod/PackageModDlg.h"

// Listed by ReleaseEntries under vm/ whether or not they exist yet, and looked for on disk by
// OnPackageMod once the build has ended.
const char* const kReleaseModules[3] = {"qagame.qvm", "cgame.qvm", "ui.qvm"};

namespace {

// Compared with a lower-cased extension that has no dot, so new entries must be written the same
// way.
const char* const kBuildExtensions[] = {"c", "h", "asm", "q3asm", "bat", "dat", "bak", "exe", "pk3", "log",
                                        // The published source's own build and project files, which come with
                                        // a copy of it.
                                        "def", "sh", "vcproj", "sln", "lnt", "plg", "dsp", "dsw", "mak"};
const char* const kLeftOutNames[] = {"q3config.cfg", "autoexec.cfg", "construct", "conscript", "makefile"};
// Left out only directly under the mod folder: a "demos" folder further down is packed. "vm" has
// to be here because ReleaseEntries adds its three modules itself, and a walk through it could
// list the same file twice.
const char* const kTopFoldersLeftOut[] = {"vm", "screenshots", "demos"};

// How many of the build's last lines a failure shows.
const size_t kShownLines = 12;

bool OneOf(const std::string& name, const char* const* first, const char* const* last) {
    return std::find(first, last, name) != last;
}

// The text after the last dot: "a.tar.gz" gives "gz", "readme" gives "", and a folder called
// ".pk3dir" gives "pk3dir".
std::string Extension(const std::string& name) {
    const int dot = fw::ReverseFind(name, '.');
    return dot < 0 ? std::string() : fw::Mid(name, dot + 1);
}

// Walks `folder` depth first and appends what belongs in the pk3. `relative` is the same folder as
// the pk3 names it, with "/" between parts and empty at the top. Entry names are lower-cased while
// the path keeps the spelling on disk: Scripts\Foo.shader is stored as scripts/foo.shader.
// Skipping a folder skips everything below it.
void Collect(const std::string& folder, const std::string& relative, const std::string& releaseFolder,
             const std::vector<std::string>& subprojects, std::vector<ZipSource>& entries) {
    fw::FileFind find;
    for (bool found = find.FindFile(folder + "\\*"); found; found = find.FindNextFile()) {
        if (find.IsDots()) continue;
        const std::string name = fw::MakeLower(find.GetFileName());
        const std::string path = folder + "\\" + find.GetFileName();
        const std::string entry = relative.empty() ? name : relative + "/" + name;
        if (find.IsDirectory()) {
            if (name == ".vscode" || Extension(name) == "pk3dir") continue;
            if (relative.empty() && OneOf(name, std::begin(kTopFoldersLeftOut), std::end(kTopFoldersLeftOut)))
                continue;
            // Drops the vm folder directly inside a subproject. `relative` is lower case with "/",
            // so a subproject matches only when spelled that way; a vm folder anywhere else below
            // the top is packed.
            if (name == "vm" &&
                std::find(subprojects.begin(), subprojects.end(), relative) != subprojects.end())
                continue;
            // The release folder is by default inside the mod folder, and an earlier upload zip
            // and description.txt in it pass the file tests below, so walking it would pack old
            // releases into the new one. The second test catches a folder reached through another
            // spelling or a link.
            if (fw::EqualNoCase(path, releaseFolder) || SameExistingFolder(path, releaseFolder)) continue;
            Collect(path, entry, releaseFolder, subprojects, entries);
            continue;
        }
        if (OneOf(Extension(name), std::begin(kBuildExtensions), std::end(kBuildExtensions))) continue;
        if (OneOf(name, std::begin(kLeftOutNames), std::end(kLeftOutNames))) continue;
        entries.push_back({entry, path});
    }
}

// The last lines of what the build printed.
std::string LastLines(const std::string& output) {
    // Blank lines are dropped before counting, so the limit applies to lines that say something.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        // A last line without a line end runs to the end of the text; `start` then lands one past
        // the size and the loop stops.
        if (end == std::string::npos) end = output.size();
        const std::string line = fw::TrimRight(output.substr(start, end - start));
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    std::string text;
    // With 30 lines this starts at index 18 and shows the last 12; with 5 it starts at 0. The
    // comparison comes first because the unsigned subtraction would wrap round for a short list.
    for (size_t i = lines.size() > kShownLines ? lines.size() - kShownLines : 0; i < lines.size(); ++i)
        text += lines[i] + "\r\n";
    return text;
}

}  // namespace

// Checks nothing on disk for the modules, which lets OnPackageMod call it before the build to test
// the names and again afterwards for the list it writes.
std::vector<ZipSource> ReleaseEntries(const std::string& modDir, const std::string& releaseFolder,
                                      const std::vector<std::string>& subprojects) {
    std::vector<ZipSource> entries;
    for (const char* module : kReleaseModules)
        entries.push_back({std::string("vm/") + module, modDir + "\\vm\\" + module});
    Collect(modDir, std::string(), releaseFolder, subprojects, entries);
    return entries;
}

// Runs compile.bat in `directory` and waits for it. False means that the build never started, with
// the reason in `output`; true means only that it ran, so the caller must still look at
// `exitCode`, and `output` then holds the end of what was printed.
bool CTarnwickDlg::RunProjectBuild(const std::string& directory, DWORD& exitCode, std::string& output) {
    // Output goes to a file of its own that goes when closed; input is the
    // NUL device, so that the batch's pause finds no key to wait for.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    char temp[MAX_PATH] = "", logName[MAX_PATH] = "";
    if (!GetTempPathA(MAX_PATH, temp) || !GetTempFileNameA(temp, "twb", 0, logName)) {
        output = fw::CouldNot("make a file for the build's output in", temp, GetLastError());
        return false;
    }
    HANDLE log = CreateFileA(logName, GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        output = fw::CouldNot("write", logName, GetLastError());
        // GetTempFileNameA has already created the file, and without an open handle nothing else
        // would delete it.
        DeleteFileA(logName);
        return false;
    }
    HANDLE none = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
    // The system's own command interpreter, by its whole path: never a
    // cmd.exe that happens to lie beside the program or in the project.
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    // A length of MAX_PATH or more is the size Windows would need, not the number of characters
    // written, so the buffer is not used then.
    const std::string interpreter = std::string(system, length < MAX_PATH ? length : 0) + "\\cmd.exe";
    // /d skips the AutoRun commands in the registry, and /c ends the interpreter with the batch,
    // which ends the wait below.
    std::string command = "cmd /d /c compile.bat";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = none;
    startup.hStdOutput = log;
    startup.hStdError = log;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(interpreter.c_str(), &command[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW, nullptr, directory.c_str(), &startup, &process);
    // Taken at once, since the CloseHandle that follows may change the last error.
    const DWORD startError = GetLastError();
    if (none != INVALID_HANDLE_VALUE) CloseHandle(none);
    if (!started) {
        CloseHandle(log);
        output = fw::CouldNot("start", interpreter, startError);
        return false;
    }
    CloseHandle(process.hThread);

    // The window stays alive and says what it waits for; its commands wait
    // until the build is over.
    char caption[256] = "";
    GetWindowTextA(m_hWnd, caption, sizeof caption);
    SetWindowTextA(m_hWnd, (std::string(caption) + " - building " + ModName(directory) + "...").c_str());
    // EnableWindow returns nonzero when the window was already disabled; it is then left disabled
    // after the build.
    const BOOL wasDisabled = EnableWindow(m_hWnd, FALSE);
    bool quit = false;
    WPARAM quitCode = 0;
    // Wakes when the build ends or a message arrives. The inner loop must empty the queue, because
    // messages already seen but left there do not wake the next wait.
    while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) != WAIT_OBJECT_0) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // PeekMessageA takes WM_QUIT off the queue, so it is remembered and posted again after
            // the build; otherwise the program's own message loop would never see it.
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    if (!wasDisabled) EnableWindow(m_hWnd, TRUE);
    SetWindowTextA(m_hWnd, caption);
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);

    // Only the end is ever shown.
    LARGE_INTEGER size = {}, from = {};
    GetFileSizeEx(log, &size);
    // A log of 20000 bytes is read from 11808, one of 3000 from 0. The move is needed even then:
    // the inherited handle shares its file position with this one, which the build's output has
    // pushed forward.
    from.QuadPart = size.QuadPart > 8192 ? size.QuadPart - 8192 : 0;
    SetFilePointerEx(log, from, nullptr, FILE_BEGIN);
    char buffer[8192];
    DWORD read = 0;
    output.clear();
    if (ReadFile(log, buffer, sizeof buffer, &read, nullptr)) output.assign(buffer, read);
    CloseHandle(log);
    return true;
}

// Asks, checks names, builds, checks again, then writes. Nothing goes into the release folder
// until the build has succeeded and its modules are found.
void CTarnwickDlg::OnPackageMod() {
    const int number = SelectedProject("Select the mod to package");
    if (!number) return;
    if (number == 1) {
        fw::ShowMessage(
            "The original Quake source is not a mod and has no release. Select a mod to package.");
        return;
    }
    std::string directory, name;
    int parent = 0;
    if (!GetProject(number, directory, name, parent) || directory.empty()) {
        fw::ShowMessage(
            "The selected project's record could not be read from the registry. Nothing was packaged.");
        return;
    }
    const std::string mod = ModName(directory);
    // The build runs in `directory`, but modules and files are collected from this folder under
    // the game directory.
    const std::string modDir = m_strGameDir + "\\" + mod;

    CPackageModDlg dlg;
    dlg.m_strMod = mod;
    dlg.m_strModDir = modDir;
    dlg.m_strTitle = fw::Left(name, static_cast<int>(kMaxReleaseTitle));
    dlg.m_strFolder = modDir + "\\release";
    if (dlg.DoModal() != IDOK) return;

    const std::string folder = dlg.m_strFolder;
    // For mod "foo", version "1.2" and folder R, the pk3 and description.txt go into R\foo and the
    // upload is R\foo-1.2.zip.
    const std::string modRelease = folder + "\\" + mod;
    const std::string pk3Name = ReleasePk3Name(mod, dlg.m_strVersion);
    const std::string pk3 = modRelease + "\\" + pk3Name;
    const std::string description = modRelease + "\\description.txt";
    const std::string uploadName = fw::MakeLower(mod + "-" + dlg.m_strVersion + ".zip");
    const std::string upload = folder + "\\" + uploadName;
    if ((fw::FileFind::Exists(pk3) || fw::FileFind::Exists(upload)) &&
        fw::ShowMessage("A release of " + mod + " version " + dlg.m_strVersion + " is already in " + folder +
                            ". Replace it?",
                        MB_YESNO) != IDYES)
        return;

    const std::vector<std::string> subprojects(std::begin(m_strSubprojects), std::end(m_strSubprojects));
    // A name the game cannot read stops the release before the build runs.
    std::vector<ZipSource> entries = ReleaseEntries(modDir, folder, subprojects);
    std::string problem = ZipEntriesProblem(entries, pk3Name);
    if (!problem.empty()) {
        fw::ShowMessage("Nothing was packaged: " + problem);
        return;
    }

    DWORD exitCode = 0;
    std::string output;
    if (!RunProjectBuild(directory, exitCode, output)) {
        fw::ShowMessage("The build could not run, so nothing was packaged. " + output);
        return;
    }
    if (exitCode != 0) {
        fw::ShowMessage("The build of " + mod + " failed, so nothing was packaged. Its last lines:\r\n\r\n" +
                        LastLines(output));
        return;
    }
    // An exit code of 0 does not prove that the modules were made, so each is looked for.
    for (const char* module : kReleaseModules) {
        const std::string path = modDir + "\\vm\\" + module;
        if (!fw::FileFind::Exists(path)) {
            fw::ShowMessage("The build of " + mod + " ended without making " + path +
                            ", so nothing was packaged. Its last lines:\r\n\r\n" + LastLines(output));
            return;
        }
    }

    // Collected and checked anew, because files may have come or gone while the build ran.
    entries = ReleaseEntries(modDir, folder, subprojects);
    problem = ZipEntriesProblem(entries, pk3Name);
    if (!problem.empty()) {
        fw::ShowMessage("Nothing was packaged: " + problem);
        return;
    }
    if (!EnsureDirectory(modRelease, false)) return;
    // The order matters: the upload zip is made from the pk3 and description.txt on disk. A
    // failure part way leaves the files already written where they are.
    try {
        WriteZip(pk3, entries);
        // One line, no line end: the menu would show one.
        fw::WriteWholeFile(description, dlg.m_strTitle);
        // Both entries are under the mod's name, so unpacking in the game's folder puts them in
        // the mod's own folder.
        WriteZip(upload, {{mod + "/" + pk3Name, pk3}, {mod + "/description.txt", description}});
    } catch (const fw::FileException& e) {
        e.ReportError();
        return;
    } catch (const ZipFormatError& e) {
        fw::ShowMessage(std::string("The release was not finished: ") + e.what());
        return;
    } catch (const std::bad_alloc&) {
        fw::ShowMessage("The release was not finished: there was not enough memory.");
        return;
    }
    fw::ShowMessage("The release of " + mod + " version " + dlg.m_strVersion + " is in " + folder + ": " +
                        uploadName + " to upload, and in " + mod + " the pk3 " + pk3Name + " of " +
                        std::to_string(entries.size()) +
                        " files with description.txt, to copy into the game's folder.",
                    MB_OK | MB_ICONINFORMATION);
}

// Compile QVM and Play Mod: the project's build driver and the launcher,
// handed to the shell, which starts them without waiting.
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdint>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "mod/Launcher.h"

namespace {

// The names of a folder's entries that match `pattern`: files, or folders
// when `folders`.
std::vector<std::string> Entries(const std::string& folder, const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        if (name != "." && name != ".." && folder == folders) names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

uint32_t Little(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Whether a pk3 (a zip) has an entry under vm/, read from its central
// directory as the game reads it; a file that is no zip has none.
bool HasModules(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    auto read = [&](uint64_t offset, size_t size, std::string& bytes) {
        bytes.assign(size, '\0');
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
               (size == 0 || ReadFile(file, &bytes[0], static_cast<DWORD>(size), &got, nullptr)) &&
               got == size;
    };
    bool found = false;
    LARGE_INTEGER length;
    std::string tail, directory;
    // The end record stands in the last 22 bytes, before a comment of up to
    // 64 KB.
    if (GetFileSizeEx(file, &length) && length.QuadPart >= 22) {
        const uint64_t size = static_cast<uint64_t>(length.QuadPart);
        const size_t span = static_cast<size_t>(size < 22 + 65535 ? size : 22 + 65535);
        if (read(size - span, span, tail)) {
            for (size_t at = span - 22 + 1; at-- > 0;) {
                if (Little(tail, at, 4) != 0x06054b50) continue;
                const uint32_t count = Little(tail, at + 10, 2), bytes = Little(tail, at + 12, 4),
                               offset = Little(tail, at + 16, 4);
                if (offset + static_cast<uint64_t>(bytes) > size || !read(offset, bytes, directory)) break;
                size_t entry = 0;
                for (uint32_t i = 0; i < count && entry + 46 <= directory.size() && !found; ++i) {
                    if (Little(directory, entry, 4) != 0x02014b50) break;
                    const size_t nameLength = Little(directory, entry + 28, 2);
                    const size_t next = entry + 46 + nameLength + Little(directory, entry + 30, 2) +
                                        Little(directory, entry + 32, 2);
                    if (entry + 46 + nameLength > directory.size()) break;
                    const std::string name = fw::MakeLower(directory.substr(entry + 46, nameLength));
                    found = name.compare(0, 3, "vm/") == 0 && name.size() > 3;
                    entry = next;
                }
                break;
            }
        }
    }
    CloseHandle(file);
    return found;
}

// What ioquake3 would load from its home folder for `mod` in place of the
// mod's own build: it searches %APPDATA%\Quake3\<mod> (its modules, its
// pk3s, and folders read as pk3s) before the game folder.
std::vector<std::string> HomeFolderModules(const std::string& mod) {
    std::vector<std::string> files;
    char appData[MAX_PATH] = {};
    if (mod.empty() || FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData))) return files;
    const std::string home = std::string(appData) + "\\Quake3\\" + mod;
    for (const std::string& name : Entries(home + "\\vm", "*.qvm", false))
        files.push_back(home + "\\vm\\" + name);
    for (const std::string& name : Entries(home, "*.pk3", false))
        if (HasModules(home + "\\" + name)) files.push_back(home + "\\" + name);
    for (const std::string& folder : Entries(home, "*.pk3dir", true))
        for (const std::string& name : Entries(home + "\\" + folder + "\\vm", "*.qvm", false))
            files.push_back(home + "\\" + folder + "\\vm\\" + name);
    return files;
}

// Reads the launcher; "" when it cannot.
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
    Launch(launcher, m_strGameDir);
}

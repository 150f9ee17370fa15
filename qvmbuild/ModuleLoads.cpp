/*
 * Reads a game's console text to tell which bytecode modules it loaded and from where, and words
 * the answer for the build's console. ModulesLoaded turns text into ModuleLoad entries, and
 * DescribeLoads checks each that names a place against the module folder, by path or by bytes. A
 * LogTail notes the size of its logs when it is made, so it has to exist before the event whose
 * output is wanted; a call of Added then gives what was written since the call before.
 */
#include "qvmbuild/ModuleLoads.h"

#include <windows.h>

#include "qvmbuild/Batch.h"
#include "qvmbuild/Paths.h"

namespace qvmbuild {

namespace {

// The text between the quotes that follow `after` in `line`.
bool Quoted(const std::string& line, const std::string& after, std::string& value) {
    const size_t at = line.find(after);
    if (at == std::string::npos) return false;
    const size_t open = at + after.size();
    const size_t close = line.rfind('"');
    // The closing quote is the last one of the line, so anything after it is dropped. With a
    // single quote in the line, close equals open and the line is refused.
    if (open >= line.size() || line[open] != '"' || close == std::string::npos || close <= open) return false;
    value = line.substr(open + 1, close - open - 1);
    return true;
}

// A path that a game on Linux names, as Windows programs under Wine reach
// it; the path as it stands elsewhere.
std::string WindowsPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    typedef WCHAR*(CDECL * ToDos)(const char*);
    // Only Wine's kernel32 exports this function, so it is looked up at run time; on Windows the
    // lookup gives null and the path stays as it is.
    const auto toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos) return path;
    WCHAR* wide = toDos(path.c_str());
    if (!wide) return path;
    char narrow[MAX_PATH * 2] = {};
    const int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    // The count includes the ending zero: 1 means an empty name and 0 a failed conversion, and
    // both keep the path given.
    return n > 1 ? std::string(narrow) : path;
}

// Whether the game ran the module built into `moduleFolder`: the folder it
// names is the mod's own, or holds the same bytes under the module's name.
bool IsBuilt(const ModuleLoad& load, const std::string& moduleFolder) {
    if (load.pak || load.from.empty()) return false;
    const std::string from = WindowsPath(load.from);
    // The module folder is <game>\<mod>\vm and the engine names <game>\<mod>, so the parent is
    // compared, without regard to case.
    if (Lower(FullPath(from, "")) == Lower(DirectoryOf(FullPath(moduleFolder, "")))) return true;
    std::string theirs, ours;
    DWORD error = 0;
    return ReadWhole(FullPath(from, "vm\\" + load.module + ".qvm"), theirs, error) &&
           ReadWhole(FullPath(moduleFolder, load.module + ".qvm"), ours, error) && theirs == ours;
}

}  // namespace

std::vector<ModuleLoad> ModulesLoaded(const std::string& text) {
    const std::string loading = "Loading vm file vm/";
    std::vector<ModuleLoad> loads;
    for (const std::string& line : Lines(text)) {
        const size_t at = line.find(loading);
        if (at != std::string::npos) {
            const size_t name = at + loading.size();
            const size_t end = line.find(".qvm", name);
            if (end == std::string::npos || end == name) continue;
            ModuleLoad load;
            // "Loading vm file vm/cgame.qvm" gives "cgame"; a line with no name before ".qvm" is
            // passed over.
            load.module = line.substr(name, end - name);
            loads.push_back(load);
            continue;
        }
        // ioquake3 names the file's place on the line after.
        if (loads.empty() || !loads.back().from.empty()) continue;
        const std::string file = "File \"vm/" + loads.back().module + ".qvm\" found ";
        if (line.compare(0, file.size(), file) != 0) continue;
        std::string from;
        if (Quoted(line, file + "at ", from)) {
            loads.back().from = from;
        } else if (Quoted(line, file + "in ", from)) {
            loads.back().from = from;
            loads.back().pak = true;
        }
    }
    return loads;
}

std::vector<std::string> GameLogsOf(const std::string& gameFolder, const std::string& mod) {
    std::vector<std::string> logs{FullPath(gameFolder, mod + "\\qconsole.log")};
    const std::string appData = Environment("APPDATA");
    if (!appData.empty()) logs.push_back(FullPath(appData, "Quake3\\" + mod + "\\qconsole.log"));
    return logs;
}

LogTail::LogTail(const std::vector<std::string>& files) {
    for (const std::string& file : files) m_tails.push_back({file, StateOf(file).size});
}

bool LogTail::Kept() const {
    for (const Tail& tail : m_tails)
        if (StateOf(tail.path).exists) return true;
    return false;
}

std::string LogTail::Added() {
    std::string added;
    for (Tail& tail : m_tails) {
        const uint64_t size = StateOf(tail.path).size;
        if (size == tail.read) continue;
        // A file smaller than what was read of it was begun anew, so reading starts over at 0.
        if (size < tail.read) tail.read = 0;
        // All three kinds of sharing are allowed, so the game can go on writing, renaming or
        // deleting its log while it is read.
        HANDLE file = CreateFileA(tail.path.c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) continue;
        LARGE_INTEGER from;
        from.QuadPart = static_cast<LONGLONG>(tail.read);
        if (SetFilePointerEx(file, from, nullptr, FILE_BEGIN)) {
            char buffer[65536];
            DWORD n = 0;
            while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) {
                added.append(buffer, n);
                // The position moves by what was really read, so after a short or failed read the
                // next call goes on from there.
                tail.read += n;
            }
        }
        CloseHandle(file);
    }
    return added;
}

std::string DescribeLoads(const std::vector<ModuleLoad>& loads, const std::string& moduleFolder) {
    std::string text;
    for (const ModuleLoad& load : loads) {
        const std::string file = "vm\\" + load.module + ".qvm";
        if (load.from.empty())
            text += "The game loaded " + file + " again.\r\n";
        else if (IsBuilt(load, moduleFolder))
            text += "The game loaded " + file + " again from " + load.from + ", the module just built.\r\n";
        else
            text += "The game loaded " + file + " from " + (load.pak ? "the pak " : "") + load.from +
                    ", in place of the module just built (" + FullPath(moduleFolder, load.module + ".qvm") +
                    ").\r\n";
    }
    return text;
}

}  // namespace qvmbuild

/*
 * Gathers the names of playable maps from game folders and pk3 archives into one sorted list.
 * AvailableMaps picks the folders and MapsOfFolder collects from each, reading archives through
 * ZipEntryNames and the disk through FolderEntries. Both routes end in AddMap, which alone decides
 * what counts as a map name. A folder or archive that cannot be read adds nothing to the list, and
 * no error is shown.
 */
#include "play/Maps.h"

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>

#include "common/Names.h"
#include "framework/Strings.h"
#include "play/Launcher.h"

namespace play {

namespace {

// Builds the number from the highest byte down, so the bytes 50 4b 01 02 give 0x02014b50. The
// caller must make sure that `at + size` lies within `bytes`, and `size` may be at most 4.
uint32_t Little(const std::string& bytes, size_t at, int size) {
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// "maps/<name>.bsp" (either slash, any case) gives <name>, when a batch
// can carry it.
void AddMap(const std::string& entry, std::vector<std::string>& maps) {
    // The lowered copy serves the tests only; the name is cut from `entry`, so it keeps its letter
    // case.
    std::string lower = fw::MakeLower(entry);
    for (char& c : lower)
        if (c == '\\') c = '/';
    // 9 is "maps/" (5) plus ".bsp" (4): a bare "maps/.bsp" has no name and is refused.
    // "maps/q3dm1.bsp" has 14 characters, so 5 are taken from position 5: "q3dm1".
    if (lower.size() <= 9 || lower.compare(0, 5, "maps/") != 0 ||
        lower.compare(lower.size() - 4, 4, ".bsp") != 0)
        return;
    const std::string name = entry.substr(5, entry.size() - 9);
    if (names::IsMapName(name)) maps.push_back(name);
}

// Closes the file however the reading ends, an exception included.
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : m_handle(handle) {}
    ~FileHandle() {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    // A copy would close the same handle a second time.
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return m_handle; }

private:
    HANDLE m_handle;
};

}  // namespace

// The largest central directory a pk3 the game reads can have: at most
// 65535 entries (the count has two bytes, and no engine reads zip64), each
// of 46 bytes with a name the engine keeps whole (under 256 characters),
// and room for extra fields besides. A directory that claims more is a
// damaged file, and is not read into memory.
const uint32_t kMaxZipDirectory = 32u * 1024 * 1024;

// A missing folder and one without matches both give an empty list.
std::vector<std::string> FolderEntries(const std::string& folder, const std::string& pattern, bool folders) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        const bool folder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        // The attribute test is needed besides the pattern: Windows also matches short 8.3 names,
        // so "*.pk3" can find a ".pk3dir" folder.
        if (name != "." && name != ".." && folder == folders) names.push_back(name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

bool ZipEntryNames(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    const FileHandle handle(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    const HANDLE file = handle.get();
    if (file == INVALID_HANDLE_VALUE) return false;
    // Succeeds only when all `size` bytes arrive. A size of 0, as for an archive without entries,
    // succeeds without a ReadFile.
    auto read = [&](uint64_t offset, size_t size, std::string& bytes) {
        bytes.assign(size, '\0');
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(offset);
        DWORD got = 0;
        return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) &&
               (size == 0 || ReadFile(file, &bytes[0], static_cast<DWORD>(size), &got, nullptr)) &&
               got == size;
    };
    bool read_ok = false;
    LARGE_INTEGER length;
    std::string tail, directory;
    // The end record stands in the last 22 bytes, before a comment of up to
    // 64 KB: the last signature found from the end is it.
    if (GetFileSizeEx(file, &length) && length.QuadPart >= 22) {
        const uint64_t size = static_cast<uint64_t>(length.QuadPart);
        const size_t span = static_cast<size_t>(size < 22 + 65535 ? size : 22 + 65535);
        if (read(size - span, span, tail)) {
            // `at` is unsigned, so it is lowered inside the test: the loop runs from span - 22
            // down to 0, and a 22-byte file is tried at 0 alone. The whole 22-byte record
            // therefore fits in `tail` at every position.
            for (size_t at = span - 22 + 1; at-- > 0;) {
                if (Little(tail, at, 4) != 0x06054b50) continue;
                const uint32_t count = Little(tail, at + 10, 2), bytes = Little(tail, at + 12, 4),
                               offset = Little(tail, at + 16, 4);
                // The sum is made in 64 bits, since two 32-bit values could wrap round and pass.
                // The check must precede the read, which allocates `bytes` at once.
                if (bytes > kMaxZipDirectory || offset + static_cast<uint64_t>(bytes) > size ||
                    !read(offset, bytes, directory))
                    break;
                size_t entry = 0;
                uint32_t i = 0;
                for (; i < count && entry + 46 <= directory.size(); ++i) {
                    if (Little(directory, entry, 4) != 0x02014b50) break;
                    const size_t nameLength = Little(directory, entry + 28, 2);
                    if (entry + 46 + nameLength > directory.size()) break;
                    names.push_back(directory.substr(entry + 46, nameLength));
                    // The name, extra field and comment follow the 46 fixed bytes: with a
                    // 14-character name and neither of the others, the next entry is 60 bytes on.
                    entry +=
                        46 + nameLength + Little(directory, entry + 30, 2) + Little(directory, entry + 32, 2);
                }
                // A break in the loop leaves `i` below `count`, so a directory that ends early or
                // holds a bad entry fails as a whole.
                read_ok = i == count;
                break;
            }
        }
    }
    if (!read_ok) names.clear();
    return read_ok;
}

// Names may repeat here; AvailableMaps removes the duplicates.
std::vector<std::string> MapsOfFolder(const std::string& folder) {
    std::vector<std::string> maps, entries;
    for (const std::string& pk3 : FolderEntries(folder, "*.pk3", false))
        if (ZipEntryNames(folder + "\\" + pk3, entries))
            for (const std::string& entry : entries) AddMap(entry, maps);
    for (const std::string& pk3dir : FolderEntries(folder, "*.pk3dir", true))
        for (const std::string& bsp : FolderEntries(folder + "\\" + pk3dir + "\\maps", "*.bsp", false))
            AddMap("maps/" + bsp, maps);
    for (const std::string& bsp : FolderEntries(folder + "\\maps", "*.bsp", false))
        AddMap("maps/" + bsp, maps);
    return maps;
}

std::vector<std::string> AvailableMaps(const std::string& gameDir, const std::string& mod,
                                       const std::string& home) {
    std::vector<std::string> folders{gameDir + "\\baseq3"};
    // A mod that is baseq3 itself, in any letter case, is not searched twice.
    if (!mod.empty() && fw::MakeLower(mod) != "baseq3") folders.push_back(gameDir + "\\" + mod);
    if (!home.empty()) {
        folders.push_back(home + "\\baseq3");
        if (!mod.empty() && fw::MakeLower(mod) != "baseq3") folders.push_back(home + "\\" + mod);
    }
    std::vector<std::string> maps;
    for (const std::string& folder : folders) {
        const std::vector<std::string> found = MapsOfFolder(folder);
        maps.insert(maps.end(), found.begin(), found.end());
    }
    // The game finds a map whatever the case of its name.
    std::stable_sort(maps.begin(), maps.end(), [](const std::string& a, const std::string& b) {
        return fw::MakeLower(a) < fw::MakeLower(b);
    });
    // std::unique drops only neighbours, so it needs the sort above, which ignores case too. That
    // sort is stable, so the spelling from the earliest folder stays: "Q3DM1" from the game's
    // baseq3 wins over "q3dm1" from `home`.
    maps.erase(std::unique(maps.begin(), maps.end(),
                           [](const std::string& a, const std::string& b) { return fw::EqualNoCase(a, b); }),
               maps.end());
    return maps;
}

// The folder itself is not checked for; if it does not exist, the search finds no maps there.
std::string Ioquake3Home() {
    char appData[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData))) return "";
    return std::string(appData) + "\\Quake3";
}

}  // namespace play

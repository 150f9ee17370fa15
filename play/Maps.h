// The maps that the game program would find for a mod, for Play Settings to
// offer: maps/*.bsp in the pk3s, the folders read as pk3s (.pk3dir) and the
// plain maps folders of the base game and of the mod, and of ioquake3's home
// folders for them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace play {

// The entry names of a zip (a pk3), read from its central directory as the
// game reads it; false when the file cannot be read or is no zip, or when
// its directory claims more than the file holds or than kMaxZipDirectory
// bytes (a damaged file).
extern const uint32_t kMaxZipDirectory;
bool ZipEntryNames(const std::string& path, std::vector<std::string>& names);

// The maps of one game folder (baseq3, or a mod's): their names without
// "maps/" and ".bsp", only those a batch line and the game's command line
// can carry.
std::vector<std::string> MapsOfFolder(const std::string& folder);

// The maps that the game in `gameDir` would find with the mod `mod`, and
// that ioquake3 would find in its home folder `home` (%APPDATA%\Quake3; ""
// for none), sorted, each name once whatever its letter case.
std::vector<std::string> AvailableMaps(const std::string& gameDir, const std::string& mod,
                                       const std::string& home);

// The names of a folder's entries that match `pattern`: files, or folders
// when `folders`.
std::vector<std::string> FolderEntries(const std::string& folder, const std::string& pattern, bool folders);

// ioquake3's home folder, %APPDATA%\Quake3; "" when unknown.
std::string Ioquake3Home();

}  // namespace play

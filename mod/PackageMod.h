// What goes into a mod's release pk3.
#pragma once

#include <string>
#include <vector>

#include "mod/Zip.h"

// The modules every release holds, as the game loads them from a pk3.
extern const char* const kReleaseModules[3];

// The entries of the pk3 of the mod whose folder in the game is `modDir`:
// the modules from its vm folder (whether or not they exist yet), and the
// files of the folder that the game reads. Left out, since a project often
// lies in that very folder: what builds (sources, assembly, lists, batches,
// templates, backups, programs, the published source's project files), the
// vm folders of `subprojects`, .vscode,
// `releaseFolder`, the rest of vm, pk3s and .pk3dir folders, the game's own
// configuration files, logs, screenshots and demos. Unsorted.
std::vector<ZipSource> ReleaseEntries(const std::string& modDir, const std::string& releaseFolder,
                                      const std::vector<std::string>& subprojects);

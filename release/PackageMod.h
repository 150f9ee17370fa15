// What goes into a mod's release pk3.
#pragma once

#include <string>
#include <vector>

#include "release/Zip.h"

// The modules every release holds, as the game loads them from a pk3.
extern const char* const kReleaseModules[3];

// The entries of the pk3 of the mod `mod` whose folder in the game is
// `modDir`: the modules from its vm folder (whether or not they exist yet),
// and the files of the folder that the game reads. Left out, since a
// project often lies in that very folder and authors keep it under version
// control: names that begin with a dot (.git, .svn, .vscode, .gitignore);
// what builds (assembly, lists, batches, templates, programs, the published
// source's project files; C files, headers and .dat files except under
// botfiles and fonts, where the game reads them); backups and part files of
// any number; the systems' own Thumbs.db and desktop.ini; the vm folders of
// `subprojects`, `releaseFolder`, the rest of vm, pk3s and .pk3dir folders;
// what the game writes for its player (its configuration, q3key, q3history,
// logs, screenshots, demos); and earlier releases wherever they lie
// (zz-<mod>-*.pk3, <mod>-*.zip, <mod>-*.txt and the description.txt beside
// them). A name that the ANSI functions could not spell comes back with a
// "?", which the zip's checks refuse. Unsorted.
std::vector<ZipSource> ReleaseEntries(const std::string& modDir, const std::string& mod,
                                      const std::string& releaseFolder,
                                      const std::vector<std::string>& subprojects);

// The listing kept beside a release, the record of what was shipped: one
// line for the pk3, then one per entry with its CRC, size and name.
std::string ReleaseListing(const std::string& pk3Name, const std::vector<ZipEntryWritten>& written);

// A size as a person reads it: "512 bytes", "12.3 KB", "4.5 MB".
std::string SizeText(unsigned long long bytes);

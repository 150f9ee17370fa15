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
// any number, and editors' (*~, .swp, .tmp); the systems' own Thumbs.db and
// desktop.ini; native libraries and their debug information (.dll, .so,
// .dylib, .pdb: no engine loads one from a pk3); the vm folders of
// `subprojects`, `releaseFolder`, the rest of vm, pk3s and .pk3dir folders;
// what the game writes for its player and its server (q3config.cfg,
// q3config_server.cfg, q3key, q3history, qconsole.log and other logs,
// screenshots, demos); and earlier releases wherever they lie
// (zz-<mod>-*.pk3, <mod>-*.zip, <mod>-*.txt and the description.txt beside
// them). A name that the ANSI functions could not spell comes back with a
// "?", which the zip's checks refuse. Unsorted. Links (junctions, symbolic
// links) are neither followed nor packed: `linksLeftOut`, when given, gets
// their paths below `modDir`, sorted, a folder's ending with "\".
std::vector<ZipSource> ReleaseEntries(const std::string& modDir, const std::string& mod,
                                      const std::string& releaseFolder,
                                      const std::vector<std::string>& subprojects,
                                      std::vector<std::string>* linksLeftOut = nullptr);

// The listing kept beside a release, the record of what was shipped: one
// line for the pk3, then one per entry with its CRC, size and name, then the
// links left out.
std::string ReleaseListing(const std::string& pk3Name, const std::vector<ZipEntryWritten>& written,
                           const std::vector<std::string>& linksLeftOut = {});

// A size as a person reads it: "512 bytes", "12.3 KB", "4.5 MB".
std::string SizeText(unsigned long long bytes);

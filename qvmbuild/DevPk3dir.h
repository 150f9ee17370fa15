// Quake3e reads every pk3 and .pk3dir before any plain folder, so the base
// game's modules would run there in place of a mod's loose ones: its
// launcher puts the mod's modules into <game>\<mod>\zz-<mod>-dev.pk3dir\vm,
// which comes first. A build keeps that folder up to date too, so that a map
// loaded again in a running game loads the modules just built.
#pragma once

#include <string>
#include <vector>

namespace qvmbuild {

// For each module folder <game>\<mod>\vm among `moduleFolders` whose mod has
// a zz-<mod>-dev.pk3dir, makes its vm hold exactly the qagame.qvm, cgame.qvm
// and ui.qvm of the module folder: each copy written whole under another
// name and moved into place, one missing in the module folder removed there.
// Run under the build's hold of the module folders. False, with the reason
// in `why` (a sentence), at the first file that cannot be written or
// removed.
bool KeepDevPk3dirs(const std::vector<std::string>& moduleFolders, std::string& why);

// The dev pk3dir of the mod whose modules go to `moduleFolder`, whether it
// exists or not; "" when the folder is not a mod's vm folder.
std::string DevPk3dirOf(const std::string& moduleFolder);

}  // namespace qvmbuild

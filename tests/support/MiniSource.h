// The published game source in miniature, for the build tests: every file
// that the build templates' lists name, each including the headers its
// module would, so that the stand-in toolchain has real paths to follow.
#pragma once

#include <string>
#include <vector>

namespace tarnwick_test {

// A module's objects in q3asm order, as the published source has them.
struct Module {
    std::string name;
    std::vector<std::string> objects;
};
extern const std::vector<Module> kModules;

// The directory that a compiled object's source comes from: the module's
// own, q3_ui for the menus, game for the shared files.
std::string SourceDirectoryOf(const std::string& module, const std::string& object);

// Writes the miniature source into `source` (its game, cgame, ui and q3_ui
// directories must exist), with the two version headers given, and
// menudef.h into a ui folder beside `source`, as the published source keeps
// it. ui holds Team Arena's menu module, which a mod's build must not
// compile, q3_ui the base game's.
void WriteMiniSource(const std::string& source, const std::string& gLocal, const std::string& bgPublic);

}  // namespace tarnwick_test

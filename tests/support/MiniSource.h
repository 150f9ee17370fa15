// The published game source in miniature, for the build tests: every file
// that the build templates' lists name, each including the headers its
// module would, so that the stand-in toolchain has real paths to follow.
#pragma once

#include <string>
#include <utility>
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

// What the stand-in q3asm wrote into a module, lower case and without its
// header and the digests of the objects' contents: each object and the first line of its
// .asm, which for a compiled object names its source.
std::string ModuleListing(const std::string& qvm);

// ModuleListing of the module that the stand-in toolchain makes of `module`
// in `project`, with the added objects after the listed ones (each with
// its source, relative to the project).
std::string ExpectedListing(const std::string& project, const Module& module,
                            const std::vector<std::pair<std::string, std::string>>& added);

// Writes the miniature source into `source` (its game, cgame, ui and q3_ui
// directories must exist), with the two version headers given, and
// menudef.h into a ui folder beside `source`, as the published source keeps
// it. ui holds Team Arena's menu module, which a mod's build must not
// compile, q3_ui the base game's.
void WriteMiniSource(const std::string& source, const std::string& gLocal, const std::string& bgPublic);

// The build files that the published source carries (WriteMiniSource writes
// them too), relative to the source, in their published form: each
// subproject's batch and q3asm list, with its output in \quake3\... on the
// source's drive, Team Arena's menus in ui, and the one-line compile.bat of
// ui and q3_ui. A build of the source must never run, change or delete them.
extern const std::vector<std::string> kPublishedBuildFiles;
void WritePublishedBuildFiles(const std::string& source);

}  // namespace tarnwick_test

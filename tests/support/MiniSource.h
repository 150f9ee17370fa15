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

// The directory that a compiled object's source comes from.
std::string SourceDirectoryOf(const std::string& module, const std::string& object);

// Writes the miniature source into `source` (its game, cgame and ui
// directories must exist), with the two version headers given.
void WriteMiniSource(const std::string& source, const std::string& gLocal, const std::string& bgPublic);

}  // namespace tarnwick_test

// The include follower: from the C files a project's modules compile, every
// file those compiles read through #include "...", found where either build
// of lcc finds it. New Mod copies what it finds; setup names what the source
// cannot give. Conditionals are not evaluated: a file included under a
// define that is never set is followed too, which at worst copies a header
// more.
#pragma once

#include <string>
#include <vector>

namespace gamecode {

// One compile of a module: the subproject whose batch compiles it ("ui",
// "cgame" or "game"), and the C file as its compile line names it, relative
// to <project>\<sub>\vm, where the compile runs ("../g_main.c",
// "../../qcommon/q_math.c").
struct CompiledFile {
    std::string sub;
    std::string file;
};

// An #include "..." that no place where either build looks gives.
struct MissingInclude {
    std::string name;      // as the #include line spells it
    std::string includer;  // the full path of the file that holds the line
};

struct IncludeClosure {
    // The full path of every compiled file and of every file they include,
    // each once, in the order found (compiled files in the order given).
    std::vector<std::string> files;
    // Each include that no compile could find, once per name and includer.
    std::vector<MissingInclude> missing;
    // The full path of each compiled file that does not exist.
    std::vector<std::string> absentSources;
};

// `path` as the follower spells the paths it gives: "/" read as "\", "."
// and ".." resolved, empty parts and a trailing "\" dropped.
std::string NormalPath(const std::string& path);

// The -I folders that compile.bat gives the compiles of `sub`, in its
// order: ..\..\cgame ..\..\game, ..\..\ui (..\..\q3_ui for the ui
// subproject, which builds the base game's menus), ".", "vm"; then `extra`
// (the source's own, as gamecode.dat's includes line names them without
// their -I: "..\..\qcommon").
std::vector<std::string> IncludeFolders(const std::string& sub, const std::vector<std::string>& extra);
// The folders of the -I options in `options` ("-I..\\..\\qcommon"), as
// gamecode.dat's includes= gives them; other words are passed over.
std::vector<std::string> FoldersOfIncludeOptions(const std::string& options);

// The files the project's templates <project>\<sub>.dat compile, for sub in
// ui, cgame, game: each `call ..\compile <file>` line. A template that
// cannot be read adds none (what writes the build from it names it).
std::vector<CompiledFile> TemplateCompiles(const std::string& project);

// Follows the includes of each compiled file of the project in
// `project` (its full path), each file read once. A quoted include is
// looked for where either real build of lcc could find it: in the compiled
// file's directory; in each -I folder of IncludeFolders(sub, extra), read
// from <project>\<sub>\vm (the original build) and from the compiled file's
// directory (the engine project's build); and in the directory of each file
// included so far and the compiled file's directory joined with the
// directory part of each name included (the engine project's build). Every
// name is looked for in every such place of its compile: a superset of
// what either build reads. <...> includes are the compiler's own and are
// not followed.
IncludeClosure FollowIncludes(const std::string& project, const std::vector<CompiledFile>& compiled,
                              const std::vector<std::string>& extraIncludeFolders);

}  // namespace gamecode

// The game code a project is built from. Authors start from id's 1.32
// release or from code kept since (ioquake3's, OpenArena's, baseq3a's); each
// describes its own build in a file of its own, beside or inside its code
// folder. This reads that description: which files each module compiles, in
// which order, with which defines, and which toolchain the code ships.
#pragma once

#include <string>
#include <vector>

namespace gamecode {

enum class Kind { Id, IoQuake3, OpenArena, Baseq3a };

// The subprojects every kind builds, one a module, in the order the build
// runs them: "ui", "cgame", "game".
extern const char* const kSubprojects[3];

struct Module {
    // The subproject that builds it: "ui", "cgame" or "game".
    std::string sub;
    // The files it links, relative to the code folder with backslashes, in
    // the description's order: C files and the system-call stub (.asm).
    std::vector<std::string> files;
    // How every file of it compiles: "-DQ3_VM -DCGAME".
    std::string defines;
};

struct GameCode {
    Kind kind = Kind::Id;
    // For messages: "id's 1.32 game code".
    std::string name;
    // The file the module lists were read from.
    std::string description;
    // ui, cgame, game.
    std::vector<Module> modules;
    // -I folders the code needs beyond the module folders ("-I..\..\qcommon").
    std::string includes;
    // Macros that id's original lcc predefines and the code must not see.
    std::string undefine;
    // The toolchain folder the code ships (full path), "" when none; and
    // the options its q3asm links with.
    std::string tools, link;

    const Module* Find(const std::string& sub) const;
};

// Reads the game code in `source` (its code folder). On false, `problem` is
// a message naming what is missing.
bool ReadGameCode(const std::string& source, GameCode& code, std::string& problem);

// The folder whose C files are a subproject's own: q3_ui for the base game's
// menus, which the ui subproject builds.
std::string HomeOf(const std::string& sub);

// What setup writes into the source: the batch template <sub>.dat, the
// assembly list build<sub>.dat, and gamecode.dat, which tells compile.bat
// how this code compiles (in the ANSI code page; setup converts it).
std::string BatchTemplate(const Module& module);
std::string AssemblyList(const Module& module);
std::string GameCodeRecord(const GameCode& code);

// Parts of a path with backslashes: the folder before the last one ("" for
// a bare name), the name after it, a name without its extension.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
std::string WithoutExtension(const std::string& name);

// The C files of every module, relative to the code folder, each once.
std::vector<std::string> CompiledFiles(const GameCode& code);

}  // namespace gamecode

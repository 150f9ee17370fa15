// The game code authors start from today, in miniature: ioquake3's (its
// CMake lists, or the Makefile it had before), OpenArena's and baseq3a's,
// each laid out as the real one is, with its build description beside the
// code folder, the folders its modules share, and the engine's own code
// beside them, which no module includes. id's is MiniSource's.
#pragma once

#include <string>
#include <vector>

namespace tarnwick_test {

enum class CodeKind { IoQuake3, IoQuake3Makefile, OpenArena, Baseq3a };

struct CodeModule {
    std::string sub;                 // ui, cgame, game
    std::vector<std::string> files;  // relative to the code folder, in the description's order
};

// The modules as the kind's own description lists them.
std::vector<CodeModule> CodeModules(CodeKind kind);

// The files beyond the module folders that the modules compile or include
// (relative to the code folder), and some of the engine's, which they do not.
std::vector<std::string> SharedFiles(CodeKind kind);
std::vector<std::string> EngineFiles(CodeKind kind);

// Writes the kind's tree into `root` (which must exist): the code folder
// `root`\code, the description beside it, and menudef.h in `root`\ui where
// the kind's bots include it from. Returns the code folder.
std::string WriteGameCode(CodeKind kind, const std::string& root);

// The line that marks, in the fixture's q_platform.h, the Windows branch
// that id's original lcc takes unless told -U_WIN32.
extern const char kWindowsBranchMarker[];

}  // namespace tarnwick_test

// The project read: from qvmbuild's command line, each module's batch and
// q3asm list (or, for the game source, its templates), what to build: the
// compiles, the objects each link takes, and where the tools are.
#pragma once

#include <string>
#include <vector>

#include "qvmbuild/Batch.h"
#include "qvmbuild/Options.h"
#include "qvmbuild/Record.h"

namespace qvmbuild {

class Report;

struct Module {
    ModuleArguments given;
    std::string subDir, vmDir, path;  // the module's full path
    std::string copy;                 // the qagame copy, for the game module; "" else
    std::string batchName, listName;  // as messages name them
    Batch batch;
    bool ownLines = false;  // run as it stands
    std::string batchText;  // of a batch run as it stands
    int ownLine = 0;
    std::vector<ListEntry> objects;        // of its list, as named there
    std::string compiler;                  // the rule's program, found
    std::vector<std::string> linkOptions;  // q3asm's, besides -f
    std::vector<std::string> arguments, includeDirs;
    std::string tools;  // the compiler and every part it may run, for the record
    BuildRecord record;
    bool unsaved = false;  // the record holds what is not written yet
    unsigned long long savedAt = 0;
    int compiled = 0;
    // What this build did to the module folder: linked the module, or
    // removed it (and its copy) after a failure.
    bool linked = false, removed = false, built = false;

    // The module folder, <game>\<mod>\vm for a mod.
    std::string Folder() const { return DirectoryOf(path); }
    // Writes the record at most once a second while compiles run, and
    // whenever `now`.
    void SaveRecord(bool now);
};

struct Project {
    std::string dir;
    std::vector<Module> modules;
};

// What a build did to one module folder, <game>\<mod>\vm: whether it
// linked a module there or removed one.
struct FolderOutcome {
    std::string folder, game, mod;
    bool linked = false, removed = false;
};
// One for each module folder, however the modules spell it.
std::vector<FolderOutcome> Outcomes(const Project& project);

// Reads every module of the command line. What cannot be read or run is
// the report's failure; false only for a command line that does not name
// the game module it copies (`why` says so).
bool ReadProject(const Options& options, Project& project, Report& report, std::string& why);

// A program as cmd finds it from `directory`: there first (unless ""), then
// along PATH, with ".exe" when the name has no extension. "" when nowhere.
std::string FindProgram(const std::string& name, const std::string& directory);

// q3asm as compile.bat finds it, which puts the toolchain it chose first on
// PATH: along PATH, else in bin_nt beside the project. Never in the project
// folder itself: the batches run q3asm from a module's vm folder, and a
// program a mod brings along is not the toolchain. "" when nowhere.
std::string FindAssembler(const std::string& projectDir);

// What a tool is for the record: where it was found, its size and time.
std::string ToolSignature(const std::string& name, const std::string& path);

// A list of folders as lcc's driver splits it: at ";" when it holds one,
// else at ":", never at blanks; each folder once, empty ones left out.
std::vector<std::string> FolderList(const std::string& value);

}  // namespace qvmbuild

// The plan: what is out of date. An object is made again unless its
// compile line, its tools and the content of every file it read (or would
// have read first) are those it was made from, and it is itself still the
// object written then; a module is linked again unless its objects, its
// list and q3asm are those it was linked from and it is itself still the
// one written.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qvmbuild/Project.h"
#include "qvmbuild/Runner.h"
#include "qvmbuild/Scanner.h"

namespace qvmbuild {

class Report;

struct Job {
    Module* module = nullptr;
    const CompileLine* line = nullptr;
    std::string object;  // full path of its .asm
    std::string part;    // what lcc writes, moved to `object` when whole
    ObjectEntry entry;
    // Set before the pool starts it: a native compile, whose output is the
    // compiler's own and whose failure may need a word of its own.
    bool native = false;
    std::string arch;
    Run run;
};

// The compiles to run, in the batches' order, each with its inputs read as
// they are before it starts. Before that, per module: objects that the
// build once made and no compile line makes any more are forgotten and
// removed, and an object of the list in the module's vm that no compile
// line makes is refused (a clean build could not open it).
std::vector<std::unique_ptr<Job>> PlanCompiles(Project& project, Files& files, Report& report);

// Forgets and removes the objects of the module's record that are not
// among `made`: an object that no line makes any more was made by a line
// since renamed or removed, and would be linked as if it were current.
void ForgetUnmade(Module& module, const std::set<std::string>& made);

// The objects the module's batch makes, by full path, lower case: those of
// its compile lines, or, for a batch run as it stands, of every C file its
// lines name.
std::set<std::string> MadeObjects(const Module& module);

// False, and the report's failure, when an object of the module's list in
// its vm is not among `made`: a clean build could not open it.
bool ListMadeByLines(const Module& module, const std::set<std::string>& made, Report& report);

// The link as run, for the record: a digest of the module's path, its
// objects and q3asm's options.
std::string LinkText(const Module& module);

// The full paths of the module's objects, as q3asm opens them from its vm.
std::vector<std::string> ObjectPaths(const Module& module);

bool ModuleUpToDate(Module& module, Files& files, const std::string& linker);

}  // namespace qvmbuild

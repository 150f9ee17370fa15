// qvmbuild: builds the modules of a Quake III Arena project the way their
// subproject batches do, compiling only what changed and several files at
// a time. compile.bat runs it once per build, from the project directory:
//
//   qvmbuild [-j N] [-c <copy>] [-r <report file>] [-l <log file>]
//            [-a "<q3asm options>"] [-t] [-R] [-n x86_64|x86 -k gcc|cl [-p]]
//            <sub> "<module path>" "<compile rule>" [...]
//
// A build that links asks a running game of the mod to load its map again,
// unless -R says not to (a release build).
// With -n it builds the modules as libraries of the machine instead (see
// Native.h): -n the game program's word size, -k the compiler, -p the
// library names without the word size (<module>.dll).
// For each module it reads <sub>\<sub>.bat (with -t, the project's template
// <sub>.dat): each "call ..\compile <file>" line is a compile, which it runs
// as "<compile rule> <file>" in <sub>\vm, where the batch would; the
// objects of <sub>\<sub>.q3asm (with -t, build<sub>.dat) are linked into
// the module. A batch with a line of its own is run as it stands. With -l
// everything it prints, and what a batch run as it stands prints, is added
// to that file as well; -a gives q3asm options of the toolchain's own.
//
// The parts, one idea each: Project (what to build), Record (what each
// object and module was made from), Scanner (the files as they are, and
// what a compile includes), Plan (what is out of date), JobPool (the
// compiles, several at a time, over Runner), Hold (one build a module
// folder), Link (q3asm and the qagame copy), AsItStands (a batch of the
// person's own), Report (the failure and the summary). This file wires
// them.
//
// Exit codes: 0 every module is built or up to date; 1 the build failed;
// 2 a bad command line or QVMBUILD_JOBS.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <string>
#include <vector>

#include "qvmbuild/AsItStands.h"
#include "qvmbuild/DevPk3dir.h"
#include "qvmbuild/Hold.h"
#include "qvmbuild/JobPool.h"
#include "qvmbuild/Link.h"
#include "qvmbuild/Native.h"
#include "qvmbuild/Options.h"
#include "qvmbuild/Plan.h"
#include "qvmbuild/Project.h"
#include "qvmbuild/Reload.h"
#include "qvmbuild/Report.h"

using namespace qvmbuild;

namespace {

const int kBuilt = 0, kFailed = 1, kBadCommandLine = 2;

std::string CurrentDirectory() {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
    return n > 0 && n < MAX_PATH ? FullPath(buffer, "") : std::string(".");
}

// A failed build leaves no module, and no copy, from before it: none can
// be told from a new one. Only under the hold: another build may be
// writing them.
void RemoveModules(Project& project) {
    for (Module& module : project.modules) {
        if (module.built) continue;
        Remove(module.path);
        if (!module.copy.empty()) Remove(module.copy);
        module.removed = true;
    }
}

int Build(const Options& options, int jobs) {
    Project project;
    project.dir = CurrentDirectory();
    Report report;
    std::string why;
    if (!ReadProject(options, project, report, why)) {
        PrintError("qvmbuild: " + why + "\r\n" + kUsage);
        return kBadCommandLine;
    }
    const std::string reportFile =
        options.report.empty() ? std::string() : FullPath(project.dir, options.report);
    report.Clear(reportFile);

    std::vector<std::string> folders;
    for (const Module& module : project.modules) folders.push_back(module.Folder());
    FolderHold hold(project.dir);
    if (!hold.Take(folders, why)) {
        // Nothing is changed: the folder may be another build's.
        report.Failed("qvmbuild", why);
        report.Write(reportFile);
        return kFailed;
    }
    if (!options.native.empty()) return BuildNative(options, project, report, reportFile, jobs, hold);

    const uint64_t start = Now();
    for (Module& module : project.modules) {
        if (report.failing()) break;
        if (module.ownLines) continue;
        if (!StateOf(module.vmDir).exists && !CreateDirectoryA(module.vmDir.c_str(), nullptr))
            report.Failed(module.given.sub,
                          module.vmDir + " could not be made: " + SystemReason(GetLastError()) + ".");
        RemoveMatching(module.vmDir, std::string("*.") + kPart);
        RemoveMatching(module.Folder(), std::string("*-") + kPart + ".*");
        module.record.Load(module.vmDir);
    }
    Files files;
    std::vector<std::unique_ptr<Job>> toRun;
    if (!report.failing()) toRun = PlanCompiles(project, files, report);
    if (!report.failing()) RunJobs(toRun, jobs, files, report);
    for (Module& module : project.modules)
        if (!module.ownLines) module.SaveRecord(true);

    // After the first failure nothing more is made: what would be linked
    // could not be told from a module of before.
    Linker linker(project.dir);
    for (Module& module : project.modules) {
        if (report.failing()) break;
        if (module.ownLines)
            RunAsItStands(module, report);
        else
            linker.Link(module, files, report);
    }
    if (report.failing()) RemoveModules(project);
    // The next build trusts size and time for what this one wrote.
    const int refreshed = files.refreshed();
    for (Module& module : project.modules) {
        if (module.ownLines) continue;
        if (Settle(module.record, files, start) || refreshed > 0) module.unsaved = true;
        module.SaveRecord(true);
    }
    // Still under the hold: Quake3e's dev pk3dir takes what the build
    // linked or removed, as the launcher does at the game's start.
    const std::vector<FolderOutcome> outcomes = Outcomes(project);
    // After a build that ends well every one is made to hold the modules,
    // as cheaply as a look when it holds them already: one made since the
    // last link is filled too.
    std::vector<std::string> changed, linked;
    for (const FolderOutcome& outcome : outcomes) {
        if (!report.failing() || outcome.removed) changed.push_back(outcome.folder);
        if (outcome.linked) linked.push_back(outcome.folder);
    }
    if (!changed.empty() && !KeepDevPk3dirs(changed, why)) {
        if (report.failing())
            Print(why + "\r\n");
        else
            report.Failed("qvmbuild", why);
    }
    if (report.failing()) {
        report.Write(reportFile);
        return kFailed;
    }
    for (const Module& module : project.modules) Report::Summary(module);
    hold.Release();
    // Never after a failed build: it removed the modules, and a reload would
    // start the base game's.
    if (!options.templates && !options.noReload && !linked.empty()) ReloadRunningGames(linked);
    return kBuilt;
}

}  // namespace

int main(int argc, char** argv) {
    // The jobs' output goes out as it came in, CR LF and all.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);

    Options options;
    std::string error;
    int jobs = 0;
    if (!ParseOptions(argc, argv, options, error) || !JobCount(options, jobs, error)) {
        PrintError("qvmbuild: " + error + "\r\n" + kUsage);
        return kBadCommandLine;
    }
    DWORD logError = 0;
    if (!options.log.empty() && !KeepLog(options.log, logError))
        Print("The output of this build is not kept in " + options.log + ": " + SystemReason(logError) +
              ".\r\n");
    return Build(options, jobs);
}

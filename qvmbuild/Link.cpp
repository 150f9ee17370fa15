/*
 * Brings one module at a time up to date: it runs q3asm when the record no longer fits, puts the
 * module and its maps in place, and then sees to the copy. Link drives this, with Assemble before
 * KeepCopy, since the copy is made from the finished module and checked against its digest. The
 * path of q3asm and whether it takes -vq3 are found once and kept in the Linker for the modules
 * that follow. Signature is what fills in that path, so it has to run before the path is used.
 */
#include "qvmbuild/Link.h"

#include "qvmbuild/Assembler.h"
#include "qvmbuild/Diagnostics.h"
#include "qvmbuild/Plan.h"
#include "qvmbuild/Report.h"
#include "qvmbuild/Runner.h"

namespace qvmbuild {

namespace {

// The path without its extension: q3asm names its map so.
std::string Stem(const std::string& path) {
    // A dot counts only after the last slash: "a.b\game" has no extension and comes back whole.
    const size_t slash = path.find_last_of("\\/");
    const size_t dot = path.rfind('.');
    return dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot)
                                                                                   : path;
}

}  // namespace

// The extension stays last, so "vm\cgame.qvm" keeps its .qvm and Stem of the result gives the name
// q3asm uses for the map.
std::string PartOf(const std::string& path) {
    const std::string stem = Stem(path);
    return stem + "-" + kPart + path.substr(stem.size());
}

// m_found is set even when the search finds nothing, so a missing q3asm is not searched for again.
std::string Linker::Signature() {
    if (!m_found) m_q3asm = FindAssembler(m_projectDir);
    m_found = true;
    return ToolSignature("q3asm", m_q3asm);
}

// -1 means not asked yet. The answer got in the first directory serves for later ones, and a
// reason is printed that one time.
bool Linker::TakesVq3(const std::string& directory) {
    if (m_takesVq3 < 0) {
        std::string why;
        m_takesVq3 = qvmbuild::TakesVq3(m_q3asm, directory, why) ? 1 : 0;
        if (!why.empty()) Print(why + "\r\n");
    }
    return m_takesVq3 == 1;
}

// The copy is checked even when no link was needed, as it may be missing or changed by itself. A
// failure in either step returns before built is set.
void Linker::Link(Module& module, Files& files, Report& report) {
    if (!ModuleUpToDate(module, files, Signature())) {
        if (!Assemble(module, files, report)) return;
        module.linked = true;
    }
    if (!module.copy.empty() && !KeepCopy(module, files, report)) return;
    module.built = true;
}

bool Linker::Assemble(Module& module, Files& files, Report& report) {
    const std::string& sub = module.given.sub;
    BuildRecord& record = module.record;
    // Cleared first, so that a link that fails at any step below leaves no module claimed in this
    // record.
    record.hasModule = false;
    // Observed before q3asm reads them: an object changed during the link then differs from the
    // recorded facts instead of passing as linked.
    std::vector<Fact> objects;
    for (const std::string& path : ObjectPaths(module)) objects.push_back(files.Observe(path));

    const std::string part = PartOf(module.path);
    const std::string partMap = Stem(part) + ".map";
    // q3asm adds ".q3asm" to a list named without a dot.
    const std::string listName = "qvmbuild-link-" + sub;
    const std::string list = FullPath(module.vmDir, listName + ".q3asm");
    std::string text = "-o \"" + part + "\"\r\n";
    for (const ListEntry& entry : module.objects) text += entry.object + "\r\n";
    DWORD error = 0;
    if (!WriteWhole(list, text, error)) {
        report.Failed(sub, list + " could not be written: " + SystemReason(error) + ".");
        return false;
    }
    // Called for its effect, not its result: it makes sure m_q3asm has been looked for.
    Signature();
    if (m_q3asm.empty()) {
        Remove(list);
        report.Failed(sub, "q3asm was not found.");
        return false;
    }
    Runner runner;
    Run run;
    run.program = m_q3asm;
    // With the option that makes the engine project's q3asm write the
    // header the original game loads.
    // The toolchain's own options follow, once each.
    bool vq3 = false, mapAsked = false;
    std::string options;
    for (const std::string& option : module.linkOptions) {
        vq3 = vq3 || option == "-vq3";
        mapAsked = mapAsked || option == "-m";
        options += " " + option;
    }
    // Only the engine project's q3asm takes -vq3, and it writes the map of
    // the module's symbols, which the engines read with developer 1, only
    // when given -m; the original one writes it always.
    const bool engine = vq3 || TakesVq3(module.vmDir);
    // With no options given, an engine q3asm gets " -vq3 -m" and the original one nothing. If "
    // -m" was given, the engine's still becomes " -vq3 -m", without a second -m.
    if (!vq3 && engine) options = " -vq3" + options;
    if (engine && !mapAsked) options += " -m";
    run.command = "\"" + m_q3asm + "\"" + options + " -f " + listName;
    run.directory = module.vmDir;
    std::string why;
    if (!runner.Start(run, why)) {
        Remove(list);
        Print(why + "\r\n");
        report.Failed(sub, "q3asm could not be started.");
        return false;
    }
    runner.WaitOne();
    Remove(list);
    std::string output = run.output;
    if (!output.empty() && output.back() != '\n') output += "\r\n";
    Print(output + LinkDiagnostics(output, module.vmDir));
    // An exit code of 0 without an output file is a failure too. The module already in place has
    // not been touched so far.
    if (run.exitCode != 0 || !StateOf(part).exists) {
        Remove(part);
        Remove(partMap);
        report.Failed(sub, run.exitCode != 0 ? "the link failed (q3asm ended with exit code " +
                                                   std::to_string(run.exitCode) + ")."
                                             : "q3asm did not write " + module.path + ".");
        return false;
    }
    // The module goes first. A map that cannot be placed after it is dropped without failing the
    // link.
    if (!MoveIntoPlace(part, module.path, error)) {
        Remove(part);
        Remove(partMap);
        report.Failed(sub, module.path + " could not be written: " + SystemReason(error) + ".");
        return false;
    }
    // The original q3asm's map, under the module's own name; the map of an
    // earlier link is not this module's.
    const std::string map = Stem(module.path) + ".map";
    // The engines read vm\<module>.map by the name they load the module by:
    // the game module's copy, qagame, has one too.
    const std::string copyMap = module.copy.empty() ? std::string() : Stem(module.copy) + ".map";
    // The copy's map is made before the move, which takes partMap away. When both names are the
    // same, the move alone is enough.
    if (StateOf(partMap).exists) {
        if (!copyMap.empty() && Lower(copyMap) != Lower(map)) {
            const std::string copyPart = PartOf(copyMap);
            if (!CopyFileA(partMap.c_str(), copyPart.c_str(), FALSE) ||
                !MoveIntoPlace(copyPart, copyMap, error))
                Remove(copyPart);
        }
        if (!MoveIntoPlace(partMap, map, error)) Remove(partMap);
    } else {
        Remove(map);
        if (!copyMap.empty() && Lower(copyMap) != Lower(map)) Remove(copyMap);
    }
    // The path now holds a new file, so what was known of the old one is dropped before it is
    // observed for the record.
    files.Forget(module.path);
    record.hasModule = true;
    record.module.link = LinkText(module);
    record.module.tools = Signature();
    record.module.objects = objects;
    record.module.module = files.Observe(module.path);
    // Makes KeepCopy's first test fail, so a fresh link is followed by a fresh copy where one is
    // wanted.
    record.module.hasCopy = false;
    module.unsaved = true;
    module.SaveRecord(true);
    return true;
}

bool Linker::KeepCopy(Module& module, Files& files, Report& report) {
    BuildRecord& record = module.record;
    // The copy is left alone only if it was recorded under this path, is unchanged since, and has
    // the digest of the present module.
    if (record.module.hasCopy && Lower(record.module.copy.path) == Lower(module.copy) &&
        files.Same(record.module.copy) && record.module.copy.digest == record.module.module.digest)
        return true;
    const std::string part = PartOf(module.copy);
    DWORD error = 0;
    if (!CopyFileA(module.path.c_str(), part.c_str(), FALSE) || !MoveIntoPlace(part, module.copy, error)) {
        // Still 0 when CopyFileA failed, because the move was then not tried. The code is fetched
        // before Remove, which could replace it.
        if (error == 0) error = GetLastError();
        Remove(part);
        report.Failed(module.given.sub, module.path + " could not be copied to " + module.copy + ": " +
                                            SystemReason(error) + ".");
        return false;
    }
    files.Forget(module.copy);
    record.module.hasCopy = true;
    record.module.copy = files.Observe(module.copy);
    module.unsaved = true;
    module.SaveRecord(true);
    return true;
}

}  // namespace qvmbuild

/*
 * Works out which compiles have to run and whether a module has to be linked again, by comparing
 * the module's record with the command lines, tools and files as they are now. PlanCompiles first
 * takes the set of objects the batch makes, uses it to prune the record and to check the list, and
 * then makes a job for each line whose object is stale. The job carries a fresh record entry, so
 * the line and tools text that is compared is also what the entry holds afterwards. ModuleUpToDate
 * does the same for the link, against the objects in list order.
 */
#include "qvmbuild/Plan.h"

#include <set>

#include "qvmbuild/Digest.h"
#include "qvmbuild/Report.h"

namespace qvmbuild {

namespace {

// The object as it is now is the one this compile would make.
bool UpToDate(Module& module, Files& files, const Job& job) {
    // Keys are lower case, as Parse makes them, so a path spelled in another case still finds its
    // entry.
    auto it = module.record.objects.find(Lower(job.object));
    if (it == module.record.objects.end()) return false;
    ObjectEntry& entry = it->second;
    // The text comparisons come first, so a changed rule or tool settles the answer before any
    // file is checked.
    if (entry.line != job.entry.line || entry.tools != module.tools || !files.Same(entry.output))
        return false;
    for (Fact& input : entry.inputs)
        if (!files.Same(input)) return false;
    return true;
}

// What the compile reads, as it is before the compile starts: a file
// saved while it runs is compiled again next time.
void ReadInputs(const std::string& projectDir, Module& module, Files& files, Job& job) {
    IncludeScanner scanner(files, module.vmDir, module.includeDirs);
    std::vector<std::string> absent;
    const std::vector<std::string> found = scanner.Dependencies(job.line->file, &absent);
    std::vector<Fact>& inputs = job.entry.inputs;
    inputs.push_back(files.Observe(FullPath(module.vmDir, job.line->file)));
    // The build script counts as an input of each object planned here, so a change to it makes
    // them all stale.
    inputs.push_back(files.Observe(FullPath(projectDir, "compile.bat")));
    for (const std::string& path : found) inputs.push_back(files.Observe(path));
    // Places where the scanner found nothing are inputs too, with just the path filled in: a
    // header that turns up there later would be read first, so it has to make the object stale.
    for (const std::string& path : absent) {
        Fact missing;
        missing.path = path;
        inputs.push_back(missing);
    }
}

}  // namespace

void ForgetUnmade(Module& module, const std::set<std::string>& made) {
    // The loop header has no increment: a kept entry steps on by itself, a dropped one continues
    // from what erase returns.
    for (auto it = module.record.objects.begin(); it != module.record.objects.end();) {
        if (made.count(it->first) != 0) {
            ++it;
            continue;
        }
        // The file goes before the entry, because erase destroys the path that names it.
        Remove(it->second.output.path);
        it = module.record.objects.erase(it);
        // Without this mark SaveRecord(true) would return without writing, and the dropped entry
        // would be back at the next load.
        module.unsaved = true;
    }
}

std::set<std::string> MadeObjects(const Module& module) {
    std::set<std::string> made;
    if (module.ownLines) {
        for (const std::string& file : CFilesNamed(module.batchText))
            made.insert(Lower(FullPath(module.vmDir, ObjectOf(file))));
        return made;
    }
    for (const CompileLine& line : module.batch.compiles)
        made.insert(Lower(FullPath(module.vmDir, ObjectOf(line.file))));
    return made;
}

bool ListMadeByLines(const Module& module, const std::set<std::string>& made, Report& report) {
    const std::string vm = Lower(module.vmDir);
    for (const ListEntry& entry : module.objects) {
        const std::string path = FullPath(module.vmDir, entry.object + ".asm");
        // An entry that leads out of this vm folder, such as "..\..\other\vm\x", is passed over,
        // since this batch's lines say nothing about it.
        if (Lower(DirectoryOf(path)) != vm || made.count(Lower(path)) != 0) continue;
        report.Failed(module.given.sub, module.listName + " line " + std::to_string(entry.line) + " names " +
                                            entry.object + ", which no compile line of " + module.batchName +
                                            " makes: a clean build could not open " + entry.object + ".asm.");
        return false;
    }
    return true;
}

std::vector<std::unique_ptr<Job>> PlanCompiles(Project& project, Files& files, Report& report) {
    std::vector<std::unique_ptr<Job>> toRun;
    for (Module& module : project.modules) {
        // A batch run as it stands gets no jobs and no pruning here, and once the report is
        // failing no further module is planned. Jobs already queued for earlier modules are still
        // returned, so the failure shows in the report and not in the result.
        if (module.ownLines || report.failing()) continue;
        const std::set<std::string> made = MadeObjects(module);
        ForgetUnmade(module, made);
        if (!ListMadeByLines(module, made, report)) break;
        // Files of the same name write the same .asm: the batch leaves the
        // last one's, so once one of them compiles, every later one does.
        std::set<std::string> rerun;
        for (const CompileLine& line : module.batch.compiles) {
            std::unique_ptr<Job> job(new Job);
            // The job points into project.modules and the module's batch, so neither vector may
            // grow or shrink while jobs are in use.
            job->module = &module;
            job->line = &line;
            job->object = FullPath(module.vmDir, ObjectOf(line.file));
            job->part = job->object + "." + kPart;
            job->entry.line = module.given.rule + " " + line.file;
            job->entry.tools = module.tools;
            const std::string key = Lower(job->object);
            // With two lines for x.asm, a stale first line puts the key in `rerun`, and the second
            // is then queued without asking UpToDate.
            if (rerun.count(key) == 0 && UpToDate(module, files, *job)) continue;
            rerun.insert(key);
            ReadInputs(project.dir, module, files, *job);
            toRun.push_back(std::move(job));
        }
    }
    return toRun;
}

std::string LinkText(const Module& module) {
    std::string text = module.path;
    // Line ends keep the names apart: "ab", "c" and "a", "bc" give different texts. The order
    // counts as well, so a reordered list means a new link.
    for (const ListEntry& entry : module.objects) text += "\n" + entry.object;
    // Other options make another module of the same objects.
    for (const std::string& option : module.linkOptions) text += "\n" + option;
    return Digest(text);
}

std::vector<std::string> ObjectPaths(const Module& module) {
    std::vector<std::string> paths;
    for (const ListEntry& entry : module.objects)
        paths.push_back(FullPath(module.vmDir, entry.object + ".asm"));
    return paths;
}

bool ModuleUpToDate(Module& module, Files& files, const std::string& linker) {
    BuildRecord& record = module.record;
    const std::vector<std::string> objectPaths = ObjectPaths(module);
    if (!record.hasModule || record.module.link != LinkText(module) || record.module.tools != linker ||
        record.module.objects.size() != objectPaths.size() || !files.Same(record.module.module))
        return false;
    // Compared place by place, which the size check above makes possible without running past the
    // recorded objects.
    for (size_t i = 0; i < objectPaths.size(); ++i)
        if (Lower(record.module.objects[i].path) != Lower(objectPaths[i]) ||
            !files.Same(record.module.objects[i]))
            return false;
    return true;
}

}  // namespace qvmbuild

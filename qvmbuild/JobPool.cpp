#include "qvmbuild/JobPool.h"

#include <set>

#include "qvmbuild/Diagnostics.h"
#include "qvmbuild/Native.h"
#include "qvmbuild/Report.h"

namespace qvmbuild {

namespace {

// A compile that ended: its object moved into place and recorded, or, when
// it failed, no object that a later build could take for its.
void Ended(Job& job, bool succeeded, const std::string& output, Files& files, Report& report) {
    Module& module = *job.module;
    const std::string& sub = module.given.sub;
    DWORD error = 0;
    if (succeeded && !StateOf(job.part).exists) {
        report.Failed(sub, job.line->file + ": the compiler wrote no " + job.part + ".", job.line->file);
    } else if (succeeded && !MoveIntoPlace(job.part, job.object, error)) {
        report.Failed(sub, job.object + " could not be written: " + SystemReason(error) + ".",
                      job.line->file);
    } else if (succeeded) {
        ++module.compiled;
        files.Forget(job.object);
        job.entry.output = files.Observe(job.object);
        module.record.objects[Lower(job.object)] = job.entry;
        module.SaveRecord(false);
        return;
    } else {
        report.Failed(sub,
                      job.native ? NativeCompileFailure(job.line->file, output, job.arch)
                                 : job.line->file + " did not compile.",
                      job.line->file);
    }
    Remove(job.part);
    Remove(job.object);
    module.record.objects.erase(Lower(job.object));
    module.SaveRecord(false);
}

}  // namespace

void RunJobs(std::vector<std::unique_ptr<Job>>& jobs, int places, Files& files, Report& report) {
    Runner runner;
    const size_t n = jobs.size();
    size_t next = 0;
    int ended = 0;
    std::set<std::string> running;
    // Starts what may start: a job at a time while there are places, and
    // never two that write one object.
    auto start = [&] {
        while (!report.failing() && next < n && runner.Running() < places &&
               running.count(Lower(jobs[next]->object)) == 0) {
            Job& job = *jobs[next++];
            Module& module = *job.module;
            if (job.native) {
                // Its command is made already.
            } else if (module.compiler.empty()) {
                report.Failed(module.given.sub, job.line->file + " could not be compiled: " +
                                                    Words(module.given.rule)[0] + " was not found.");
                break;
            } else {
                job.run.program = module.compiler;
                job.run.command = "\"" + module.compiler + "\"";
                for (const std::string& argument : module.arguments) job.run.command += " " + argument;
                job.run.command += " -o " + ObjectOf(job.line->file) + "." + kPart + " " + job.line->file;
                job.run.directory = module.vmDir;
            }
            std::string why;
            if (!runner.Start(job.run, why)) {
                Print(why + "\r\n");
                report.Failed(module.given.sub, job.line->file + " did not compile.", job.line->file);
                break;
            }
            running.insert(Lower(job.object));
        }
    };
    for (;;) {
        start();
        if (runner.Running() == 0) break;
        Run* run = runner.WaitOne();
        Job* job = nullptr;
        for (auto& candidate : jobs)
            if (&candidate->run == run) job = candidate.get();
        // A compile that ended well frees its place for the next one at
        // once; its object is put in place meanwhile (a compile of the same
        // object waits for that).
        if (run->exitCode == 0) start();
        std::string output = run->output;
        if (!output.empty() && output.back() != '\n') output += "\r\n";
        // A native compiler names its files as editors read them already.
        Print("[" + std::to_string(++ended) + "/" + std::to_string(n) + "] " + job->line->file + "\r\n" +
              output +
              (job->native ? std::string()
                           : CompileDiagnostics(output, job->module->vmDir, run->exitCode != 0)));
        Ended(*job, run->exitCode == 0, output, files, report);
        running.erase(Lower(job->object));
    }
}

}  // namespace qvmbuild

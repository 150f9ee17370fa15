// qvmbuild: builds one module of a Quake III Arena project the way its
// subproject batch does, compiling only what changed and several files at a
// time. compile.bat runs it from the project directory:
//
//   qvmbuild [-j N] [-c <copy path>] [-r <report file>] [-I<dir>]... <sub> "<module path>"
//
// It reads <sub>\<sub>.bat: each "call ..\compile <file>" line is a compile
// job, run exactly as the batch runs it, in <sub>\vm; the "q3asm -f ../<sub>"
// line is the link. A batch with a line of its own is left to compile.bat to
// run as it stands (exit code 3). A job is up to date when its .asm is newer
// than its source, compile.bat and every file the source could include.
//
// Exit codes: 0 the module is built or up to date; 1 the build failed (or a
// launch was refused); 2 a bad command line or QVMBUILD_JOBS; 3 the batch
// has lines of its own.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "qvmbuild/Assembler.h"
#include "qvmbuild/Batch.h"
#include "qvmbuild/Includes.h"
#include "qvmbuild/Options.h"
#include "qvmbuild/Paths.h"
#include "qvmbuild/Runner.h"

using namespace qvmbuild;

namespace {

const int kBuilt = 0, kFailed = 1, kBadCommandLine = 2, kBatchOfItsOwn = 3;

std::string CurrentDirectory() {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
    return n > 0 && n < MAX_PATH ? FullPath(buffer, "") : std::string(".");
}

// Removes a file that a failed build must not leave behind; says so when
// it stays.
void Remove(const std::string& path) {
    if (DeleteFileA(path.c_str())) return;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        Print(path + " could not be removed: " + SystemReason(error) + ".\r\n");
}

struct Job {
    const CompileLine* line = nullptr;
    std::string object;  // full path of its .asm
    Run run;
};

class ModuleBuild {
public:
    ModuleBuild(const Options& options, int jobs)
        : m_options(options),
          m_jobs(jobs),
          m_project(CurrentDirectory()),
          m_subDir(FullPath(m_project, options.sub)),
          m_vmDir(FullPath(m_subDir, "vm")),
          m_module(FullPath(m_project, options.module)),
          m_copy(options.copy.empty() ? std::string() : FullPath(m_project, options.copy)),
          m_scanner(m_vmDir, options.includeDirs) {}

    int Build() {
        const std::string batchName = m_options.sub + "\\" + m_options.sub + ".bat";
        std::string text;
        DWORD error = 0;
        if (!ReadWhole(FullPath(m_subDir, m_options.sub + ".bat"), text, error)) {
            Print(batchName + " could not be read: " + SystemReason(error) + ".\r\n");
            return kFailed;
        }
        int line = 0;
        if (!ReadBatch(text, m_options.sub, m_batch, line)) {
            if (line > 0)
                Print(batchName + " has lines of its own (line " + std::to_string(line) +
                      "): it is run as it stands.\r\n");
            else
                Print(batchName + " has no line \"q3asm -f ../" + m_options.sub +
                      "\": it is run as it stands.\r\n");
            return kBatchOfItsOwn;
        }
        // A report from an earlier build must not name this one's failure.
        if (!m_options.report.empty()) DeleteFileA(FullPath(m_project, m_options.report).c_str());
        if (m_batch.makesVm && !StateOf(m_vmDir).exists) CreateDirectoryA(m_vmDir.c_str(), nullptr);

        const int compiled = Compile();
        if (compiled < 0) return Fail();
        const bool linked = LinkNeeded(compiled > 0);
        if (linked && !Link()) return Fail();
        if (!KeepCopy()) return kFailed;
        const int total = static_cast<int>(m_batch.compiles.size());
        Print(m_options.sub + ": " + std::to_string(compiled) + " compiled, " +
              std::to_string(total - compiled) + " up to date; " +
              (linked ? "linked." : "the module is up to date.") + "\r\n");
        return kBuilt;
    }

private:
    // Runs the jobs that are not up to date; how many ran, or -1 when one
    // failed.
    int Compile() {
        std::vector<Job> toRun;
        toRun.reserve(m_batch.compiles.size());
        // Files of the same name write the same .asm: the batch leaves the
        // last one's, so once one of them compiles, every later one does.
        std::set<std::string> rerun;
        for (const CompileLine& line : m_batch.compiles) {
            Job job;
            job.line = &line;
            job.object = FullPath(m_vmDir, ObjectOf(line.file));
            const std::string key = Lower(job.object);
            if (rerun.count(key) == 0 && UpToDate(job)) continue;
            rerun.insert(key);
            toRun.push_back(job);
        }

        // The jobs tell compile.bat that they run under qvmbuild.
        SetEnvironmentVariableA("QVMBUILD_JOB", "1");
        Runner runner;
        const size_t n = toRun.size();
        size_t next = 0;
        int ended = 0;
        std::set<std::string> running;
        for (;;) {
            while (m_failed.empty() && next < n && runner.Running() < m_jobs &&
                   running.count(Lower(toRun[next].object)) == 0) {
                Job& job = toRun[next++];
                job.run.command = job.line->text;
                job.run.directory = m_vmDir;
                std::string why;
                if (!runner.Start(job.run, why)) {
                    Print(why + "\r\n");
                    Failed(job);
                    break;
                }
                running.insert(Lower(job.object));
            }
            if (runner.Running() == 0) break;
            Run* run = runner.WaitOne();
            Job* job = nullptr;
            for (Job& candidate : toRun)
                if (&candidate.run == run) job = &candidate;
            running.erase(Lower(job->object));
            std::string output = run->output;
            if (!output.empty() && output.back() != '\n') output += "\r\n";
            Print("[" + std::to_string(++ended) + "/" + std::to_string(n) + "] " + job->line->file + "\r\n" +
                  output);
            if (run->exitCode != 0) Failed(*job);
        }
        SetEnvironmentVariableA("QVMBUILD_JOB", nullptr);
        return m_failed.empty() ? static_cast<int>(n) : -1;
    }

    bool UpToDate(const Job& job) {
        const FileState object = StateOf(job.object);
        if (!object.exists || object.directory) return false;
        std::vector<std::string> inputs = {FullPath(m_vmDir, job.line->file),
                                           FullPath(m_project, "compile.bat")};
        for (const std::string& input : inputs) {
            const FileState& state = m_scanner.State(input);
            if (!state.exists || state.time >= object.time) return false;
        }
        for (const std::string& dependency : m_scanner.Dependencies(job.line->file))
            if (m_scanner.State(dependency).time >= object.time) return false;
        return true;
    }

    // A failed job leaves no .asm that a later build could take as made
    // from its source; the first failure names the module's.
    void Failed(const Job& job) {
        Remove(job.object);
        if (m_failed.empty()) m_failed = job.line->file;
    }

    bool LinkNeeded(bool compiled) {
        if (compiled) return true;
        const FileState module = StateOf(m_module);
        if (!module.exists) return true;
        const FileState list = StateOf(FullPath(m_subDir, m_options.sub + ".q3asm"));
        if (!list.exists || list.time > module.time) return true;
        std::string text;
        DWORD error = 0;
        if (!ReadWhole(FullPath(m_subDir, m_options.sub + ".q3asm"), text, error)) return true;
        for (const std::string& object : ObjectsOf(text)) {
            const FileState state = StateOf(FullPath(m_vmDir, object + ".asm"));
            if (!state.exists || state.time > module.time) return true;
        }
        return false;
    }

    bool Link() {
        // Removed first, so that a link that fails leaves no module.
        if (!DeleteFileA(m_module.c_str())) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
                Print(m_options.sub + ": " + m_module + " could not be replaced: " + SystemReason(error) +
                      ".\r\n");
                return false;
            }
        }
        Runner runner;
        Run run;
        std::string why;
        // With the option that makes the engine project's q3asm write the
        // header the original game loads.
        run.command = LinkCommand(m_batch.link, m_vmDir, why);
        if (!why.empty()) Print(why + "\r\n");
        run.directory = m_vmDir;
        if (!runner.Start(run, why)) {
            Print(why + "\r\n");
            return false;
        }
        runner.WaitOne();
        std::string output = run.output;
        if (!output.empty() && output.back() != '\n') output += "\r\n";
        Print(output);
        if (run.exitCode != 0) {
            Print(m_options.sub + ": the link failed (" + run.command + " ended with exit code " +
                  std::to_string(run.exitCode) + ").\r\n");
            return false;
        }
        if (!StateOf(m_module).exists) {
            Print(m_options.sub + ": q3asm did not write " + m_module + ".\r\n");
            return false;
        }
        return true;
    }

    // A failed build leaves no module, and no copy of an older one, to be
    // mistaken for a new one.
    int Fail() {
        if (!m_failed.empty()) {
            Print(m_options.sub + ": " + m_failed + " did not compile.\r\n");
            if (!m_options.report.empty()) {
                DWORD error = 0;
                const std::string report = FullPath(m_project, m_options.report);
                // With its line end: cmd's set /p under Wine drops the last
                // character of a line that has none.
                if (!WriteWhole(report, m_failed + "\r\n", error))
                    Print(report + " could not be written: " + SystemReason(error) + ".\r\n");
            }
        }
        Remove(m_module);
        if (!m_copy.empty()) Remove(m_copy);
        return kFailed;
    }

    // The copy is made again when it is missing, older than the module or
    // of another size.
    bool KeepCopy() {
        if (m_copy.empty() || Lower(m_copy) == Lower(m_module)) return true;
        const FileState module = StateOf(m_module), copy = StateOf(m_copy);
        if (copy.exists && !copy.directory && copy.time >= module.time && copy.size == module.size)
            return true;
        if (CopyFileA(m_module.c_str(), m_copy.c_str(), FALSE)) return true;
        Print(m_options.sub + ": " + m_module + " could not be copied to " + m_copy + ": " +
              SystemReason(GetLastError()) + ".\r\n");
        return false;
    }

    const Options& m_options;
    const int m_jobs;
    const std::string m_project, m_subDir, m_vmDir, m_module, m_copy;
    IncludeScanner m_scanner;
    Batch m_batch;
    std::string m_failed;  // the first file that did not compile
};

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
    ModuleBuild build(options, jobs);
    return build.Build();
}

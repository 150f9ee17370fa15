// qvmbuild: builds the modules of a Quake III Arena project the way their
// subproject batches do, compiling only what changed and several files at
// a time. compile.bat runs it once per build, from the project directory:
//
//   qvmbuild [-j N] [-c <copy>] [-r <report file>] [-t]
//            <sub> "<module path>" "<compile rule>" [...]
//
// For each module it reads <sub>\<sub>.bat (with -t, the project's template
// <sub>.dat): each "call ..\compile <file>" line is a compile, which it runs
// as "<compile rule> <file>" in <sub>\vm, where the batch would; the
// objects of <sub>\<sub>.q3asm (with -t, build<sub>.dat) are linked into
// the module. A batch with a line of its own is run as it stands.
//
// What to build it decides from the build record (Record.h), not from file
// times: an object is made again unless its compile line, its tools and
// the content of every file it read (or would have read first) are those
// it was made from, and it is itself still the object written then. Each
// object and module is written under another name beside its place and
// moved there when whole; the record follows. The folders the modules go
// to are held for the whole build, so that two builds writing one folder
// take turns.
//
// Exit codes: 0 every module is built or up to date; 1 the build failed (or
// a start was refused); 2 a bad command line or QVMBUILD_JOBS.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "qvmbuild/Assembler.h"
#include "qvmbuild/Batch.h"
#include "qvmbuild/DevPk3dir.h"
#include "qvmbuild/Diagnostics.h"
#include "qvmbuild/Digest.h"
#include "qvmbuild/Includes.h"
#include "qvmbuild/Options.h"
#include "qvmbuild/Paths.h"
#include "qvmbuild/Record.h"
#include "qvmbuild/Reload.h"
#include "qvmbuild/Runner.h"

using namespace qvmbuild;

namespace {

const int kBuilt = 0, kFailed = 1, kBadCommandLine = 2;

// The suffix of what is being written and is not whole yet. Under the
// folder's hold nobody else writes there, so what a build that was cut
// short left of it can go.
const char kPart[] = "qvmbuild-part";

std::string CurrentDirectory() {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetCurrentDirectoryA(MAX_PATH, buffer);
    return n > 0 && n < MAX_PATH ? FullPath(buffer, "") : std::string(".");
}

std::string Environment(const char* name) {
    std::vector<char> value(32767);
    const DWORD n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    return n > 0 && n < value.size() ? std::string(value.data(), n) : std::string();
}

// Removes a file that a failed build must not leave behind; says so when
// it stays.
void Remove(const std::string& path) {
    if (DeleteFileA(path.c_str())) return;
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
        Print(path + " could not be removed: " + SystemReason(error) + ".\r\n");
}

// Removes the files of `dir` whose names match `pattern`.
void RemoveMatching(const std::string& dir, const std::string& pattern) {
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(FullPath(dir, pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) Remove(FullPath(dir, data.cFileName));
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > start) words.push_back(text.substr(start, i - start));
    }
    return words;
}

// A program as cmd finds it from `directory`: there first, then along
// PATH, with ".exe" when the name has no extension. "" when nowhere.
std::string FindProgram(const std::string& name, const std::string& directory) {
    std::string file = name;
    const size_t slash = file.find_last_of("\\/");
    if (file.find('.', slash == std::string::npos ? 0 : slash) == std::string::npos) file += ".exe";
    if (slash != std::string::npos || file.find(':') != std::string::npos) {
        const std::string path = FullPath(directory, file);
        return StateOf(path).exists ? path : std::string();
    }
    std::vector<std::string> dirs = {directory};
    const std::string path = Environment("PATH");
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(';', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = Trim(path.substr(start, end - start));
        if (dir.size() >= 2 && dir.front() == '"' && dir.back() == '"') dir = dir.substr(1, dir.size() - 2);
        if (!dir.empty()) dirs.push_back(dir);
        start = end + 1;
    }
    for (const std::string& dir : dirs) {
        const std::string candidate = FullPath(dir, file);
        const FileState state = StateOf(candidate);
        if (state.exists && !state.directory) return candidate;
    }
    return std::string();
}

// What a tool is for the record: where it was found, its size and time.
std::string ToolSignature(const std::string& name, const std::string& path) {
    if (path.empty()) return name + " not found";
    const FileState state = StateOf(path);
    return path + " " + std::to_string(state.size) + " " + std::to_string(state.time);
}

// The compiler and the parts it starts: the original build finds them on
// PATH, the engine project's in LCCDIR; the system include directories
// come from INCLUDE.
std::string CompilerSignature(const std::string& lcc, const std::string& vmDir) {
    std::string signature = ToolSignature("lcc", lcc);
    for (const char* part : {"q3cpp", "q3rcc"}) {
        signature += "; " + ToolSignature(part, FindProgram(part, vmDir));
        const std::string lccDir = Environment("LCCDIR");
        if (!lccDir.empty()) {
            const std::string inDir = FullPath(lccDir, std::string(part) + ".exe");
            signature += "; " + ToolSignature(inDir, StateOf(inDir).exists ? inDir : std::string());
        }
    }
    return signature + "; LCCDIR=" + Environment("LCCDIR") + "; INCLUDE=" + Environment("INCLUDE");
}

// The folders the modules go to, each held by an open file that no one
// else may open, for as long as the build runs; a second build waits.
class FolderHold {
public:
    ~FolderHold() {
        for (HANDLE h : m_handles) CloseHandle(h);
    }

    bool Take(const std::string& folder) {
        const std::string path = FullPath(folder, "qvmbuild.lock");
        bool told = false;
        for (;;) {
            HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                m_handles.push_back(h);
                return true;
            }
            const DWORD error = GetLastError();
            // A hold being let go is a file waiting to be deleted, which
            // refuses access until it is gone.
            const bool held =
                error == ERROR_SHARING_VIOLATION || (error == ERROR_ACCESS_DENIED && StateOf(path).exists);
            if (!held) {
                Print("qvmbuild: " + folder + " could not be held for this build: " + SystemReason(error) +
                      ".\r\n");
                return false;
            }
            if (!told) Print("Another build is writing to " + folder + ": waiting until it ends.\r\n");
            told = true;
            Sleep(100);
        }
    }

private:
    std::vector<HANDLE> m_handles;
};

struct Module {
    ModuleArguments given;
    std::string subDir, vmDir, path, copy;
    std::string batchName;
    Batch batch;
    bool ownLines = false;
    int ownLine = 0;
    std::vector<std::string> objects;  // of its list, as named there
    std::string compiler;              // the rule's program, found
    std::vector<std::string> arguments, includeDirs;
    std::string tools;
    BuildRecord record;
    int compiled = 0;
    bool unsaved = false;  // the record holds what is not written yet
    ULONGLONG savedAt = 0;
    bool linked = false, built = false;
};

struct Job {
    Module* module = nullptr;
    const CompileLine* line = nullptr;
    std::string object;  // full path of its .asm
    std::string part;    // what lcc writes, moved to `object` when whole
    ObjectEntry entry;
    Run run;
};

class Build {
public:
    Build(const Options& options, int jobs)
        : m_options(options), m_jobs(jobs), m_project(CurrentDirectory()) {}

    int Run() {
        for (const ModuleArguments& given : m_options.modules)
            if (!Prepare(given)) return kBadCommandLine;
        if (!m_options.copy.empty()) {
            m_copy = FullPath(m_project, m_options.copy);
            if (!GameModule()) {
                PrintError("qvmbuild: -c names the copy of the game module, and no module is game's.\r\n" +
                           std::string(kUsage));
                return kBadCommandLine;
            }
        }
        if (!Hold()) return kFailed;
        // A report from an earlier build must not name this one's failure.
        if (!m_options.report.empty()) DeleteFileA(FullPath(m_project, m_options.report).c_str());
        for (Module& module : m_modules) {
            if (!m_failure.empty()) break;
            if (module.ownLines) continue;
            if (!StateOf(module.vmDir).exists && !CreateDirectoryA(module.vmDir.c_str(), nullptr))
                Failed(module, module.vmDir + " could not be made: " + SystemReason(GetLastError()) + ".");
            RemoveMatching(module.vmDir, std::string("*.") + kPart);
            RemoveMatching(DirectoryOf(module.path), std::string("*-") + kPart + ".qvm");
            module.record.Load(module.vmDir);
        }
        if (m_failure.empty()) Compile();
        // After the first failure nothing more is made: what would be
        // linked could not be told from a module of before.
        for (Module& module : m_modules) {
            if (!m_failure.empty()) break;
            if (module.ownLines)
                RunAsItStands(module);
            else
                Link(module);
        }
        if (!m_failure.empty() || !KeepDevPk3dirs(ModuleFolders(false), m_failure)) return Fail();
        for (const Module& module : m_modules) {
            if (module.ownLines) continue;
            const int total = static_cast<int>(module.batch.compiles.size());
            Print(module.given.sub + ": " + std::to_string(module.compiled) + " compiled, " +
                  std::to_string(total - module.compiled) + " up to date; " +
                  (module.linked ? "linked." : "the module is up to date.") + "\r\n");
        }
        if (!m_options.templates) ReloadRunningGames(ModuleFolders(true));
        return kBuilt;
    }

private:
    // The folders the modules go to; `linked`: of those linked by this build.
    std::vector<std::string> ModuleFolders(bool linked) const {
        std::vector<std::string> folders;
        for (const Module& module : m_modules)
            if (!linked || module.linked || module.ownLines) folders.push_back(DirectoryOf(module.path));
        return folders;
    }

    // The module that -c copies: game's, or the one module there is.
    Module* GameModule() {
        if (m_modules.size() == 1) return &m_modules[0];
        for (Module& module : m_modules)
            if (Lower(module.given.sub) == "game") return &module;
        return nullptr;
    }

    bool Prepare(const ModuleArguments& given) {
        Module module;
        module.given = given;
        module.subDir = FullPath(m_project, given.sub);
        module.vmDir = FullPath(module.subDir, "vm");
        module.path = FullPath(m_project, given.module);
        const std::vector<std::string> rule = Words(given.rule);
        for (size_t i = 1; i < rule.size(); ++i) {
            module.arguments.push_back(rule[i]);
            if (rule[i].compare(0, 2, "-I") == 0 && rule[i].size() > 2)
                module.includeDirs.push_back(rule[i].substr(2));
        }
        if (rule.empty() || given.rule.find('"') != std::string::npos) {
            PrintError("qvmbuild: the compile rule of " + given.sub +
                       " is not one it can run: " + given.rule + "\r\n");
            return false;
        }
        module.compiler = FindProgram(rule[0], module.vmDir);
        module.tools = CompilerSignature(module.compiler, module.vmDir);
        // Several jobs would each read the same INCLUDE directories: they
        // count as include directories too.
        for (const std::string& dir : Words(Replace(Environment("INCLUDE"), ';', ' ')))
            module.includeDirs.push_back(dir);

        std::string batchText, listText;
        DWORD error = 0;
        const std::string batchPath = m_options.templates ? FullPath(m_project, given.sub + ".dat")
                                                          : FullPath(module.subDir, given.sub + ".bat");
        const std::string listPath = m_options.templates ? FullPath(m_project, "build" + given.sub + ".dat")
                                                         : FullPath(module.subDir, given.sub + ".q3asm");
        module.batchName = m_options.templates ? given.sub + ".dat" : given.sub + "\\" + given.sub + ".bat";
        if (!ReadWhole(batchPath, batchText, error) || !ReadWhole(listPath, listText, error)) {
            m_modules.push_back(module);
            Failed(m_modules.back(), (StateOf(batchPath).exists ? listPath : batchPath) +
                                         " could not be read: " + SystemReason(error) + ".");
            return true;
        }
        // A template is the batch without its link, which the project's
        // batch adds.
        if (m_options.templates) batchText += "\r\nq3asm -f ../" + given.sub + "\r\n:quit\r\ncd ..";
        module.objects = ObjectsOf(listText);
        if (!ReadBatch(batchText, given.sub, module.batch, module.ownLine)) {
            if (m_options.templates) {
                m_modules.push_back(module);
                Failed(m_modules.back(), module.batchName +
                                             " has lines that only a batch of its own can run (line " +
                                             std::to_string(module.ownLine) + ").");
                return true;
            }
            module.ownLines = true;
        }
        m_modules.push_back(module);
        return true;
    }

    static std::string Replace(std::string text, char from, char to) {
        std::replace(text.begin(), text.end(), from, to);
        return text;
    }

    // The module folders, in one order for every build, so that two builds
    // never hold one each and wait for the other.
    bool Hold() {
        std::set<std::string> seen;
        std::vector<std::string> folders;
        for (const Module& module : m_modules) {
            const std::string folder = DirectoryOf(module.path);
            if (seen.insert(Lower(folder)).second) folders.push_back(folder);
        }
        std::sort(folders.begin(), folders.end(),
                  [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); });
        for (const std::string& folder : folders) {
            if (!StateOf(folder).exists) CreateDirectoryA(folder.c_str(), nullptr);
            if (!m_hold.Take(folder)) return false;
        }
        return true;
    }

    // The object as it is now is the one this compile would make.
    bool UpToDate(Module& module, const Job& job) {
        auto it = module.record.objects.find(Lower(job.object));
        if (it == module.record.objects.end()) return false;
        ObjectEntry& entry = it->second;
        if (entry.line != job.entry.line || entry.tools != module.tools || !m_files.Same(entry.output))
            return false;
        for (Fact& input : entry.inputs)
            if (!m_files.Same(input)) return false;
        return true;
    }

    // What the compile reads, as it is before the compile starts: a file
    // saved while it runs is compiled again next time.
    void ReadInputs(Module& module, Job& job) {
        IncludeScanner scanner(m_files, module.vmDir, module.includeDirs);
        std::vector<std::string> absent;
        const std::vector<std::string> found = scanner.Dependencies(job.line->file, &absent);
        std::vector<Fact>& inputs = job.entry.inputs;
        inputs.push_back(m_files.Observe(FullPath(module.vmDir, job.line->file)));
        inputs.push_back(m_files.Observe(FullPath(m_project, "compile.bat")));
        for (const std::string& path : found) inputs.push_back(m_files.Observe(path));
        for (const std::string& path : absent) {
            Fact missing;
            missing.path = path;
            inputs.push_back(missing);
        }
    }

    void Compile() {
        std::vector<std::unique_ptr<Job>> toRun;
        for (Module& module : m_modules) {
            if (module.ownLines || !m_failure.empty()) continue;
            // Files of the same name write the same .asm: the batch leaves
            // the last one's, so once one of them compiles, every later one
            // does.
            std::set<std::string> rerun;
            for (const CompileLine& line : module.batch.compiles) {
                std::unique_ptr<Job> job(new Job);
                job->module = &module;
                job->line = &line;
                job->object = FullPath(module.vmDir, ObjectOf(line.file));
                job->part = job->object + "." + kPart;
                job->entry.line = module.given.rule + " " + line.file;
                job->entry.tools = module.tools;
                const std::string key = Lower(job->object);
                if (rerun.count(key) == 0 && UpToDate(module, *job)) continue;
                rerun.insert(key);
                ReadInputs(module, *job);
                toRun.push_back(std::move(job));
            }
        }

        Runner runner;
        const size_t n = toRun.size();
        size_t next = 0;
        int ended = 0;
        std::set<std::string> running;
        // Starts what may start: a job at a time while there are places, and
        // never two that write one object.
        auto startJobs = [&] {
            while (m_failure.empty() && next < n && runner.Running() < m_jobs &&
                   running.count(Lower(toRun[next]->object)) == 0) {
                Job& job = *toRun[next++];
                Module& module = *job.module;
                if (module.compiler.empty()) {
                    Failed(module, job.line->file + " could not be compiled: " + Words(module.given.rule)[0] +
                                       " was not found.");
                    break;
                }
                job.run.program = module.compiler;
                job.run.command = "\"" + module.compiler + "\"";
                for (const std::string& argument : module.arguments) job.run.command += " " + argument;
                job.run.command += " -o " + ObjectOf(job.line->file) + "." + kPart + " " + job.line->file;
                job.run.directory = module.vmDir;
                std::string why;
                if (!runner.Start(job.run, why)) {
                    Print(why + "\r\n");
                    Failed(module, job.line->file + " did not compile.", job.line->file);
                    break;
                }
                running.insert(Lower(job.object));
            }
        };
        for (;;) {
            startJobs();
            if (runner.Running() == 0) break;
            qvmbuild::Run* run = runner.WaitOne();
            Job* job = nullptr;
            for (auto& candidate : toRun)
                if (&candidate->run == run) job = candidate.get();
            // A compile that ended well frees its place for the next one at
            // once; its object is put in place meanwhile (a compile of the
            // same object waits for that).
            if (run->exitCode == 0) startJobs();
            std::string output = run->output;
            if (!output.empty() && output.back() != '\n') output += "\r\n";
            Print("[" + std::to_string(++ended) + "/" + std::to_string(n) + "] " + job->line->file + "\r\n" +
                  output + CompileDiagnostics(output, job->module->vmDir, run->exitCode != 0));
            Ended(*job, run->exitCode == 0);
            running.erase(Lower(job->object));
        }
        for (Module& module : m_modules) SaveRecord(module, true);
    }

    // A compile that ended: its object moved into place and recorded, or,
    // when it failed, no object that a later build could take for its.
    void Ended(Job& job, bool succeeded) {
        Module& module = *job.module;
        DWORD error = 0;
        if (succeeded && !StateOf(job.part).exists) {
            Failed(module, job.line->file + ": the compiler wrote no " + job.part + ".", job.line->file);
        } else if (succeeded && !MoveIntoPlace(job.part, job.object, error)) {
            Failed(module, job.object + " could not be written: " + SystemReason(error) + ".",
                   job.line->file);
        } else if (succeeded) {
            ++module.compiled;
            m_files.Forget(job.object);
            job.entry.output = m_files.Observe(job.object);
            module.record.objects[Lower(job.object)] = job.entry;
            SaveRecord(module, false);
            return;
        } else {
            Failed(module, job.line->file + " did not compile.", job.line->file);
        }
        Remove(job.part);
        Remove(job.object);
        module.record.objects.erase(Lower(job.object));
        SaveRecord(module, false);
    }

    // The record is written at most once a second while the compiles run
    // (written each time, it held up the next compile), and whenever
    // `now`. A build cut short before it is written compiles again what
    // it did not record: the objects in place are not the ones recorded.
    void SaveRecord(Module& module, bool now) {
        if (!now) module.unsaved = true;
        if (!module.unsaved) return;
        const ULONGLONG tick = GetTickCount64();
        if (!now && tick - module.savedAt < 1000) return;
        std::string why;
        if (!module.record.Save(why)) Print(why + "\r\n");
        module.savedAt = tick;
        module.unsaved = false;
    }

    // The link as run, for the record: a digest of the module's path and
    // its objects.
    static std::string LinkText(const Module& module) {
        std::string text = module.path;
        for (const std::string& object : module.objects) text += "\n" + object;
        return Digest(text);
    }

    bool ModuleUpToDate(Module& module, const std::vector<std::string>& objectPaths) {
        BuildRecord& record = module.record;
        if (!record.hasModule || record.module.link != LinkText(module) ||
            record.module.tools != LinkerSignature() || record.module.objects.size() != objectPaths.size() ||
            !m_files.Same(record.module.module))
            return false;
        for (size_t i = 0; i < objectPaths.size(); ++i)
            if (Lower(record.module.objects[i].path) != Lower(objectPaths[i]) ||
                !m_files.Same(record.module.objects[i]))
                return false;
        return true;
    }

    std::string LinkerSignature() {
        if (m_linker.empty()) m_linker = FindProgram("q3asm", m_project);
        return ToolSignature("q3asm", m_linker);
    }

    bool LinkerTakesVq3(const std::string& directory) {
        if (m_linkerTakesVq3 < 0) {
            std::string why;
            m_linkerTakesVq3 = TakesVq3(m_linker, directory, why) ? 1 : 0;
            if (!why.empty()) Print(why + "\r\n");
        }
        return m_linkerTakesVq3 == 1;
    }

    void Link(Module& module) {
        std::vector<std::string> objectPaths;
        for (const std::string& object : module.objects)
            objectPaths.push_back(FullPath(module.vmDir, object + ".asm"));
        if (!ModuleUpToDate(module, objectPaths)) {
            if (!Assemble(module, objectPaths)) return;
            module.linked = true;
        }
        if (&module == GameModule() && !m_copy.empty() && !KeepCopy(module)) return;
        module.built = true;
    }

    // Links the module under another name beside it, from a list of the
    // same objects that names that output, and moves it into place.
    bool Assemble(Module& module, const std::vector<std::string>& objectPaths) {
        BuildRecord& record = module.record;
        record.hasModule = false;
        std::vector<Fact> objects;
        for (const std::string& path : objectPaths) objects.push_back(m_files.Observe(path));

        const std::string name = module.path.substr(DirectoryOf(module.path).size() + 1);
        const size_t dot = name.rfind('.');
        const std::string part =
            FullPath(DirectoryOf(module.path),
                     (dot == std::string::npos ? name : name.substr(0, dot)) + "-" + kPart + ".qvm");
        // q3asm adds ".q3asm" to a list named without a dot.
        const std::string listName = "qvmbuild-link-" + module.given.sub;
        const std::string list = FullPath(module.vmDir, listName + ".q3asm");
        std::string text = "-o \"" + part + "\"\r\n";
        for (const std::string& object : module.objects) text += object + "\r\n";
        DWORD error = 0;
        if (!WriteWhole(list, text, error)) {
            Failed(module, list + " could not be written: " + SystemReason(error) + ".");
            return false;
        }
        LinkerSignature();
        if (m_linker.empty()) {
            Remove(list);
            Failed(module, "q3asm was not found.");
            return false;
        }
        Runner runner;
        qvmbuild::Run run;
        run.program = m_linker;
        // With the option that makes the engine project's q3asm write the
        // header the original game loads.
        run.command =
            "\"" + m_linker + "\"" + (LinkerTakesVq3(module.vmDir) ? " -vq3" : "") + " -f " + listName;
        run.directory = module.vmDir;
        std::string why;
        if (!runner.Start(run, why)) {
            Remove(list);
            Print(why + "\r\n");
            Failed(module, "q3asm could not be started.");
            return false;
        }
        runner.WaitOne();
        Remove(list);
        std::string output = run.output;
        if (!output.empty() && output.back() != '\n') output += "\r\n";
        Print(output + LinkDiagnostics(output, module.vmDir));
        if (run.exitCode != 0 || !StateOf(part).exists) {
            Remove(part);
            Failed(module, run.exitCode != 0 ? "the link failed (q3asm ended with exit code " +
                                                   std::to_string(run.exitCode) + ")."
                                             : "q3asm did not write " + module.path + ".");
            return false;
        }
        if (!MoveIntoPlace(part, module.path, error)) {
            Remove(part);
            Failed(module, module.path + " could not be written: " + SystemReason(error) + ".");
            return false;
        }
        m_files.Forget(module.path);
        record.hasModule = true;
        record.module.link = LinkText(module);
        record.module.tools = LinkerSignature();
        record.module.objects = objects;
        record.module.module = m_files.Observe(module.path);
        record.module.hasCopy = false;
        if (!record.Save(why)) Print(why + "\r\n");
        return true;
    }

    // The engine loads the server module as qagame.qvm: a copy, made again
    // whenever it is not the module's.
    bool KeepCopy(Module& module) {
        BuildRecord& record = module.record;
        if (Lower(m_copy) == Lower(module.path)) return true;
        if (record.module.hasCopy && Lower(record.module.copy.path) == Lower(m_copy) &&
            m_files.Same(record.module.copy) && record.module.copy.digest == record.module.module.digest)
            return true;
        const std::string part = m_copy.substr(0, m_copy.size() - 4) + "-" + kPart + ".qvm";
        DWORD error = 0;
        if (!CopyFileA(module.path.c_str(), part.c_str(), FALSE) || !MoveIntoPlace(part, m_copy, error)) {
            if (error == 0) error = GetLastError();
            Remove(part);
            Failed(module,
                   module.path + " could not be copied to " + m_copy + ": " + SystemReason(error) + ".");
            return false;
        }
        m_files.Forget(m_copy);
        record.module.hasCopy = true;
        record.module.copy = m_files.Observe(m_copy);
        std::string why;
        if (!record.Save(why)) Print(why + "\r\n");
        return true;
    }

    // A batch of the person's own runs as it stands, one line after
    // another, with its output as it comes.
    void RunAsItStands(Module& module) {
        if (module.ownLine > 0)
            Print(module.batchName + " has lines of its own (line " + std::to_string(module.ownLine) +
                  "): it is run as it stands.\r\n");
        else
            Print(module.batchName + " has no line \"q3asm -f ../" + module.given.sub +
                  "\": it is run as it stands.\r\n");
        // What it makes is not known to the record.
        module.record.Load(module.vmDir);
        module.record.objects.clear();
        module.record.hasModule = false;
        std::string why;
        if (StateOf(module.record.path).exists && !module.record.Save(why)) Print(why + "\r\n");
        Remove(module.path);
        if (&module == GameModule() && !m_copy.empty()) Remove(m_copy);

        SetEnvironmentVariableA("Q3BUILD_FAILED", nullptr);
        std::string command =
            "cmd /d /c call " + module.given.sub + ".bat & if defined Q3BUILD_FAILED exit 1";
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, MAX_PATH);
        const std::string cmd = std::string(system) + "\\cmd.exe";
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process = {};
        if (!CreateProcessA(cmd.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                            module.subDir.c_str(), &startup, &process)) {
            Failed(module, module.batchName + " could not be started: " + SystemReason(GetLastError()) + ".");
            return;
        }
        CloseHandle(process.hThread);
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hProcess);
        if (code != 0 && !StateOf(module.path).exists) {
            Failed(module, module.batchName + " stopped at a file that did not compile.");
            return;
        }
        if (!StateOf(module.path).exists) {
            Failed(module, "q3asm did not write " + module.path + ".");
            return;
        }
        if (&module == GameModule() && !m_copy.empty() && Lower(m_copy) != Lower(module.path) &&
            !CopyFileA(module.path.c_str(), m_copy.c_str(), FALSE)) {
            Failed(module, module.path + " could not be copied to " + m_copy + ": " +
                               SystemReason(GetLastError()) + ".");
            return;
        }
        module.built = true;
    }

    // The first failure is the build's; `file`, when given, is the file that
    // did not compile.
    void Failed(Module& module, const std::string& reason, const std::string& file = std::string()) {
        if (!m_failure.empty()) return;
        m_failure = module.given.sub + ": " + reason;
        m_failedFile = file;
    }

    // A failed build leaves no module, and no copy, from before it: none
    // can be told from a new one.
    int Fail() {
        Print(m_failure + "\r\n");
        if (!m_options.report.empty()) {
            DWORD error = 0;
            const std::string report = FullPath(m_project, m_options.report);
            // With its line end: cmd's set /p under Wine drops the last
            // character of a line that has none.
            if (!WriteWhole(report, m_failure + "\r\n", error))
                Print(report + " could not be written: " + SystemReason(error) + ".\r\n");
        }
        bool removed = false;
        for (Module& module : m_modules) {
            if (module.built) continue;
            Remove(module.path);
            if (&module == GameModule() && !m_copy.empty() && Lower(m_copy) != Lower(module.path))
                Remove(m_copy);
            removed = true;
        }
        std::string why;
        if (removed && !KeepDevPk3dirs(ModuleFolders(false), why)) Print(why + "\r\n");
        return kFailed;
    }

    const Options& m_options;
    const int m_jobs;
    const std::string m_project;
    std::string m_copy;
    std::vector<Module> m_modules;
    Files m_files;
    FolderHold m_hold;
    std::string m_linker;
    int m_linkerTakesVq3 = -1;  // asked of q3asm once a build
    std::string m_failure, m_failedFile;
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
    Build build(options, jobs);
    return build.Run();
}

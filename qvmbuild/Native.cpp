/*
 * Builds the modules as DLLs of the machine with gcc or cl. BuildNative drives it: it prepares
 * folders, records, file lists and export lists, finds the tools, plans and runs the compiles,
 * then links each library under a temporary name and checks it before it takes its place. A record
 * in each module's arch folder lets a later build skip a compile or link whose text, tools and
 * files still match. FindTools has to run before PlanNative, whose entries carry the tool
 * signature, and PlanNative before LinkNative, because it fills the object lists that are linked.
 */
#include "qvmbuild/Native.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <set>

#include "qvmbuild/Digest.h"
#include "qvmbuild/Exports.h"
#include "qvmbuild/Hold.h"
#include "qvmbuild/JobPool.h"
#include "qvmbuild/Link.h"
#include "qvmbuild/Plan.h"
#include "qvmbuild/Reload.h"
#include "qvmbuild/Report.h"
#include "qvmbuild/Runner.h"

namespace qvmbuild {

namespace {

// BuildNative returns these, and main passes them on as the exit code of the program, so they have
// to agree with the constants in Main.cpp.
const int kBuilt = 0, kFailed = 1;

// The machine numbers that a PE file carries in its header. LinkNative compares them with the one
// ReadExports finds in the new library.
const uint16_t kMachineI386 = 0x14c, kMachineAmd64 = 0x8664;

bool Is64(const std::string& arch) {
    return arch == "x86_64";
}

std::string WordSize(const std::string& arch) {
    return Is64(arch) ? "64-bit" : "32-bit";
}

// Keeps a path with spaces in it one argument of a command line.
std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string FileName(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder is cut off first, so a dot in a folder's name is not taken for an extension:
// "..\game\g_main.c" gives "g_main", and "..\g_syscalls" gives "g_syscalls". Only the last
// extension goes.
std::string Stem(const std::string& name) {
    const std::string file = FileName(name);
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// What one module is as a library.
struct NativeModule {
    // Null until BuildNative reaches the module. A failure there leaves the later entries null,
    // and the loops that run after a failure skip them.
    Module* module = nullptr;
    std::string name;     // qagame, cgame, ui
    std::string archDir;  // <sub>\vm\<arch>: its objects and record
    std::string library;  // <game>\<mod>\<name><arch>.dll
    std::string def;      // the exports: its own .def, else one made here
    // Jobs point at these lines, so the list has to stay unchanged from PlanNative until the jobs
    // have run.
    std::vector<CompileLine> files;
    std::vector<std::string> options;  // -D and -I, the folders made whole
    std::vector<std::string> objects;  // full paths, in the order of `files`
};

// The tools of the build, found once.
struct Tools {
    std::string compiler;  // gcc or cl, found
    std::string linker;    // link.exe beside cl or on PATH; gcc links itself
    // Names the tools, and for gcc the machine too. It is kept with each object and library, and a
    // difference makes them out of date.
    std::string signature;
};

// Removes a file quietly when it goes; false when it stays (a program holds
// it).
bool Gone(const std::string& path) {
    // A file that was never there, or whose folder is missing, counts as gone too.
    return DeleteFileA(path.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

// The files of `dir` whose names match `pattern`.
std::vector<std::string> Matching(const std::string& dir, const std::string& pattern) {
    std::vector<std::string> paths;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(FullPath(dir, pattern).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return paths;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            paths.push_back(FullPath(dir, data.cFileName));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return paths;
}

// A library is renamed aside, never removed or overwritten in place: a
// running game that has it loaded holds it, and Windows lets such a file be
// renamed only. The aside goes at a later build, once nothing holds it.
// `tryRemove`: removed where it can be. False with `why` when it stays
// under its name.
bool PutAside(const std::string& library, bool tryRemove, std::string& why) {
    // With tryRemove false an existing library is renamed even when it could be deleted. With
    // true, deletion is tried first and the rename is left for a file that is held.
    if (!StateOf(library).exists || (tryRemove && Gone(library))) return true;
    const std::string aside = AsideName(library);
    if (MoveFileExA(library.c_str(), aside.c_str(), 0)) {
        Print(library + " is set aside as " + FileName(aside) + ": a running game may hold it.\r\n");
        return true;
    }
    why = library + " could be neither removed nor renamed: " + SystemReason(GetLastError()) + ".";
    return false;
}

std::string ModuleName(const Module& module) {
    // The copy's name is preferred to the module's path where there is one, because it is the name
    // in the game folder: a copy called QAGAME.qvm gives "qagame".
    std::string name = Lower(Stem(module.copy.empty() ? module.path : module.copy));
    // A mod's list names the server module game.qvm; the engines load it as
    // qagame.
    if (name == "game") name = "qagame";
    return name;
}

std::string LibraryName(const std::string& name, const std::string& arch, bool plain) {
    // "qagame" for x86_64 gives qagamex86_64.dll, or qagame.dll with plain names.
    return name + (plain ? "" : arch) + ".dll";
}

// The options of the compile rule that mean the same to a native compiler:
// its defines but the bytecode's, its include folders, made whole from vm,
// where the compile runs.
std::vector<std::string> NativeOptions(const Module& module) {
    // WIN32 is defined here for every module, so the rule's own WIN32 is left out below; otherwise
    // it could be defined twice with different values.
    std::vector<std::string> options = {"-DWIN32"};
    const std::vector<std::string> rule = Words(module.given.rule);
    // The first word of the rule is its program, so the options are looked for from the second on.
    for (size_t i = 1; i < rule.size(); ++i) {
        const std::string& word = rule[i];
        if (word.compare(0, 2, "-D") == 0 && word.size() > 2) {
            // The position of "=" counts the two characters of "-D": in "-DMAX=3" it is 5, so 3
            // characters are taken and the name is "MAX". The whole word, value included, is what
            // is passed on.
            const std::string name =
                word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
            if (name != "Q3_VM" && name != "WIN32") options.push_back(word);
        } else if (word.compare(0, 2, "-I") == 0 && word.size() > 2) {
            options.push_back("-I" + FullPath(module.vmDir, word.substr(2)));
        }
    }
    return options;
}

// The module's own export list: <sub>.def or <module>.def in the folder of
// its first C file (q3_ui for the menus), else in its subproject's folder.
std::string OwnDef(const Module& module, const NativeModule& native) {
    std::vector<std::string> folders;
    if (!native.files.empty()) folders.push_back(DirectoryOf(FullPath(module.vmDir, native.files[0].file)));
    folders.push_back(module.subDir);
    // Both names are tried in one folder before the next folder is looked at, so a list beside the
    // first C file wins over one in the subproject's folder.
    for (const std::string& folder : folders)
        for (const std::string& name : {module.given.sub, native.name}) {
            const std::string def = FullPath(folder, name + ".def");
            const FileState state = StateOf(def);
            if (state.exists && !state.directory) return def;
        }
    return std::string();
}

// The C files of the module: those of its compile lines (of every line of a
// batch of its own) but bg_lib, then for each hand-written object of its
// list outside vm, the system calls, its .c. False, with the report's
// failure, when such a .c is missing.
bool CollectFiles(Module& module, NativeModule& native, Report& report) {
    std::vector<std::string> named;
    // A batch with lines of its own is not run here. Only the C files its text names are taken,
    // and they are compiled like those of any other module.
    if (module.ownLines) {
        named = CFilesNamed(module.batchText);
    } else {
        for (const CompileLine& line : module.batch.compiles) named.push_back(line.file);
    }
    std::set<std::string> seen;
    int number = 0;
    for (const std::string& file : named) {
        // Counted before anything is skipped, so the number is the file's place among all the
        // files named, not its place in native.files.
        ++number;
        // bg_lib replaces the C library for the bytecode, and a DLL gets those functions from the
        // compiler's own library. A file named twice is compiled once, since a second object would
        // define its functions again at the link.
        if (Lower(Stem(file)) == "bg_lib" || !seen.insert(Lower(FullPath(module.vmDir, file))).second)
            continue;
        CompileLine line;
        line.number = number;
        line.file = file;
        native.files.push_back(line);
    }
    const std::string vm = Lower(module.vmDir);
    for (const ListEntry& entry : module.objects) {
        const std::string object = FullPath(module.vmDir, entry.object + ".asm");
        // An object in vm itself is one that a compile line makes, and is covered above.
        // "..\g_syscalls" lies one folder up, so it goes on and its source becomes
        // "..\g_syscalls.c".
        if (Lower(DirectoryOf(object)) == vm) continue;
        const std::string source = entry.object + ".c";
        const std::string path = FullPath(module.vmDir, source);
        if (!StateOf(path).exists) {
            report.Failed(module.given.sub, module.listName + " line " + std::to_string(entry.line) +
                                                " names " + entry.object +
                                                ", an object written by hand for the bytecode; "
                                                "a library compiles its .c in its place, and " +
                                                path + " is missing.");
            return false;
        }
        // The batch may already compile this .c, and then it is not added a second time.
        if (!seen.insert(Lower(path)).second) continue;
        CompileLine line;
        line.number = entry.line;
        line.file = source;
        native.files.push_back(line);
    }
    return true;
}

std::string ObjectFor(const NativeModule& native, const std::string& file, const std::string& compiler) {
    // The source's folder is not part of the object's name, so every object of a module lies
    // directly in its arch folder.
    return FullPath(native.archDir, Stem(file) + (compiler == "cl" ? ".obj" : ".o"));
}

// The compile as the record keeps it: everything but the name it writes
// under.
std::string CompileText(const Options& options, const NativeModule& native, const std::string& source) {
    std::string text = "native " + options.native + " " + options.compiler;
    for (const std::string& option : native.options) text += " " + option;
    return text + " " + source;
}

bool UpToDate(Module& module, Files& files, const std::string& object, const ObjectEntry& wanted) {
    // Records are keyed by the object's path in lower case, so a change of case in the batch does
    // not make a new entry.
    auto it = module.record.objects.find(Lower(object));
    if (it == module.record.objects.end()) return false;
    ObjectEntry& entry = it->second;
    // The texts are compared before any file is looked at. The object itself is checked as well,
    // so one that was deleted or changed by hand is compiled again.
    if (entry.line != wanted.line || entry.tools != wanted.tools || !files.Same(entry.output)) return false;
    for (Fact& input : entry.inputs)
        if (!files.Same(input)) return false;
    return true;
}

// Fills the entry with all that the compile depends on: the source, the project's compile.bat and
// the includes the scanner finds. A change to compile.bat therefore compiles every file again.
void ReadInputs(const std::string& projectDir, Module& module, Files& files, const std::string& file,
                ObjectEntry& entry) {
    IncludeScanner scanner(files, module.vmDir, module.includeDirs);
    std::vector<std::string> absent;
    const std::vector<std::string> found = scanner.Dependencies(file, &absent);
    entry.inputs.push_back(files.Observe(FullPath(module.vmDir, file)));
    entry.inputs.push_back(files.Observe(FullPath(projectDir, "compile.bat")));
    for (const std::string& path : found) entry.inputs.push_back(files.Observe(path));
    // Paths the scanner reports as absent are kept with nothing but their path, so the record also
    // says which files were not there for this compile.
    for (const std::string& path : absent) {
        Fact missing;
        missing.path = path;
        entry.inputs.push_back(missing);
    }
}

// The compiles to run, each with its inputs read before it starts; objects
// that no file makes any more are forgotten and removed.
std::vector<std::unique_ptr<Job>> PlanNative(const Options& options, const Project& project,
                                             std::vector<NativeModule>& natives, const Tools& tools,
                                             Files& files) {
    std::vector<std::unique_ptr<Job>> toRun;
    for (NativeModule& native : natives) {
        Module& module = *native.module;
        std::set<std::string> made;
        for (const CompileLine& line : native.files) {
            native.objects.push_back(ObjectFor(native, line.file, options.compiler));
            made.insert(Lower(native.objects.back()));
        }
        // The set has to hold every object of the module by now: an object left out of it would be
        // taken for one that no file makes.
        ForgetUnmade(module, made);
        std::set<std::string> rerun;
        for (size_t i = 0; i < native.files.size(); ++i) {
            const CompileLine& line = native.files[i];
            const std::string source = FullPath(module.vmDir, line.file);
            std::unique_ptr<Job> job(new Job);
            job->module = &module;
            // A pointer into native.files, not a copy.
            job->line = &line;
            job->native = true;
            job->arch = options.native;
            job->object = native.objects[i];
            // The compiler writes under the part name, so a compile that is cut short leaves no
            // half-written file under the object's own name.
            job->part = PartOf(job->object);
            job->entry.line = CompileText(options, native, source);
            job->entry.tools = tools.signature;
            const std::string key = Lower(job->object);
            // Once a compile of an object is planned, a later line that writes the same object is
            // run too, whatever the record says, because the recorded object is about to be
            // replaced.
            if (rerun.count(key) == 0 && UpToDate(module, files, job->object, job->entry)) continue;
            rerun.insert(key);
            // Read before the compile starts, so an edit made while it runs differs from what the
            // record holds, and the next build sees it.
            ReadInputs(project.dir, module, files, line.file, job->entry);
            std::string command = Quoted(tools.compiler);
            if (options.compiler == "cl") {
                // /Z7 keeps the debug information in each object, so compiles that run side by
                // side do not share one program database. /MT links the C runtime into the
                // library, which then needs no runtime DLL.
                command += " /nologo /c /Z7 /Od /MT";
                for (const std::string& option : native.options) command += " " + Quoted(option);
                command += " " + Quoted("/Fo" + job->part) + " " + Quoted(source);
            } else {
                command += " -g -O0";
                for (const std::string& option : native.options) command += " " + Quoted(option);
                command += " -c " + Quoted(source) + " -o " + Quoted(job->part);
            }
            job->run.program = tools.compiler;
            job->run.command = command;
            // The compile runs in vm, as the batch's own would, so relative paths mean the same in
            // both.
            job->run.directory = module.vmDir;
            toRun.push_back(std::move(job));
        }
    }
    return toRun;
}

// Runs a tool to its end; false with `why` when it could not be started.
bool RunTool(Run& run, std::string& why) {
    Runner runner;
    if (!runner.Start(run, why)) return false;
    runner.WaitOne();
    return true;
}

// The compiler for the word size and what the record says of it: gcc must
// make code of that size (-dumpmachine), asked once for each build of the
// compiler and kept in the record.
bool FindTools(const Options& options, Project& project, std::vector<NativeModule>& natives, Tools& tools,
               Report& report) {
    const std::string& arch = options.native;
    if (options.compiler == "cl") {
        // cl is not asked for its word size here. LinkNative finds a compiler of the wrong size by
        // the machine number of the linked library.
        tools.compiler = FindProgram("cl.exe", project.dir);
        if (tools.compiler.empty()) {
            report.Failed("qvmbuild", "cl.exe was not found: the " + WordSize(arch) +
                                          " compiler environment batch of Visual C++ (" +
                                          (Is64(arch) ? "vcvars64.bat" : "vcvars32.bat") +
                                          ") puts it on PATH.");
            return false;
        }
        // The linker beside cl is preferred, because other toolsets put an unrelated link.exe on
        // PATH.
        const std::string beside = FullPath(DirectoryOf(tools.compiler), "link.exe");
        tools.linker = StateOf(beside).exists ? beside : FindProgram("link.exe", project.dir);
        if (tools.linker.empty()) {
            report.Failed("qvmbuild", "link.exe, Visual C++'s linker, was not found beside " +
                                          tools.compiler + " or on PATH.");
            return false;
        }
        // cl finds its headers through INCLUDE and link its libraries through LIB, so a change of
        // either makes everything out of date, even with the same programs.
        tools.signature = ToolSignature("cl", tools.compiler) + "; " + ToolSignature("link", tools.linker) +
                          "; INCLUDE=" + Environment("INCLUDE") + "; LIB=" + Environment("LIB");
        return true;
    }
    // The compiler whose name tells its word size is tried first. A plain gcc.exe may be of either
    // size, so the machine is checked below in both cases.
    const std::string own = Is64(arch) ? "x86_64-w64-mingw32-gcc.exe" : "i686-w64-mingw32-gcc.exe";
    tools.compiler = FindProgram(own, project.dir);
    if (tools.compiler.empty()) tools.compiler = FindProgram("gcc.exe", project.dir);
    if (tools.compiler.empty()) {
        report.Failed("qvmbuild", "gcc was not found: neither " + own + " nor gcc.exe is on PATH (a " +
                                      WordSize(arch) + " game program needs mingw-w64's " +
                                      (Is64(arch) ? "x86_64" : "i686") + " compiler).");
        return false;
    }
    tools.linker = tools.compiler;
    // The start of every signature that this gcc gets; the machine follows it. An object recorded
    // with the same start and "x86_64-w64-mingw32" after it answers the question without running
    // gcc.
    const std::string signature = ToolSignature("gcc", tools.compiler) + "; machine ";
    std::string machine;
    for (const NativeModule& native : natives)
        for (const auto& object : native.module->record.objects)
            if (machine.empty() && object.second.tools.compare(0, signature.size(), signature) == 0)
                machine = object.second.tools.substr(signature.size());
    // Nothing recorded by this same gcc: a first build, or another compiler since the last one.
    if (machine.empty()) {
        Run probe;
        probe.program = tools.compiler;
        probe.command = Quoted(tools.compiler) + " -dumpmachine";
        probe.directory = project.dir;
        std::string why;
        if (!RunTool(probe, why)) {
            Print(why + "\r\n");
            report.Failed("qvmbuild", tools.compiler + " could not be started.");
            return false;
        }
        // Only the first line counts. No output at all gives an empty machine, which is refused
        // next.
        machine = Trim(Lines(probe.output).empty() ? std::string() : Lines(probe.output)[0]);
        if (probe.exitCode != 0 || machine.empty()) {
            Print(probe.output);
            report.Failed("qvmbuild",
                          tools.compiler + " did not say which machine it compiles for (-dumpmachine).");
            return false;
        }
    }
    const std::string lower = Lower(machine);
    // The dash is part of the test, so the whole first field has to match: "x86_64-w64-mingw32"
    // fits a 64-bit build, and i386 to i686 fit a 32-bit one.
    const bool fits = Is64(arch) ? lower.compare(0, 7, "x86_64-") == 0
                                 : lower.compare(0, 5, "i686-") == 0 || lower.compare(0, 5, "i386-") == 0 ||
                                       lower.compare(0, 5, "i586-") == 0 || lower.compare(0, 5, "i486-") == 0;
    if (!fits) {
        report.Failed("qvmbuild", tools.compiler + " compiles for " + machine + ": a " + WordSize(arch) +
                                      " game program needs mingw-w64's " +
                                      (Is64(arch) ? "x86_64 compiler (x86_64-w64-mingw32-gcc.exe)"
                                                  : "i686 compiler (i686-w64-mingw32-gcc.exe)") +
                                      ".");
        return false;
    }
    // The machine is kept in the signature, where the next build looks for it.
    tools.signature = signature + machine;
    return true;
}

// The link as the record keeps it.
std::string NativeLinkText(const Options& options, const NativeModule& native) {
    // The library's path, the export list and the objects in their order all count, so adding,
    // dropping or moving a file in the list links the module again.
    std::string text =
        "native " + options.native + " " + options.compiler + "\n" + native.library + "\n" + native.def;
    for (const std::string& object : native.objects) text += "\n" + object;
    return Digest(text);
}

// id's 1.32 server module returns ClientConnect's refusal text through an
// int: a 64-bit engine follows the pointer cut to 32 bits.
void WarnOfIntVmMain(const Options& options, const NativeModule& native, Files& files) {
    // A pointer cut to 32 bits is no concern for a 32-bit game, and the other modules are not
    // looked at.
    if (!Is64(options.native) || native.name != "qagame") return;
    for (const CompileLine& line : native.files) {
        const std::string path = FullPath(native.module->vmDir, line.file);
        std::string text;
        DWORD error = 0;
        // A file that cannot be read is passed over, since this only warns and never fails the
        // build.
        if (!ReadWhole(path, text, error)) continue;
        int number = 0;
        const std::string type = VmMainReturnType(text, number);
        if (type.empty()) continue;
        if (type == "int")
            Print(path + "(" + std::to_string(number) +
                  "): warning: vmMain returns int, which holds no pointer of a 64-bit game: for "
                  "GAME_CLIENT_CONNECT it returns ClientConnect's refusal text, and the game crashes when it "
                  "refuses a player. Make it return intptr_t, as ioquake3's code does.\r\n");
        (void)files;
        // The first file that defines vmMain settles it, whatever type it returns.
        return;
    }
}

bool LinkNative(const Options& options, NativeModule& native, const Tools& tools, Files& files,
                Report& report) {
    Module& module = *native.module;
    const std::string& sub = module.given.sub;
    BuildRecord& record = module.record;
    const std::string def = native.def;
    std::vector<std::string> inputs = native.objects;
    inputs.push_back(def);
    // The link is skipped only if its text, the tools, the number of inputs and the library on
    // disk all match, and then each input in turn. The library is checked too, so one that was
    // deleted or replaced is linked again.
    if (record.hasModule && record.module.link == NativeLinkText(options, native) &&
        record.module.tools == tools.signature && record.module.objects.size() == inputs.size() &&
        files.Same(record.module.module)) {
        bool same = true;
        for (size_t i = 0; same && i < inputs.size(); ++i)
            same = Lower(record.module.objects[i].path) == Lower(inputs[i]) &&
                   files.Same(record.module.objects[i]);
        if (same) return true;
    }
    // Cleared before the link, so a link that fails leaves no claim that the library is current,
    // and the next build tries again.
    record.hasModule = false;
    std::vector<Fact> facts;
    // The inputs are observed before the linker reads them, so a change during the link shows up
    // at the next build. The export list comes last, in the order that the check above expects.
    for (const std::string& path : inputs) facts.push_back(files.Observe(path));

    WarnOfIntVmMain(options, native, files);
    const std::string part = PartOf(native.library);
    Run run;
    run.program = tools.linker;
    run.directory = native.archDir;
    if (options.compiler == "cl") {
        // A debugger keeps the program database of a loaded library open:
        // each link writes a new one, and those no longer held go.
        int last = 0;
        const std::string stem = Stem(native.library);
        for (const std::string& path : Matching(native.archDir, stem + "-*.pdb")) {
            // For "qagamex86_64-12.pdb" the stem is "qagamex86_64-12"; past "qagamex86_64" and the
            // dash it leaves "12". Fewer than 9 digits are accepted, so stoi cannot overflow.
            const std::string number = Stem(path).substr(stem.size() + 1);
            if (!number.empty() && number.find_first_not_of("0123456789") == std::string::npos &&
                number.size() < 9)
                last = std::max(last, std::stoi(number));
            // Its number is already counted, so the new name is unused whether or not this file
            // could be deleted: after 12 comes 13.
            Gone(path);
        }
        const std::string pdb = FullPath(native.archDir, stem + "-" + std::to_string(last + 1) + ".pdb");
        // The program database and the import library go to the arch folder, which leaves the
        // folder the game loads from with the library alone.
        run.command = Quoted(tools.linker) + " /nologo /DLL /DEBUG /INCREMENTAL:NO " + Quoted("/PDB:" + pdb) +
                      " " + Quoted("/IMPLIB:" + FullPath(native.archDir, stem + ".lib")) + " " +
                      Quoted("/DEF:" + def) + " " + Quoted("/OUT:" + part);
        for (const std::string& object : native.objects) run.command += " " + Quoted(object);
    } else {
        // gcc takes the .def file as one more input and exports the names it lists.
        run.command = Quoted(tools.linker) + " -shared -g -o " + Quoted(part);
        for (const std::string& object : native.objects) run.command += " " + Quoted(object);
        run.command += " " + Quoted(def);
    }
    std::string why;
    if (!RunTool(run, why)) {
        Print(why + "\r\n");
        report.Failed(sub, "the linker could not be started.");
        return false;
    }
    std::string output = run.output;
    // Ends the linker's last line, so that what is printed next starts on a line of its own. The
    // output is shown after a good link too, since it can hold warnings.
    if (!output.empty() && output.back() != '\n') output += "\r\n";
    Print(output);
    // An exit code of 0 is not enough: the file has to be there as well.
    if (run.exitCode != 0 || !StateOf(part).exists) {
        Remove(part);
        report.Failed(sub, run.exitCode != 0 ? "the link of " + FileName(native.library) +
                                                   " failed (exit code " + std::to_string(run.exitCode) + ")."
                                             : "the linker did not write " + part + ".");
        return false;
    }
    // The engines call only these two: a library without one is refused
    // when the game starts, and the game falls back to the bytecode.
    uint16_t machine = 0;
    std::vector<std::string> names;
    // The checks from here on read the file under its part name, so a library that fails them
    // never stands under the name the game loads.
    if (!ReadExports(part, machine, names, why)) {
        Remove(part);
        report.Failed(sub, why);
        return false;
    }
    if (machine != (Is64(options.native) ? kMachineAmd64 : kMachineI386)) {
        Remove(part);
        report.Failed(sub, FileName(native.library) + " was linked for another machine than a " +
                               WordSize(options.native) + " game program's.");
        return false;
    }
    std::string missing;
    for (const char* name : {"vmMain", "dllEntry"}) {
        bool found = false;
        // Names are compared exactly, so a decorated one such as "_vmMain@52" does not count as
        // "vmMain".
        for (const std::string& exported : names) found = found || exported == name;
        if (!found) missing += std::string(missing.empty() ? "" : " and ") + name;
    }
    if (!missing.empty()) {
        Remove(part);
        report.Failed(sub, native.name + ": " + FileName(native.library) + " does not export " + missing +
                               ", which the game calls (the exports are those of " + def + ").");
        return false;
    }
    // The move does not replace an existing file, so the old library has to be out of the way
    // first. If why is empty, setting it aside worked and the move itself failed.
    if (!PutAside(native.library, false, why) ||
        !MoveFileExA(part.c_str(), native.library.c_str(), MOVEFILE_WRITE_THROUGH)) {
        if (why.empty())
            why = native.library + " could not be written: " + SystemReason(GetLastError()) + ".";
        Remove(part);
        report.Failed(sub, why);
        return false;
    }
    // What is known of the library is from before the link, so it is dropped before the new file
    // is observed for the record.
    files.Forget(native.library);
    record.hasModule = true;
    record.module.link = NativeLinkText(options, native);
    record.module.tools = tools.signature;
    record.module.objects = facts;
    record.module.module = files.Observe(native.library);
    record.module.hasCopy = false;
    module.unsaved = true;
    // Saved at once, so this link is not repeated if a later module fails or the build is stopped.
    module.SaveRecord(true);
    module.linked = true;
    return true;
}

// The module's other names in the folder, which an engine might load in
// place of this build's.
bool RemoveOtherNames(const NativeModule& native, std::string& why) {
    // A build for x86_64 clears qagame.dll and qagamex86.dll, for example, so the folder holds a
    // module under one name at a time. These are deleted where possible and renamed only if held.
    const std::string folder = DirectoryOf(native.library);
    for (const std::string& name :
         {native.name + ".dll", native.name + "x86.dll", native.name + "x86_64.dll"}) {
        const std::string path = FullPath(folder, name);
        if (Lower(path) == Lower(native.library)) continue;
        if (!PutAside(path, true, why)) return false;
    }
    return true;
}

// Meant for a build that went well: whatever was not compiled is counted as up to date.
void Summary(const NativeModule& native) {
    const Module& module = *native.module;
    const int total = static_cast<int>(native.files.size());
    Print(module.given.sub + ": " + std::to_string(module.compiled) + " compiled, " +
          std::to_string(total - module.compiled) + " up to date; " +
          (module.linked ? "linked " + native.library + "." : native.library + " is up to date.") + "\r\n");
}

}  // namespace

std::string AsideName(const std::string& path) {
    const std::string stem = Stem(path);
    const std::string extension = FileName(path).substr(stem.size());
    // The first free number is taken: qagamex86_64.dll becomes qagamex86_64-aside-1.dll, or -2
    // while the first is still there. BuildNative finds these files again by "-aside-", so the two
    // have to change together.
    for (int n = 1;; ++n) {
        const std::string aside =
            FullPath(DirectoryOf(path), stem + "-aside-" + std::to_string(n) + extension);
        if (!StateOf(aside).exists) return aside;
    }
}

// Reads the text line by line and does not parse C. Only a line that begins with a letter or
// underscore is considered, which passes over indented calls, preprocessor lines and comments that
// open a line. An empty result means no definition was recognised.
std::string VmMainReturnType(const std::string& text, int& line) {
    const std::vector<std::string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        const size_t at = l.find("vmMain");
        if (at == std::string::npos || l.empty() ||
            !(std::isalpha(static_cast<unsigned char>(l[0])) || l[0] == '_'))
            continue;
        // Six is the length of "vmMain". The bracket has to come next, so a longer name such as
        // vmMainLoop is refused.
        const size_t paren = l.find_first_not_of(" \t", at + 6);
        if (paren == std::string::npos || l[paren] != '(') continue;
        // A declaration ends in ";" on its line; a definition does not.
        const std::string trimmed = Trim(l);
        if (!trimmed.empty() && trimmed.back() == ';') continue;
        // "Q_EXPORT intptr_t vmMain( int command" gives the words Q_EXPORT and intptr_t, and the
        // last is the type. In "intptr_t QDECL vmMain(" the calling convention comes last and is
        // taken off first.
        std::vector<std::string> words = Words(l.substr(0, at));
        while (!words.empty() &&
               (words.back() == "QDECL" || words.back() == "__cdecl" || words.back() == "Q_EXPORT"))
            words.pop_back();
        // Nothing is left when the type stands on the line above, and the search goes on.
        if (words.empty()) continue;
        line = static_cast<int>(i) + 1;
        return words.back();
    }
    return std::string();
}

std::string NativeCompileFailure(const std::string& file, const std::string& output,
                                 const std::string& arch) {
    // gcc: "<header>:<line>:<column>: error: #error <text>"; cl:
    // "<header>(<line>): fatal error C1189: #error: <text>".
    for (const std::string& line : Lines(output)) {
        const size_t at = line.find("#error");
        // A message has "error" before "#error"; the source line that gcc repeats under it has
        // not, so it is passed over and the message itself is used.
        if (at == std::string::npos || Lower(line).find("error", 0) >= at) continue;
        // The header: the last name ending in ".h" before the message that
        // a line number follows (a drive's colon may come before it).
        size_t end = std::string::npos;
        // In "C:\q3\q_platform.h:250:2: error: #error" the ".h" is followed by a colon and a
        // digit, so the header ends there. The colon after the drive plays no part, and a ".h"
        // inside the message's own text lies past the limit.
        for (size_t h = line.find(".h"); h != std::string::npos && h < at; h = line.find(".h", h + 1))
            if (h + 3 < line.size() && (line[h + 2] == ':' || line[h + 2] == '(') &&
                std::isdigit(static_cast<unsigned char>(line[h + 3])))
                end = h + 2;
        if (end == std::string::npos) continue;
        const std::string header = line.substr(0, end);
        const std::string text = Lower(line.substr(at));
        // Either the header's name or the message has to point to the platform. An #error about
        // something else gets the plain sentence at the end, because the code may well build for
        // this word size.
        const bool platform = Lower(FileName(header)).find("platform") != std::string::npos ||
                              text.find("architecture") != std::string::npos ||
                              text.find("not supported") != std::string::npos ||
                              text.find("cpu") != std::string::npos;
        if (!platform) continue;
        // compile.bat shows the reason through a quoted for list.
        std::string said = Trim(line.substr(at));
        said.erase(std::remove(said.begin(), said.end(), '"'), said.end());
        return file + " did not compile: its platform header " + FileName(header) + " has no case for a " +
               WordSize(arch) + " (" + arch + ") library and stops the compile (" + said +
               "). This game code cannot be built for a " + WordSize(arch) + " game program as it is.";
    }
    return file + " did not compile.";
}

int BuildNative(const Options& options, Project& project, Report& report, const std::string& reportFile,
                int jobs, FolderHold& hold) {
    // Given its full size at once, so that nothing moves later: jobs and loops point into these
    // elements.
    std::vector<NativeModule> natives(project.modules.size());
    for (size_t i = 0; i < project.modules.size() && !report.failing(); ++i) {
        Module& module = project.modules[i];
        NativeModule& native = natives[i];
        native.module = &module;
        native.name = ModuleName(module);
        native.archDir = FullPath(module.vmDir, options.native);
        // The module folder is <game>\<mod>\vm, and the library goes one level up, into the mod's
        // own folder.
        native.library = FullPath(DirectoryOf(module.Folder()),
                                  LibraryName(native.name, options.native, options.plainNames));
        // CreateDirectoryA makes one level at a time, so vm has to come before the arch folder
        // inside it.
        for (const std::string& dir : {module.vmDir, native.archDir})
            if (!StateOf(dir).exists && !CreateDirectoryA(dir.c_str(), nullptr)) {
                report.Failed(module.given.sub,
                              dir + " could not be made: " + SystemReason(GetLastError()) + ".");
                break;
            }
        if (report.failing()) break;
        // Part files left by a build that was stopped. The caller already holds the folders, so
        // they cannot belong to a build that is still running.
        RemoveMatching(native.archDir, std::string("*-") + kPart + ".*");
        RemoveMatching(DirectoryOf(native.library), native.name + "*-" + kPart + ".dll");
        // Libraries set aside by earlier builds go once no program holds
        // them.
        for (const std::string& aside : Matching(DirectoryOf(native.library), native.name + "*-aside-*.dll"))
            Gone(aside);
        // The record lies beside the objects, so each word size has its own, apart from the
        // bytecode's in vm.
        module.record.Load(native.archDir);
        if (!CollectFiles(module, native, report)) break;
        native.options = NativeOptions(module);
        native.def = OwnDef(module, native);
        if (native.def.empty()) {
            // The two names every engine calls.
            native.def = FullPath(native.archDir, native.name + ".def");
            DWORD error = 0;
            const std::string text = "EXPORTS\r\n\tdllEntry\r\n\tvmMain\r\n";
            std::string now;
            // Written only when its content differs. Writing it anew each time would change an
            // input of the link and could make the library look out of date.
            if ((!ReadWhole(native.def, now, error) || now != text) && !ReplaceWhole(native.def, text, error))
                report.Failed(module.given.sub,
                              native.def + " could not be written: " + SystemReason(error) + ".");
        }
    }
    Tools tools;
    Files files;
    const uint64_t start = Now();
    // The result can be ignored, because each failure in FindTools is also put into the report,
    // which the next steps check.
    if (!report.failing()) FindTools(options, project, natives, tools, report);
    std::vector<std::unique_ptr<Job>> toRun;
    if (!report.failing()) toRun = PlanNative(options, project, natives, tools, files);
    if (!report.failing()) RunJobs(toRun, jobs, files, report);
    // Done after a failure too, so the compiles that succeeded are not run again by the next
    // build.
    for (NativeModule& native : natives)
        if (native.module) native.module->SaveRecord(true);
    for (NativeModule& native : natives) {
        if (report.failing()) break;
        // Also true when the library was up to date, so the other names are cleared in that case
        // as well.
        if (!LinkNative(options, native, tools, files, report)) break;
        std::string why;
        if (!RemoveOtherNames(native, why))
            report.Failed(native.module->given.sub, why);
        else
            native.module->built = true;
    }
    if (report.failing()) {
        // Nothing that this build could have left is taken for its result;
        // a library a program holds is renamed aside, never overwritten.
        for (NativeModule& native : natives) {
            // Modules finished before the failure keep their libraries; the others lose even an
            // old one. A rename that fails here is only printed, since the build has failed
            // already.
            if (!native.module || native.module->built) continue;
            std::string why;
            if (!PutAside(native.library, false, why)) Print(why + "\r\n");
        }
    }
    const int refreshed = files.refreshed();
    for (NativeModule& native : natives) {
        if (!native.module) continue;
        // The links have added to the records since the save above, so they are settled and saved
        // once more, again after a failure too.
        if (Settle(native.module->record, files, start) || refreshed > 0) native.module->unsaved = true;
        native.module->SaveRecord(true);
    }
    if (report.failing()) {
        report.Write(reportFile);
        return kFailed;
    }
    std::vector<std::string> linked;
    for (const NativeModule& native : natives) {
        Summary(native);
        // Modules can share a folder, and its games need to be told only once. Folders where
        // nothing was linked are left out, so a build that changed nothing reloads no game.
        bool listed = false;
        for (const std::string& folder : linked)
            listed = listed || Lower(folder) == Lower(native.module->Folder());
        if (native.module->linked && !listed) linked.push_back(native.module->Folder());
    }
    // Let go before the games are asked, so that a slow answer does not keep the folders from
    // another build.
    hold.Release();
    if (!options.templates && !options.noReload && !linked.empty()) ReloadRunningGames(linked);
    return kBuilt;
}

}  // namespace qvmbuild

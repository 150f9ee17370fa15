// The edit-compile loop of a project the size of the published game source:
// the three modules built by compile.bat as it stands, the subproject
// batches compiling one file after another, against the same build handed to
// qvmbuild, and then the builds that follow a small change.
//
// The project is made at run time from the build templates beside this
// program (the build's copies of templates/), as setup installs them into the
// game source: compile.bat makes the subproject batches and q3asm project
// files from them, and the tree holds a C file for every compile line of the
// templates, each including the headers its module includes in the published
// source (q_shared.h and bg_public.h by everything, g_local.h by every game
// file, cg_local.h by every cgame file, ui_local.h by every menu file, the
// bots' headers and menudef.h by the bots). The toolchain is the stand-in
// one, its lcc spending processor time in proportion to what it reads, so
// that the average compile costs about a quarter of a second, as the real
// one does on the real source.
//
// The builds with qvmbuild run compile.bat with qvmbuild.exe beside it, the
// baseline without. The stand-in compiler comes in two shapes: one that
// only spends processor time, and one shaped as the real one is, which
// starts its preprocessor and compiler as programs of their own for each
// file and spends most of its time starting them (under Wine a start costs
// more than the compile of an average file).
//
// A third section runs the same builds with a real toolchain on the
// published game source, when TARNWICK_BENCH_REAL_TOOLCHAIN names a folder
// holding lcc.exe, q3cpp.exe, q3rcc.exe and q3asm.exe (either build of them)
// and TARNWICK_BENCH_REAL_SOURCE names the source's code folder (game,
// cgame, ui, q3_ui, ...), both as Windows paths. It copies the four module
// folders and menudef.h (from the ui folder beside code) into a folder of
// its own, installs the templates and gamesource.dat there as setup does,
// and builds that source as project 1, into its own vm folder. Without the
// two variables it says how to run it and skips it.
//
// Every figure is a ratio against the full build without qvmbuild of the
// same run and shape. Goals on 2 processors: full build 0.80 or less,
// nothing changed 0.03 or less, one C file changed 0.10 or less, every
// source and header written again with the same content (a branch
// switched and switched back) 0.10 or less. Every change is one of content;
// the build goes by content, not by file times.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "qvmbuild/Batch.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

using bench::Median;
using bench::Now;
using tarnwick_test::ReadBytes;
using tarnwick_test::WriteBytes;

namespace {

using qvmbuild::Lines;

const char* const kModules[] = {"ui", "cgame", "game"};
// Processor time of the average compile, in seconds.
const double kCompileCost = 0.25;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    return text;
}

// The project's headers: where each stands, what it includes, how big it is.
struct Header {
    const char* path;  // below the project
    std::vector<std::string> includes;
    size_t size;
};
const Header kHeaders[] = {
    {"game\\q_shared.h", {}, 36000},
    {"game\\bg_public.h", {}, 20000},
    {"game\\g_public.h", {}, 8000},
    {"game\\g_local.h", {"q_shared.h", "bg_public.h", "g_public.h"}, 30000},
    {"game\\ai_main.h", {}, 8000},
    {"game\\chars.h", {}, 4000},
    {"botlib\\botlib.h", {}, 16000},
    {"botlib\\be_aas.h", {}, 6000},
    {"cgame\\tr_types.h", {}, 6000},
    {"cgame\\cg_public.h", {}, 6000},
    {"cgame\\cg_local.h", {"../game/q_shared.h", "tr_types.h", "../game/bg_public.h", "cg_public.h"}, 46000},
    {"ui\\ui_public.h", {}, 6000},
    {"ui\\menudef.h", {}, 9000},
    {"q3_ui\\keycodes.h", {}, 2500},
    {"q3_ui\\ui_local.h",
     {"../game/q_shared.h", "../cgame/tr_types.h", "../ui/ui_public.h", "keycodes.h", "../game/bg_public.h"},
     50000},
};

// What a C file includes, by its name, as in the published source.
std::vector<std::string> IncludesOf(const std::string& name) {
    if (name.compare(0, 3, "cg_") == 0) return {"cg_local.h"};
    if (name.compare(0, 3, "ui_") == 0) return {"ui_local.h"};
    if (name.compare(0, 3, "ai_") == 0)
        return {"g_local.h", "../botlib/botlib.h", "../botlib/be_aas.h", "ai_main.h",
                "chars.h",   "../../ui/menudef.h"};
    if (name.compare(0, 2, "g_") == 0) return {"g_local.h"};
    if (name.compare(0, 2, "q_") == 0) return {"q_shared.h"};
    return {"q_shared.h", "bg_public.h"};
}

struct Tree {
    std::string base, project;
    std::string log;  // the stand-ins' log; "" for a real toolchain, which keeps none
    std::map<std::string, std::vector<std::string>> compiles;  // module: its C files as its batch names them
    size_t compileCount = 0;
    double averageBytes = 0;         // that one compile reads
    std::vector<std::string> files;  // every source and header, full paths
};

bool MakeProject(Tree& tree) {
    bench::Generator gen;
    const std::string programs = tarnwick_test::ProgramDirectory();
    for (const std::string& d : {tree.base, tree.project, tree.base + "\\bin_nt"})
        if (!CreateDirectoryA(d.c_str(), nullptr)) return false;
    for (const char* d : {"game", "cgame", "ui", "q3_ui", "botlib"})
        if (!CreateDirectoryA((tree.project + "\\" + d).c_str(), nullptr)) return false;
    // The templates, as setup installs them into the source directory.
    for (const std::string& name : tarnwick_test::kTemplates)
        if (!CopyFileA((programs + "\\" + name).c_str(), (tree.project + "\\" + name).c_str(), FALSE))
            return false;
    // The toolchain beside the source, as in the game's own layout.
    std::string why;
    if (!tarnwick_test::PlaceToolchain(tree.base + "\\bin_nt", why))
        return fprintf(stderr, "%s\n", why.c_str()), false;

    std::map<std::string, size_t> sizes;  // full path, lower case: bytes
    std::map<std::string, std::vector<std::string>> includedBy;
    for (const Header& h : kHeaders) {
        std::string text;
        for (const std::string& inc : h.includes) text += "#include \"" + inc + "\"\n";
        text += gen.Text(h.size) + "\n";
        WriteBytes(tree.project + "\\" + h.path, text);
        tree.files.push_back(tree.project + "\\" + h.path);
        const std::string key = Lower(tree.project + "\\" + h.path);
        sizes[key] = text.size();
        for (const std::string& inc : h.includes) {
            const std::string dir = key.substr(0, key.rfind('\\'));
            std::string target = inc;
            std::replace(target.begin(), target.end(), '/', '\\');
            char full[MAX_PATH];
            GetFullPathNameA((dir + "\\" + target).c_str(), MAX_PATH, full, nullptr);
            includedBy[key].push_back(Lower(full));
        }
    }
    for (const char* stub : {"game\\g_syscalls.asm", "cgame\\cg_syscalls.asm", "ui\\ui_syscalls.asm"})
        WriteBytes(tree.project + "\\" + stub, "code\r\n");
    // The forwarder that Tarnwick writes beside each subproject batch, which
    // the batches call as ..\compile when they run as they stand.
    for (const char* module : kModules)
        WriteBytes(tree.project + "\\" + module + "\\compile.bat", "@call \"%~dp0..\\compile.bat\" %*\r\n");

    // A C file for each compile line of the templates.
    uint64_t bytesRead = 0;
    for (const char* module : kModules) {
        for (const std::string& raw : Lines(ReadBytes(tree.project + "\\" + module + ".dat"))) {
            const std::string prefix = "call ..\\compile ";
            if (Lower(raw).compare(0, prefix.size(), prefix) != 0) continue;
            const std::string file = raw.substr(prefix.size());
            tree.compiles[module].push_back(file);
            std::string relative = file;
            std::replace(relative.begin(), relative.end(), '/', '\\');
            char full[MAX_PATH];
            GetFullPathNameA((tree.project + "\\" + module + "\\vm\\" + relative).c_str(), MAX_PATH, full,
                             nullptr);
            const std::string path = full;
            const std::string name = path.substr(path.rfind('\\') + 1);
            if (GetFileAttributesA(path.substr(0, path.rfind('\\')).c_str()) == INVALID_FILE_ATTRIBUTES)
                return fprintf(stderr, "%s: no such folder in the tree\n", path.c_str()), false;
            std::string text;
            std::vector<std::string> reads;
            const std::string dir = Lower(path.substr(0, path.rfind('\\')));
            for (const std::string& inc : IncludesOf(name)) {
                text += "#include \"" + inc + "\"\n";
                std::string target = inc;
                std::replace(target.begin(), target.end(), '/', '\\');
                char header[MAX_PATH];
                GetFullPathNameA((dir + "\\" + target).c_str(), MAX_PATH, header, nullptr);
                reads.push_back(Lower(header));
            }
            text += gen.Text(gen.Size(8000, 60000)) + "\n";
            WriteBytes(path, text);
            tree.files.push_back(path);
            // What lcc reads for it: the file and each header once.
            std::set<std::string> seen;
            uint64_t bytes = text.size();
            while (!reads.empty()) {
                std::string header = reads.back();
                reads.pop_back();
                // menudef.h of the bots is the project's own ui folder's.
                if (header.find("\\menudef.h") != std::string::npos)
                    header = Lower(tree.project + "\\ui\\menudef.h");
                if (!seen.insert(header).second) continue;
                bytes += sizes[header];
                for (const std::string& next : includedBy[header]) reads.push_back(next);
            }
            bytesRead += bytes;
            ++tree.compileCount;
        }
    }
    tree.averageBytes = tree.compileCount ? static_cast<double>(bytesRead) / tree.compileCount : 0;
    return tree.compileCount > 0;
}

// Runs a command line in the project directory with no console input, as a
// log or CI would; waits for it and all it started. Its exit code; its
// output (or why it did not start) in `output`.
int RunCommand(const std::string& program, const std::string& commandLine, const std::string& directory,
               std::string& output) {
    const tarnwick_test::Captured run = tarnwick_test::RunCaptured(program, commandLine, directory, INFINITE);
    output = run.started ? run.output : run.why;
    return run.started ? static_cast<int>(run.code) : -1;
}

class Builds {
public:
    explicit Builds(Tree& tree) : m_tree(tree) {}

    // The whole build by compile.bat, with or without qvmbuild; its time,
    // and how many files it compiled in `compiled`. Negative on failure.
    double Run(bool withQvmBuild, size_t& compiled) {
        DeleteFileA(m_tree.log.c_str());
        const std::string beside = m_tree.project + "\\qvmbuild.exe";
        std::string why;
        DeleteFileA(beside.c_str());
        if (withQvmBuild &&
            !tarnwick_test::PlaceProgram(tarnwick_test::ProgramDirectory() + "\\qvmbuild.exe", beside, why))
            return Failed(why);
        std::string output;
        const double start = Now();
        if (RunCommand("", "cmd.exe /c \"" + m_tree.project + "\\compile.bat\"", m_tree.project, output) != 0)
            return Failed("compile.bat failed:\n" + output);
        const double took = Now() - start;
        DeleteFileA(beside.c_str());
        for (const char* module : kModules)
            if (GetFileAttributesA(ModuleFile(module).c_str()) == INVALID_FILE_ATTRIBUTES)
                return Failed("no " + ModuleFile(module) + " after the build:\n" + output);
        compiled = 0;
        if (m_tree.log.empty()) {
            compiled = CompilesIn(output);
            return took;
        }
        // No compile, no log.
        if (GetFileAttributesA(m_tree.log.c_str()) != INVALID_FILE_ATTRIBUTES)
            for (const std::string& line : Lines(ReadBytes(m_tree.log)))
                compiled += line.compare(0, 4, "lcc\t") == 0;
        return took;
    }

    // Every object and module removed, as before a first build.
    void Clean() {
        for (const char* module : kModules) {
            const std::string vm = m_tree.project + "\\" + module + "\\vm";
            WIN32_FIND_DATAA found;
            HANDLE find = FindFirstFileA((vm + "\\*.asm").c_str(), &found);
            if (find != INVALID_HANDLE_VALUE) {
                do DeleteFileA((vm + "\\" + found.cFileName).c_str());
                while (FindNextFileA(find, &found));
                FindClose(find);
            }
            DeleteFileA(ModuleFile(module).c_str());
        }
        DeleteFileA((m_tree.project + "\\vm\\qagame.qvm").c_str());
    }

    // An edit: a line more. `declaration` makes it one that may stand in a
    // header of many files (a definition there would be defined twice).
    static void Edit(const std::string& path, int round, bool declaration = false) {
        WriteBytes(path, ReadBytes(path) + (declaration ? "extern " : "") + "int bench_edit_" +
                             std::to_string(round) + ";\n");
    }

    // Every source and header written again, as it was.
    void RewriteAll() {
        for (const std::string& file : m_tree.files) WriteBytes(file, ReadBytes(file));
    }

    std::vector<std::string> failures;

private:
    // What a build's output says it compiled, where no log counts it:
    // qvmbuild's "<module>: <n> compiled, ..." lines, or else the file
    // names that compile.bat echoes before each compile ("../g_main.c").
    static size_t CompilesIn(const std::string& output) {
        size_t counted = 0, echoed = 0;
        for (const std::string& line : Lines(output)) {
            const size_t colon = line.find(": ");
            const size_t word = line.find(" compiled, ");
            if (colon != std::string::npos && word != std::string::npos && colon < word)
                counted += static_cast<size_t>(atoi(line.c_str() + colon + 2));
            if (line.size() > 5 && line.compare(0, 2, "..") == 0 &&
                Lower(line.substr(line.size() - 2)) == ".c")
                ++echoed;
        }
        return counted > 0 ? counted : echoed;
    }

    // The module as the generated q3asm project files name it.
    std::string ModuleFile(const std::string& module) const {
        return m_tree.project + "\\vm\\" + module + ".qvm";
    }

    double Failed(const std::string& why) {
        failures.push_back(why);
        return -1;
    }

    Tree& m_tree;
};

// The builds of one section, each printed as a ratio against the full build
// without qvmbuild: the full build with it, then, `rounds` times each, the
// builds after nothing changed, after an edit of game\g_cmds.c, after an
// edit of cgame\cg_local.h and after every source and header was written
// again as it was. `warmUp` runs one full build first, unmeasured (for the
// stand-ins' project it also makes the subproject batches). False when a
// build failed (builds.failures says why).
bool MeasureSection(Tree& tree, Builds& builds, const std::string& name, int rounds, bool warmUp) {
    size_t compiled = 0;
    if (warmUp) {
        builds.Clean();
        builds.Run(false, compiled);
    }
    builds.Clean();
    const double baseline = builds.Run(false, compiled);
    const size_t baselineCompiles = compiled;
    builds.Clean();
    const double full = builds.Run(true, compiled);
    const size_t fullCompiles = compiled;

    struct Case {
        const char* what;
        std::function<void(int)> change;
        double goal;
        std::vector<double> times = {};
        size_t compiled = 0;
    };
    std::vector<Case> cases = {
        {"nothing changed", [](int) {}, 0.03},
        {"one C file changed (game\\g_cmds.c)",
         [&](int round) { Builds::Edit(tree.project + "\\game\\g_cmds.c", round); }, 0.10},
        {"a header all of one module's files include changed (cgame\\cg_local.h)",
         [&](int round) { Builds::Edit(tree.project + "\\cgame\\cg_local.h", round, true); }, 0},
        {"every source and header written again with the same content", [&](int) { builds.RewriteAll(); },
         0.10},
    };
    for (int r = 0; r < rounds && builds.failures.empty(); ++r) {
        for (Case& c : cases) {
            c.change(r);
            c.times.push_back(builds.Run(true, c.compiled));
        }
    }
    if (!builds.failures.empty()) return false;

    printf("qvmbuild, %s: full build without qvmbuild (the baseline): %.1f s, %lu compiles\n", name.c_str(),
           baseline, static_cast<unsigned long>(baselineCompiles));
    printf(
        "qvmbuild, %s: full build with qvmbuild vs without: %.2f (%.1f s, %lu compiles; goal on 2 "
        "processors 0.80 or less)\n",
        name.c_str(), full / baseline, full, static_cast<unsigned long>(fullCompiles));
    for (const Case& c : cases) {
        const double t = Median(c.times);
        printf("qvmbuild, %s: %s vs full build without: %.3f (%.2f s, %lu compiles, median of %d",
               name.c_str(), c.what, t / baseline, t, static_cast<unsigned long>(c.compiled), rounds);
        if (c.goal > 0) printf("; goal on 2 processors %.2f or less", c.goal);
        printf(")\n");
    }
    fflush(stdout);
    return true;
}

std::string Variable(const char* name) {
    std::vector<char> value(32767);
    const DWORD n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    return n > 0 && n < value.size() ? std::string(value.data(), n) : std::string();
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// The files of `from` (not its folders) copied into `to`, which is made; the
// .c and .h files among them added to `sources`.
bool CopyFolderFiles(const std::string& from, const std::string& to, std::vector<std::string>& sources) {
    if (!CreateDirectoryA(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        const std::string name = found.cFileName;
        ok = ok && CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE);
        const std::string lower = Lower(name);
        if (lower.size() > 2 &&
            (lower.substr(lower.size() - 2) == ".c" || lower.substr(lower.size() - 2) == ".h"))
            sources.push_back(to + "\\" + name);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return ok;
}

// The published source's module folders copied into <base>\code, with
// menudef.h in <base>\ui as the published layout keeps it beside code, and
// the templates, qvmbuild.exe and gamesource.dat installed as setup installs
// them: the copy is project 1, built from the templates into code\vm.
bool MakeRealProject(Tree& tree, const std::string& published) {
    const std::string programs = tarnwick_test::ProgramDirectory();
    for (const std::string& d : {tree.base, tree.project})
        if (!CreateDirectoryA(d.c_str(), nullptr)) return false;
    for (const char* module : {"game", "cgame", "ui", "q3_ui"})
        if (!CopyFolderFiles(published + "\\" + module, tree.project + "\\" + module, tree.files))
            return fprintf(stderr, "%s\\%s could not be copied\n", published.c_str(), module), false;
    const std::string menus = published + "\\..\\ui\\menudef.h";
    if (IsFile(menus)) {
        const std::string to = tree.base + "\\ui";
        CreateDirectoryA(to.c_str(), nullptr);
        if (!CopyFileA(menus.c_str(), (to + "\\menudef.h").c_str(), FALSE)) return false;
        tree.files.push_back(to + "\\menudef.h");
    }
    for (const std::string& name : tarnwick_test::kTemplates)
        if (!CopyFileA((programs + "\\" + name).c_str(), (tree.project + "\\" + name).c_str(), FALSE))
            return false;
    WriteBytes(tree.project + "\\gamesource.dat", tree.project + "\r\n");
    for (const char* module : kModules) {
        size_t n = 0;
        for (const std::string& raw : Lines(ReadBytes(tree.project + "\\" + module + ".dat")))
            n += Lower(raw).compare(0, 16, "call ..\\compile ") == 0;
        tree.compiles[module].resize(n);
        tree.compileCount += n;
    }
    return tree.compileCount > 0;
}

// The section with a real toolchain, when the two variables name one and
// the published source; else a line on how to run it. False when it ran and
// failed.
bool MeasureRealToolchain(int rounds) {
    const std::string tools = Variable("TARNWICK_BENCH_REAL_TOOLCHAIN");
    const std::string published = Variable("TARNWICK_BENCH_REAL_SOURCE");
    if (tools.empty() || published.empty()) {
        printf(
            "qvmbuild, real toolchain: skipped; to run it, set TARNWICK_BENCH_REAL_TOOLCHAIN to the Windows "
            "path of a folder holding lcc.exe, q3cpp.exe, q3rcc.exe and q3asm.exe and "
            "TARNWICK_BENCH_REAL_SOURCE to that of the published game source's code folder\n");
        fflush(stdout);
        return true;
    }
    for (const char* tool : {"lcc.exe", "q3cpp.exe", "q3rcc.exe", "q3asm.exe"})
        if (!IsFile(tools + "\\" + tool)) {
            fprintf(stderr, "qvmbuild, real toolchain: %s\\%s is missing\n", tools.c_str(), tool);
            return false;
        }
    // The engine project's lcc, started by its name as the batches start
    // it, finds its parts only through LCCDIR; the original one finds them
    // on PATH and must not have LCCDIR (it would look for cpp.exe there).
    // Only the engine project's driver knows -lcppdir.
    const bool engine = ReadBytes(tools + "\\lcc.exe").find("-lcppdir=") != std::string::npos;
    std::unique_ptr<tarnwick_test::ScopedEnvironment> path, lccDir;
    path = std::make_unique<tarnwick_test::ScopedEnvironment>("PATH", tools + ";" + Variable("PATH"));
    if (engine && Variable("LCCDIR").empty())
        lccDir = std::make_unique<tarnwick_test::ScopedEnvironment>("LCCDIR", tools);
    else if (!engine)
        lccDir = std::make_unique<tarnwick_test::ScopedEnvironment>("LCCDIR", nullptr);

    Tree tree;
    tree.base = bench::RunDirectory("tarnwick-qvmbuild-real");
    tree.project = tree.base + "\\code";
    tarnwick_test::RemoveTree(tree.base);
    if (!MakeRealProject(tree, published)) {
        fprintf(stderr, "qvmbuild, real toolchain: could not copy %s into %s\n", published.c_str(),
                tree.base.c_str());
        return false;
    }
    const std::string name = "real toolchain (" +
                             std::string(engine ? "the engine project's" : "the original") + " build in " +
                             tools + ")";
    printf("qvmbuild, %s: the published source as project 1, %lu compiles (ui %lu, cgame %lu, game %lu)\n",
           name.c_str(), static_cast<unsigned long>(tree.compileCount),
           static_cast<unsigned long>(tree.compiles["ui"].size()),
           static_cast<unsigned long>(tree.compiles["cgame"].size()),
           static_cast<unsigned long>(tree.compiles["game"].size()));
    fflush(stdout);
    Builds builds(tree);
    const bool measured = MeasureSection(tree, builds, name, rounds, false);
    tarnwick_test::RemoveTree(tree.base);
    for (const std::string& f : builds.failures) fprintf(stderr, "failed: %s\n", f.c_str());
    return measured;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    Tree tree;
    tree.base = bench::RunDirectory("tarnwick-qvmbuild-bench");
    tree.project = tree.base + "\\source";
    tree.log = tree.base + "\\standins.log";
    tarnwick_test::RemoveTree(tree.base);
    if (!MakeProject(tree)) {
        fprintf(stderr, "could not make the project in %s\n", tree.base.c_str());
        return 1;
    }
    // The stand-ins: the original build of the toolchain, on PATH as
    // compile.bat puts it there, logging each compile.
    const std::string path = Variable("PATH");
    SetEnvironmentVariableA("PATH", (tree.base + "\\bin_nt;" + path).c_str());
    SetEnvironmentVariableA("STANDIN_LOG", tree.log.c_str());
    SetEnvironmentVariableA("STANDIN_LCC_BUILD", "original");
    SetEnvironmentVariableA("QVMBUILD_JOBS", nullptr);

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const DWORD processors = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    printf(
        "qvmbuild: %lu processors; %lu compiles (ui %lu, cgame %lu, game %lu), %.0f KB read per compile on "
        "average\n",
        static_cast<unsigned long>(processors ? processors : info.dwNumberOfProcessors),
        static_cast<unsigned long>(tree.compileCount), static_cast<unsigned long>(tree.compiles["ui"].size()),
        static_cast<unsigned long>(tree.compiles["cgame"].size()),
        static_cast<unsigned long>(tree.compiles["game"].size()), tree.averageBytes / 1e3);
    fflush(stdout);

    // The two shapes of the compiler: processor time alone, a quarter of a
    // second a file; and the real one's, which starts two programs a file
    // and spends a twentieth of a second of processor time besides.
    const struct Shape {
        const char* name;
        double cost;  // processor seconds a compile
        const char* startsParts;
    } shapes[] = {{"processor time only", kCompileCost, "0"}, {"the real tools' shape", 0.05, "1"}};
    Builds builds(tree);
    for (const Shape& shape : shapes) {
        SetEnvironmentVariableA("STANDIN_LCC_COST_US_PER_BYTE",
                                std::to_string(shape.cost * 1e6 / tree.averageBytes).c_str());
        SetEnvironmentVariableA("STANDIN_LCC_STARTS_PARTS", shape.startsParts);
        if (!MeasureSection(tree, builds, shape.name, rounds, true)) break;
    }
    tarnwick_test::RemoveTree(tree.base);
    for (const std::string& f : builds.failures) fprintf(stderr, "failed: %s\n", f.c_str());
    bool ok = builds.failures.empty();

    // The real toolchain, without the stand-ins' settings.
    SetEnvironmentVariableA("PATH", path.c_str());
    for (const char* standin :
         {"STANDIN_LOG", "STANDIN_LCC_BUILD", "STANDIN_LCC_COST_US_PER_BYTE", "STANDIN_LCC_STARTS_PARTS"})
        SetEnvironmentVariableA(standin, nullptr);
    ok = MeasureRealToolchain(rounds) && ok;
    return ok ? 0 : 1;
}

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
// When compile.bat hands the modules to qvmbuild (it mentions it), the
// builds with qvmbuild run compile.bat with qvmbuild.exe beside it, the
// baseline without. Until then qvmbuild is run on each module directly, as
// compile.bat would run it, and compile.bat alone is the baseline.
//
// Every figure is a ratio against the full build without qvmbuild of the
// same run. Goals on 2 processors: full build 0.65 or less, nothing
// changed 0.06 or less, one C file changed 0.10 or less.
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <map>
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
    std::string base, project, log;
    std::map<std::string, std::vector<std::string>> compiles;  // module: its C files as its batch names them
    std::map<std::string, std::string> includes;               // module: the -I options compile.bat gives lcc
    size_t compileCount = 0;
    double averageBytes = 0;  // that one compile reads
    bool handsOff = false;    // compile.bat runs qvmbuild itself
};

// The -I options of compile.bat for each module, as it sets them.
void ReadIncludes(const std::string& compileBat, Tree& tree) {
    std::string standard = "-I..\\..\\cgame -I..\\..\\game -I..\\..\\ui -I. -Ivm";
    std::string ui = "-I..\\..\\cgame -I..\\..\\game -I..\\..\\q3_ui -I. -Ivm";
    for (const std::string& line : Lines(compileBat)) {
        const size_t at = line.find("set \"INCLUDES=");
        if (at == std::string::npos) continue;
        const std::string value = line.substr(at + 14, line.rfind('"') - at - 14);
        if (Lower(line).find("\"ui\"") != std::string::npos)
            ui = value;
        else
            standard = value;
    }
    for (const char* module : kModules) tree.includes[module] = std::string(module) == "ui" ? ui : standard;
}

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
    const std::string compileBat = ReadBytes(tree.project + "\\compile.bat");
    tree.handsOff = Lower(compileBat).find("qvmbuild") != std::string::npos;
    ReadIncludes(compileBat, tree);
    // The toolchain beside the source, as in the game's own layout.
    std::string why;
    for (const char* tool : {"lcc", "q3asm"})
        if (!tarnwick_test::PlaceProgram(programs + "\\standins\\" + tool + ".exe",
                                         tree.base + "\\bin_nt\\" + tool + ".exe", why))
            return fprintf(stderr, "%s\n", why.c_str()), false;
    for (const char* part : {"q3cpp", "q3rcc"})
        if (!tarnwick_test::PlaceProgram(programs + "\\standins\\lcc.exe",
                                         tree.base + "\\bin_nt\\" + part + ".exe", why))
            return fprintf(stderr, "%s\n", why.c_str()), false;

    std::map<std::string, size_t> sizes;  // full path, lower case: bytes
    std::map<std::string, std::vector<std::string>> includedBy;
    for (const Header& h : kHeaders) {
        std::string text;
        for (const std::string& inc : h.includes) text += "#include \"" + inc + "\"\n";
        text += gen.Text(h.size) + "\n";
        WriteBytes(tree.project + "\\" + h.path, text);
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
        if (withQvmBuild && m_tree.handsOff &&
            !tarnwick_test::PlaceProgram(tarnwick_test::ProgramDirectory() + "\\qvmbuild.exe", beside, why))
            return Failed(why);
        std::string output;
        const double start = Now();
        if (!withQvmBuild || m_tree.handsOff) {
            if (RunCommand("", "cmd.exe /c \"" + m_tree.project + "\\compile.bat\"", m_tree.project,
                           output) != 0)
                return Failed("compile.bat failed:\n" + output);
        } else {
            for (const char* module : kModules)
                if (!QvmBuild(module, output))
                    return Failed(std::string(module) + ": qvmbuild failed:\n" + output);
        }
        const double took = Now() - start;
        DeleteFileA(beside.c_str());
        for (const char* module : kModules)
            if (GetFileAttributesA(ModuleFile(module).c_str()) == INVALID_FILE_ATTRIBUTES)
                return Failed("no " + ModuleFile(module) + " after the build:\n" + output);
        compiled = 0;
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

    // Marks a file as just changed.
    static void Touch(const std::string& path) {
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return;
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        SetFileTime(file, nullptr, nullptr, &now);
        CloseHandle(file);
    }

    std::vector<std::string> failures;

private:
    // The module as the generated q3asm project files name it.
    std::string ModuleFile(const std::string& module) const {
        return m_tree.project + "\\vm\\" + module + ".qvm";
    }

    // What compile.bat does for one module when it hands it to qvmbuild:
    // its copy in the module's folder for the batch lines to call, and the
    // server module kept as qagame.qvm too.
    bool QvmBuild(const std::string& module, std::string& output) {
        const std::string copy = m_tree.project + "\\" + module + "\\compile.bat";
        if (!CopyFileA((m_tree.project + "\\compile.bat").c_str(), copy.c_str(), FALSE)) return false;
        CreateDirectoryA((m_tree.project + "\\vm").c_str(), nullptr);
        std::string command = "qvmbuild";
        if (module == "game") command += " -c \"" + m_tree.project + "\\vm\\qagame.qvm\"";
        command += " " + m_tree.includes[module] + " " + module + " \"" + ModuleFile(module) + "\"";
        const int code =
            RunCommand(tarnwick_test::ProgramDirectory() + "\\qvmbuild.exe", command, m_tree.project, output);
        DeleteFileA(copy.c_str());
        return code == 0;
    }

    double Failed(const std::string& why) {
        failures.push_back(why);
        return -1;
    }

    Tree& m_tree;
};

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
    // The stand-ins: the original build of the toolchain, on PATH for
    // qvmbuild's jobs as compile.bat puts it there, logging each compile,
    // spending the processor time of the real compiler.
    char path[32767] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    SetEnvironmentVariableA("PATH", (tree.base + "\\bin_nt;" + path).c_str());
    SetEnvironmentVariableA("STANDIN_LOG", tree.log.c_str());
    SetEnvironmentVariableA("STANDIN_LCC_BUILD", "original");
    SetEnvironmentVariableA("QVMBUILD_JOBS", nullptr);
    const double costPerByte = kCompileCost * 1e6 / tree.averageBytes;
    SetEnvironmentVariableA("STANDIN_LCC_COST_US_PER_BYTE", std::to_string(costPerByte).c_str());

    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const DWORD processors = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
    printf(
        "qvmbuild: %lu processors; %lu compiles (ui %lu, cgame %lu, game %lu), %.0f KB read and %.2f s of "
        "processor time per compile on average; %s\n",
        static_cast<unsigned long>(processors ? processors : info.dwNumberOfProcessors),
        static_cast<unsigned long>(tree.compileCount), static_cast<unsigned long>(tree.compiles["ui"].size()),
        static_cast<unsigned long>(tree.compiles["cgame"].size()),
        static_cast<unsigned long>(tree.compiles["game"].size()), tree.averageBytes / 1e3, kCompileCost,
        tree.handsOff ? "compile.bat hands each module to qvmbuild"
                      : "compile.bat does not run qvmbuild yet: qvmbuild runs on each module directly");
    fflush(stdout);

    Builds builds(tree);
    size_t compiled = 0;
    // The first build also makes the subproject batches and q3asm project
    // files from the templates; unmeasured.
    builds.Clean();
    builds.Run(false, compiled);
    builds.Clean();
    const double baseline = builds.Run(false, compiled);
    const size_t baselineCompiles = compiled;
    builds.Clean();
    const double full = builds.Run(true, compiled);
    const size_t fullCompiles = compiled;

    struct Case {
        const char* what;
        std::string touched;  // "" for nothing
        std::vector<double> times;
        size_t compiled = 0;
    };
    std::vector<Case> cases = {
        {"nothing changed", "", {}},
        {"one C file changed (game\\g_cmds.c)", tree.project + "\\game\\g_cmds.c", {}},
        {"a header all of one module's files include changed (cgame\\cg_local.h)",
         tree.project + "\\cgame\\cg_local.h",
         {}},
    };
    for (int r = 0; r < rounds && builds.failures.empty(); ++r) {
        for (Case& c : cases) {
            if (!c.touched.empty()) Builds::Touch(c.touched);
            c.times.push_back(builds.Run(true, c.compiled));
        }
    }
    tarnwick_test::RemoveTree(tree.base);

    for (const std::string& f : builds.failures) fprintf(stderr, "failed: %s\n", f.c_str());
    if (!builds.failures.empty()) return 1;

    printf("qvmbuild: full build without qvmbuild (the baseline): %.1f s, %lu compiles\n", baseline,
           static_cast<unsigned long>(baselineCompiles));
    printf(
        "qvmbuild: full build with qvmbuild vs without: %.2f (%.1f s, %lu compiles; goal on 2 processors "
        "0.65 or less)\n",
        full / baseline, full, static_cast<unsigned long>(fullCompiles));
    const double goals[] = {0.06, 0.10, 0};
    for (size_t i = 0; i < cases.size(); ++i) {
        const double t = Median(cases[i].times);
        printf("qvmbuild: %s vs full build without: %.3f (%.2f s, %lu compiles, median of %d", cases[i].what,
               t / baseline, t, static_cast<unsigned long>(cases[i].compiled), rounds);
        if (goals[i] > 0) printf("; goal on 2 processors %.2f or less", goals[i]);
        printf(")\n");
    }
    return 0;
}

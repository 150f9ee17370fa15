// The native build of a real game source (Debug Mod's libraries) against the
// bytecode build of the same source: compile.bat /native x86_64 arch gcc,
// with mingw-w64's real gcc (the tests' bin\compilers, which runs Debian's
// compiler under Wine), full, after one C file is edited, and with nothing
// changed; then compile.bat's bytecode build of the same copy with a real
// toolchain, the same three ways.
//
// TARNWICK_BENCH_GAME_SOURCE names the code folder of a game source (id's
// published one: game, cgame, ui, q3_ui, with menudef.h in the ui folder
// beside code) and TARNWICK_BENCH_REAL_TOOLCHAIN a folder holding lcc.exe,
// q3cpp.exe, q3rcc.exe and q3asm.exe (either build), both as Windows paths.
// The source's module folders are copied into a folder of the run's own,
// with the templates, qvmbuild.exe and gamesource.dat installed as setup
// installs them: the copy is project 1, its libraries built into the copy's
// folder, its bytecode into code\vm. Without the variables it says how to run
// it and skips it.
//
// The figures are seconds (the median of the rounds, 1 unless the argument
// says more) and, for the native build, its ratio to the bytecode build's
// of the same kind.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

using bench::Median;
using bench::Now;
using tarnwick_test::ReadBytes;
using tarnwick_test::WriteBytes;

namespace {

std::string Variable(const char* name) {
    std::vector<char> value(32767);
    const DWORD n = GetEnvironmentVariableA(name, value.data(), static_cast<DWORD>(value.size()));
    return n > 0 && n < value.size() ? std::string(value.data(), n) : std::string();
}

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CopyFolderFiles(const std::string& from, const std::string& to) {
    if (!CreateDirectoryA(to.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) return false;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    bool ok = true;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
        ok = ok &&
             CopyFileA((from + "\\" + found.cFileName).c_str(), (to + "\\" + found.cFileName).c_str(), FALSE);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return ok;
}

// The source's module folders in <base>\code, menudef.h in <base>\ui, and
// what setup installs into a game source.
bool MakeProject(const std::string& base, const std::string& project, const std::string& source) {
    const std::string programs = tarnwick_test::ProgramDirectory();
    for (const std::string& d : {base, project})
        if (!CreateDirectoryA(d.c_str(), nullptr)) return false;
    for (const char* module : {"game", "cgame", "ui", "q3_ui"})
        if (!CopyFolderFiles(source + "\\" + module, project + "\\" + module)) return false;
    const std::string menus = source + "\\..\\ui\\menudef.h";
    if (IsFile(menus)) {
        CreateDirectoryA((base + "\\ui").c_str(), nullptr);
        if (!CopyFileA(menus.c_str(), (base + "\\ui\\menudef.h").c_str(), FALSE)) return false;
    }
    for (const std::string& name : tarnwick_test::kTemplates)
        if (!CopyFileA((programs + "\\" + name).c_str(), (project + "\\" + name).c_str(), FALSE))
            return false;
    WriteBytes(project + "\\gamesource.dat", project + "\r\n");
    return true;
}

// One run of compile.bat; its seconds, or a negative number when it failed.
double Build(const std::string& project, const std::string& arguments, std::string& output) {
    const double start = Now();
    const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
        "", "cmd.exe /c \"\"" + project + "\\compile.bat\" " + arguments + "\"", project, 3600000);
    const double seconds = Now() - start;
    output = run.output;
    return run.started && run.ended && run.code == 0 ? seconds : -1;
}

struct Figures {
    std::vector<double> full, edited, unchanged;
    std::string firstOutput;  // of the first full build
};

// Full (everything the kind of build made removed first), one file edited,
// nothing changed.
bool Measure(const std::string& project, const std::string& arguments, const std::vector<std::string>& clean,
             int rounds, Figures& figures) {
    const std::string edited = project + "\\game\\g_main.c";
    const std::string original = ReadBytes(edited);
    std::string output;
    for (int round = 0; round < rounds; ++round) {
        for (const std::string& path : clean) {
            tarnwick_test::RemoveTree(path);
            DeleteFileA(path.c_str());
        }
        const double full = Build(project, arguments, output);
        if (round == 0) figures.firstOutput = output;
        WriteBytes(edited, original + "\n// edited " + std::to_string(round) + "\n");
        const double one = full < 0 ? -1 : Build(project, arguments, output);
        const double none = one < 0 ? -1 : Build(project, arguments, output);
        WriteBytes(edited, original);
        if (none < 0) {
            fprintf(stderr, "compile.bat %s failed:\n%s\n", arguments.c_str(), output.c_str());
            return false;
        }
        figures.full.push_back(full);
        figures.edited.push_back(one);
        figures.unchanged.push_back(none);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 1;
    const std::string source = Variable("TARNWICK_BENCH_GAME_SOURCE");
    const std::string tools = Variable("TARNWICK_BENCH_REAL_TOOLCHAIN");
    if (source.empty() || tools.empty()) {
        printf(
            "native build: skipped; to run it, set TARNWICK_BENCH_GAME_SOURCE to the Windows path of a game "
            "source's code folder and TARNWICK_BENCH_REAL_TOOLCHAIN to that of a folder holding lcc.exe, "
            "q3cpp.exe, q3rcc.exe and q3asm.exe\n");
        return 0;
    }
    // The engine project's lcc finds its parts through LCCDIR; the original
    // one on PATH, without LCCDIR.
    const bool engine = ReadBytes(tools + "\\lcc.exe").find("-lcppdir=") != std::string::npos;
    tarnwick_test::ScopedEnvironment path(
        "PATH", tarnwick_test::ProgramDirectory() + "\\compilers;" + tools + ";" + Variable("PATH"));
    tarnwick_test::ScopedEnvironment lccDir("LCCDIR", engine ? tools.c_str() : nullptr);
    tarnwick_test::ScopedEnvironment jobs("QVMBUILD_JOBS", nullptr);

    const std::string base = bench::RunDirectory("tarnwick-native-bench"), project = base + "\\code";
    tarnwick_test::RemoveTree(base);
    if (!MakeProject(base, project, source)) {
        fprintf(stderr, "native build: could not copy %s into %s\n", source.c_str(), base.c_str());
        return 1;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    printf("native build: %s as project 1, %lu processors, %d round%s\n", source.c_str(),
           static_cast<unsigned long>(info.dwNumberOfProcessors), rounds, rounds == 1 ? "" : "s");
    fflush(stdout);

    Figures native, bytecode;
    std::vector<std::string> nativeClean, bytecodeClean = {project + "\\vm"};
    for (const char* sub : {"ui", "cgame", "game"}) {
        nativeClean.push_back(project + "\\" + sub + "\\vm\\x86_64");
        nativeClean.push_back(project + "\\" + std::string(sub == std::string("game") ? "qagame" : sub) +
                              "x86_64.dll");
        bytecodeClean.push_back(project + "\\" + sub + "\\vm");
    }
    bool ok = Measure(project, "/native x86_64 arch gcc", nativeClean, rounds, native);
    ok = ok && Measure(project, "", bytecodeClean, rounds, bytecode);
    if (ok) {
        const auto line = [&](const char* what, const std::vector<double>& n, const std::vector<double>& b) {
            printf("native build, %s: %.1f s (gcc, x86_64), bytecode build %.1f s (%s lcc); ratio %.2f\n",
                   what, Median(n), Median(b), engine ? "the engine project's" : "the original",
                   Median(n) / Median(b));
        };
        line("full", native.full, bytecode.full);
        line("one C file edited", native.edited, bytecode.edited);
        line("nothing changed", native.unchanged, bytecode.unchanged);
        // What the full native build did, as it said.
        for (const std::string& said : tarnwick_test::Split(native.firstOutput, "\r\n"))
            if (said.compare(0, 4, "ui: ") == 0 || said.compare(0, 7, "cgame: ") == 0 ||
                said.compare(0, 6, "game: ") == 0 || said.find("GAME_CLIENT_CONNECT") != std::string::npos)
                printf("native build, full: %s\n", said.c_str());
        fflush(stdout);
    }
    tarnwick_test::RemoveTree(base);
    return ok ? 0 : 1;
}

// The native build of a mod: compile.bat's /native form, run by Wine's real
// cmd.exe, hands the build to qvmbuild, which compiles the modules' C files
// with mingw-w64's real gcc (bin\compilers) or the stand-in Visual C++
// (bin\standins\msvc, put on PATH by its vcvars64.bat) and links the
// libraries a game program loads in place of the bytecode. The mod is a
// small one whose three modules really compile and run: the library of each
// is loaded here and called as an engine calls it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qvmbuild/Exports.h"
#include "support/Holder.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::Split;
using tarnwick_test::WriteBytes;

// How long one build may take before the test gives up on it; never a
// speed goal.
const DWORD kBuildLimitMs = 120000;

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The platform header of the mod: the pointer-sized integer for each word
// size it knows. Without a case for 64 bits, it stops a 64-bit compile as
// OpenArena's does.
std::string PlatformHeader(bool knows64) {
    return std::string(
               "#ifndef Q_PLATFORM_H\n#define Q_PLATFORM_H\n#if defined Q3_VM\ntypedef int intptr_t;\n") +
           (knows64 ? "#elif defined _M_X64 || defined __x86_64__\ntypedef long long intptr_t;\n" : "") +
           "#elif defined _M_IX86 || defined __i386__\ntypedef int intptr_t;\n" +
           (knows64 ? "" : "#else\n#error \"Architecture not supported\"\n") + "#endif\n#endif\n";
}

// A module's entry: vmMain answers the first command by printing through
// the engine's system call.
std::string MainFile(const std::string& header, const std::string& returns, const std::string& says) {
    return "#include \"" + header + "\"\n" + returns +
           " vmMain(int command, int arg0, int arg1, int arg2) {\n"
           "\tif (command == 0) trap_Print(\"" +
           says + "\");\n\treturn 0;\n}\n";
}

std::string SyscallsFile(const std::string& header) {
    return "#include \"" + header +
           "\"\n"
           "static intptr_t (QDECL *syscall)(intptr_t arg, ...) = 0;\n"
           "void dllEntry(intptr_t (QDECL *syscallptr)(intptr_t arg, ...)) {\n"
           "\tsyscall = syscallptr;\n}\n"
           "void trap_Print(const char *text) {\n\tsyscall(0, text);\n}\n";
}

const char kDef[] = "EXPORTS\n\tdllEntry\n\tvmMain\n";

// What the engine gives dllEntry: the system calls, of which the modules
// here make one, the print.
std::string g_printed;
intptr_t Syscall(intptr_t number, ...) {
    va_list arguments;
    va_start(arguments, number);
    if (number == 0) g_printed += va_arg(arguments, const char*);
    va_end(arguments);
    return 0;
}

// A mod's project in <root>\proj\mymod, its modules going to the game's
// folder <root>\Quake III Arena (1.32)\mymod as New Mod writes them; its
// compile.bat and qvmbuild.exe from beside the tests, the stand-in bytecode
// toolchain in <root>\proj\bin_nt, where compile.bat looks.
class NativeBuild : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        project = root + "\\proj\\mymod";
        // The game where it is installed by default, blanks and brackets and
        // all.
        modFolder = root + "\\Quake III Arena (1.32)\\mymod";
        log = root + "\\standins.log";
        for (const char* d : {"proj", "proj\\mymod", "proj\\bin_nt", "Quake III Arena (1.32)",
                              "Quake III Arena (1.32)\\mymod", "proj\\mymod\\game", "proj\\mymod\\cgame",
                              "proj\\mymod\\ui", "proj\\mymod\\q3_ui"})
            ASSERT_TRUE(CreateDirectoryA((root + "\\" + d).c_str(), nullptr)) << d;
        std::string why;
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(root + "\\proj\\bin_nt", why)) << why;
        ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\qvmbuild.exe", project + "\\qvmbuild.exe", why))
            << why;
        WriteBytes(project + "\\compile.bat", ReadBytes(ProgramDirectory() + "\\compile.bat"));
        WriteSource();
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", log));
        environment.push_back(std::make_unique<ScopedEnvironment>("QVMBUILD_JOBS", nullptr));
        UseCompilers(ProgramDirectory() + "\\compilers");
    }
    void TearDown() override { environment.clear(); }

    // The folder of the gcc the build finds, first on PATH.
    void UseCompilers(const std::string& folder) {
        char path[32767] = {};
        GetEnvironmentVariableA("PATH", path, sizeof path);
        if (originalPath.empty()) originalPath = path;
        environment.push_back(std::make_unique<ScopedEnvironment>("PATH", folder + ";" + originalPath));
    }

    void WriteSource() {
        const std::string g = project + "\\game\\", cg = project + "\\cgame\\", q3ui = project + "\\q3_ui\\",
                          ui = project + "\\ui\\";
        WriteBytes(g + "q_platform.h", PlatformHeader(true));
        WriteBytes(g + "q_shared.h",
                   "#ifndef Q_SHARED_H\n#define Q_SHARED_H\n#include \"q_platform.h\"\n"
                   "#define QDECL\nvoid trap_Print(const char *text);\n#endif\n");
        WriteBytes(g + "g_local.h", "#include \"q_shared.h\"\n");
        WriteBytes(g + "g_main.c", MainFile("g_local.h", "intptr_t", "game: init\\n"));
        WriteBytes(g + "g_syscalls.c", SyscallsFile("g_local.h"));
        WriteBytes(g + "g_syscalls.asm", "code\r\n");
        WriteBytes(g + "bg_misc.c", "#include \"q_shared.h\"\nint bg_misc;\n");
        // The bytecode's own C library: a library of the machine has the
        // system's, and this one does not compile without Q3_VM.
        WriteBytes(
            g + "bg_lib.c",
            "#include \"q_shared.h\"\n#ifndef Q3_VM\nstatic char bg_lib_is_the_bytecodes[-1];\n#endif\n"
            "int bg_lib;\n");
        WriteBytes(g + "game.def", kDef);
        WriteBytes(cg + "cg_local.h", "#include \"../game/q_shared.h\"\n");
        WriteBytes(cg + "cg_main.c", MainFile("cg_local.h", "intptr_t", "cgame: init\\n"));
        WriteBytes(cg + "cg_syscalls.c", SyscallsFile("cg_local.h"));
        WriteBytes(cg + "cg_syscalls.asm", "code\r\n");
        WriteBytes(cg + "cgame.def", kDef);
        WriteBytes(q3ui + "ui_local.h", "#include \"../game/q_shared.h\"\n");
        WriteBytes(q3ui + "ui_main.c", MainFile("ui_local.h", "intptr_t", "ui: init\\n"));
        WriteBytes(q3ui + "ui.def", kDef);
        WriteBytes(ui + "ui_syscalls.c", SyscallsFile("../q3_ui/ui_local.h"));
        WriteBytes(ui + "ui_syscalls.asm", "code\r\n");
        WriteModule("game", {"../g_main.c", "../bg_misc.c", "../bg_lib.c"},
                    {"g_main", "..\\g_syscalls", "bg_misc", "bg_lib"});
        WriteModule("cgame", {"../cg_main.c", "../../game/bg_misc.c", "../../game/bg_lib.c"},
                    {"cg_main", "..\\cg_syscalls", "bg_misc", "bg_lib"});
        WriteModule("ui", {"../../q3_ui/ui_main.c", "../../game/bg_misc.c", "../../game/bg_lib.c"},
                    {"ui_main", "..\\..\\ui\\ui_syscalls", "bg_misc", "bg_lib"});
    }

    // The subproject batch and list as New Mod writes them, and the
    // forwarder to the project's compile.bat.
    void WriteModule(const std::string& sub, const std::vector<std::string>& files,
                     const std::vector<std::string>& objects) {
        std::string batch = "@echo off\r\nif not exist vm md vm\r\ncd vm\r\n";
        for (const std::string& file : files)
            batch += "call ..\\compile " + file + "\r\n@if errorlevel 1 goto quit\r\n";
        WriteBytes(project + "\\" + sub + "\\" + sub + ".bat",
                   batch + "\r\nq3asm -f ../" + sub + "\r\n:quit\r\ncd ..");
        std::string list = "-o \"" + modFolder + "\\vm\\" + sub + ".qvm\"\r\n";
        for (const std::string& object : objects) list += object + "\r\n";
        WriteBytes(project + "\\" + sub + "\\" + sub + ".q3asm", list);
        WriteBytes(project + "\\" + sub + "\\compile.bat", "@call \"%~dp0..\\compile.bat\" %*\r\n");
    }

    // compile.bat with `arguments`, as a person types it in a console with
    // no input; its exit code, its output in `console`.
    int Compile(const std::string& arguments) {
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            "", "cmd.exe /c \"\"" + project + "\\compile.bat\" " + arguments + "\"", project, kBuildLimitMs);
        console = run.output;
        if (!run.started) {
            ADD_FAILURE() << run.why;
            return -1;
        }
        EXPECT_TRUE(run.ended) << console;
        return static_cast<int>(run.code);
    }

    std::string NativeArguments(const std::string& compiler, const std::string& arch = "x86_64",
                                const std::string& names = "arch") {
        std::string arguments = "/native " + arch + " " + names + " " + compiler;
        if (compiler == "cl")
            arguments += " \"" + ProgramDirectory() + "\\standins\\msvc\\vcvars" +
                         (arch == "x86" ? "32" : "64") + ".bat\"";
        return arguments;
    }

    // What a module's summary line says: "<sub>: N compiled, M up to date; ..."
    std::string Summary(const std::string& sub) const {
        for (const std::string& line : Split(console, "\r\n"))
            if (line.compare(0, sub.size() + 2, sub + ": ") == 0 && Contains(line, " up to date"))
                return line;
        return "(no summary of " + sub + ")";
    }

    // The tools the stand-ins logged, one name a run.
    std::vector<std::string> ToolsRun() const {
        std::vector<std::string> tools;
        if (!Exists(log)) return tools;
        for (const std::string& line : Split(ReadBytes(log), "\r\n"))
            if (!line.empty()) tools.push_back(line.substr(0, line.find('\t')));
        return tools;
    }

    void Edit(const std::string& relative, const std::string& text) {
        WriteBytes(project + "\\" + relative, text);
    }

    tarnwick_test::TempDir dir;
    std::string root, project, modFolder, log, console, originalPath;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};

class NativeToolchain : public NativeBuild, public ::testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(Compilers, NativeToolchain, ::testing::Values("gcc", "cl"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

// Each module of the mod as a library, exports checked, then built again
// only as far as a change reaches.
TEST_P(NativeToolchain, BuildsEachModuleAsALibraryAndOnlyWhatChanged) {
    const std::string compiler = GetParam();
    const bool gcc = compiler == "gcc";
    // Other names of the modules that an engine could load in place of this
    // build's.
    for (const char* other : {"qagame.dll", "qagamex86.dll", "uix86.dll"})
        WriteBytes(modFolder + "\\" + other, "MZ");
    ASSERT_EQ(0, Compile(NativeArguments(compiler))) << console;
    EXPECT_TRUE(Contains(console,
                         "BUILD SUCCEEDED: uix86_64.dll, cgamex86_64.dll and qagamex86_64.dll are built in " +
                             modFolder + "\r\n"))
        << console;
    EXPECT_TRUE(Contains(console, "The output of this build is in " + project + "\\compile.log.")) << console;
    EXPECT_TRUE(Contains(ReadBytes(project + "\\compile.log"), "BUILD SUCCEEDED")) << console;
    for (const char* other : {"qagame.dll", "qagamex86.dll", "uix86.dll"})
        EXPECT_FALSE(Exists(modFolder + "\\" + other)) << other;

    const struct {
        const char* sub;
        const char* library;
        const char* says;
    } modules[] = {{"game", "qagamex86_64.dll", "game: init\n"},
                   {"cgame", "cgamex86_64.dll", "cgame: init\n"},
                   {"ui", "uix86_64.dll", "ui: init\n"}};
    for (const auto& m : modules) {
        SCOPED_TRACE(m.library);
        const std::string library = modFolder + "\\" + m.library;
        uint16_t machine = 0;
        std::vector<std::string> names;
        std::string why;
        ASSERT_TRUE(qvmbuild::ReadExports(library, machine, names, why)) << why;
        EXPECT_EQ(0x8664, machine);
        EXPECT_EQ((std::vector<std::string>{"dllEntry", "vmMain"}), names);
        // Objects and record under vm\x86_64; never bg_lib, the bytecode's.
        const std::string objects = project + "\\" + m.sub + "\\vm\\x86_64\\";
        EXPECT_TRUE(Exists(objects + "qvmbuild.rec"));
        EXPECT_FALSE(Exists(objects + "bg_lib.o") || Exists(objects + "bg_lib.obj"));
        EXPECT_TRUE(Contains(Summary(m.sub), "3 compiled, 0 up to date; linked " + library)) << console;
        if (!gcc) continue;
        // The engine's calls, as it makes them.
        HMODULE loaded = LoadLibraryA(library.c_str());
        ASSERT_TRUE(loaded);
        typedef void (*Entry)(intptr_t(*)(intptr_t, ...));
        typedef intptr_t (*Main)(int, int, int, int);
        Entry entry = reinterpret_cast<Entry>(reinterpret_cast<void*>(GetProcAddress(loaded, "dllEntry")));
        Main main = reinterpret_cast<Main>(reinterpret_cast<void*>(GetProcAddress(loaded, "vmMain")));
        ASSERT_TRUE(entry && main);
        g_printed.clear();
        entry(Syscall);
        EXPECT_EQ(0, main(0, 0, 0, 0));
        EXPECT_EQ(m.says, g_printed);
        FreeLibrary(loaded);
    }
    if (!gcc) {
        // Each compile with the rule's defines but the bytecode's, the
        // system calls' C file in place of its .asm.
        const std::string object = ReadBytes(project + "\\cgame\\vm\\x86_64\\cg_syscalls.obj");
        EXPECT_TRUE(
            Contains(object, "source " + project + "\\cgame\\cg_syscalls.c\r\ndefines WIN32 CGAME\r\n"))
            << object;
        EXPECT_TRUE(Contains(ReadBytes(project + "\\game\\vm\\x86_64\\g_main.obj"), "defines WIN32\r\n"));
    }

    // Nothing changed: nothing runs.
    DeleteFileA(log.c_str());
    ASSERT_EQ(0, Compile(NativeArguments(compiler))) << console;
    for (const auto& m : modules)
        EXPECT_TRUE(Contains(Summary(m.sub),
                             "0 compiled, 3 up to date; " + modFolder + "\\" + m.library + " is up to date."))
            << console;
    EXPECT_EQ(std::vector<std::string>{}, ToolsRun());

    // A change compiles what it reaches: one file edited; the file put back
    // with an older time; a header that every file includes; another define
    // for the server module (from the game code's description, which
    // compile.bat reads). A module is linked again when an object of it
    // came out different: here after the edits; objects the same as before
    // (a blank line in a header, a define no code reads) link nothing.
    const std::string before = ReadBytes(project + "\\game\\g_main.c");
    const struct Change {
        const char* name;
        std::function<void()> make;
        int compiled[3];  // game, cgame, ui
        bool linked;      // the modules that compiled, and only those
    } changes[] = {
        {"one file edited",
         [&] { Edit("game\\g_main.c", MainFile("g_local.h", "intptr_t", "game: edited\\n")); },
         {1, 0, 0},
         true},
        {"put back with an older time",
         [&] {
             Edit("game\\g_main.c", before);
             HANDLE file = CreateFileA((project + "\\game\\g_main.c").c_str(), FILE_WRITE_ATTRIBUTES, 0,
                                       nullptr, OPEN_EXISTING, 0, nullptr);
             FILETIME old = {0, 0x01d00000};
             SetFileTime(file, nullptr, nullptr, &old);
             CloseHandle(file);
         },
         {1, 0, 0},
         true},
        {"a header",
         [&] { Edit("game\\q_shared.h", ReadBytes(project + "\\game\\q_shared.h") + "\n"); },
         {3, 3, 3},
         false},
        {"a define", [&] { Edit("gamecode.dat", "game=-DQ3_VM -DQAGAME\r\n"); }, {3, 0, 0}, false},
    };
    int round = 0;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.make();
        // A debugger keeps the program database of the library it has
        // loaded open: the link writes a new one.
        std::unique_ptr<tarnwick_test::HeldFile> debugger;
        const std::string pdbs = project + "\\game\\vm\\x86_64\\qagamex86_64-";
        if (!gcc && round == 0) {
            debugger.reset(new tarnwick_test::HeldFile(pdbs + "1.pdb"));
            ASSERT_TRUE(debugger->held());
        }
        DeleteFileA(log.c_str());
        ASSERT_EQ(0, Compile(NativeArguments(compiler))) << console;
        if (!gcc && change.linked) {
            EXPECT_TRUE(Exists(pdbs + std::to_string(round + 2) + ".pdb")) << console;
        }
        int compiles = 0;
        const char* const subs[] = {"game", "cgame", "ui"};
        for (int i = 0; i < 3; ++i) {
            const int n = change.compiled[i];
            compiles += n;
            EXPECT_TRUE(Contains(Summary(subs[i]), std::to_string(n) + " compiled, " + std::to_string(3 - n) +
                                                       " up to date; " +
                                                       (n && change.linked ? "linked" : "")))
                << console;
        }
        if (!gcc) {
            const std::vector<std::string> tools = ToolsRun();
            EXPECT_EQ(compiles, std::count(tools.begin(), tools.end(), std::string("cl")));
            if (change.linked) {
                EXPECT_EQ(compiles + 1, static_cast<int>(tools.size()));
            }
        }
        ++round;
    }
}

// A library that a running game has loaded is renamed aside, never written
// over, and the build goes on; once let go, the aside goes at the next
// build.
TEST_F(NativeBuild, RenamesAsideALibraryAGameHolds) {
    ASSERT_EQ(0, Compile(NativeArguments("gcc"))) << console;
    const std::string library = modFolder + "\\qagamex86_64.dll",
                      aside = modFolder + "\\qagamex86_64-aside-1.dll";
    const std::string built = ReadBytes(library);
    // The module under another name that an engine of another build loads,
    // held too: it goes, removed or set aside.
    const std::string other = modFolder + "\\qagame.dll";
    ASSERT_TRUE(CopyFileA(library.c_str(), other.c_str(), FALSE));
    {
        tarnwick_test::HeldFile game(library, true), otherGame(other, true);
        ASSERT_TRUE(game.held() && otherGame.held());
        DeleteFileA((library + ".held").c_str());
        DeleteFileA((other + ".held").c_str());
        Edit("game\\g_main.c", MainFile("g_local.h", "intptr_t", "game: edited\\n"));
        ASSERT_EQ(0, Compile(NativeArguments("gcc"))) << console;
        EXPECT_TRUE(Contains(console, library + " is set aside as qagamex86_64-aside-1.dll")) << console;
        EXPECT_EQ(built, ReadBytes(aside));
        EXPECT_NE(built, ReadBytes(library));
        EXPECT_TRUE(Contains(console, "BUILD SUCCEEDED")) << console;
        EXPECT_FALSE(Exists(other));
    }
    ASSERT_EQ(0, Compile(NativeArguments("gcc"))) << console;
    EXPECT_FALSE(Exists(aside));
    EXPECT_FALSE(Exists(modFolder + "\\qagame-aside-1.dll"));
    EXPECT_TRUE(Exists(library));
}

// What stops a native build is named, and a failed build leaves no library
// (the ones of before would pass for this build's); what only warns lets
// it go on.
TEST_F(NativeBuild, NamesWhatStopsItOrWarns) {
    const std::string onlyGcc = root + "\\only-gcc";
    const struct Case {
        const char* name;
        std::function<void()> change;
        const char* arguments;  // after "/native "
        bool succeeds;
        std::vector<std::string> said;
        // The libraries of before that the failed build leaves none of: those
        // of the modules it did not finish.
        std::vector<std::string> gone;
    } cases[] = {
        {"vmMain returning int on a 64-bit game",
         [&] { Edit("game\\g_main.c", MainFile("g_local.h", "int", "game: init\\n")); },
         "x86_64 arch gcc",
         true,
         {"g_main.c(2): warning: vmMain returns int", "GAME_CLIENT_CONNECT", "BUILD SUCCEEDED"},
         {}},
        {"a .def without vmMain",
         [&] { Edit("game\\game.def", "EXPORTS\n\tdllEntry\n"); },
         "x86_64 arch gcc",
         false,
         {"BUILD FAILED: game: qagame: qagamex86_64.dll does not export vmMain, which the game calls"},
         {"qagamex86_64.dll"}},
        {"a platform header with no case for 64 bits",
         [&] { Edit("game\\q_platform.h", PlatformHeader(false)); },
         "x86_64 arch gcc",
         false,
         {"BUILD FAILED: ui: ",
          " did not compile: its platform header q_platform.h has no case for a 64-bit "
          "(x86_64) library"},
         {"qagamex86_64.dll", "cgamex86_64.dll", "uix86_64.dll"}},
        {"a 64-bit gcc for a 32-bit game",
         [&] {
             CreateDirectoryA(onlyGcc.c_str(), nullptr);
             std::string why;
             for (const char* file : {"gcc.exe", "gcc-under-wine.sh"})
                 ASSERT_TRUE(
                     PlaceProgram(ProgramDirectory() + "\\compilers\\" + file, onlyGcc + "\\" + file, why))
                     << why;
             UseCompilers(onlyGcc);
         },
         "x86 arch gcc",
         false,
         {"compiles for x86_64-w64-mingw32: a 32-bit game program needs mingw-w64's i686 compiler"},
         {}},
        {"no qvmbuild",
         [&] { DeleteFileA((project + "\\qvmbuild.exe").c_str()); },
         "x86_64 arch gcc",
         false,
         {"BUILD FAILED: the native build is qvmbuild's, and qvmbuild.exe is neither beside"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(0, Compile(NativeArguments("gcc"))) << console;
        c.change();
        EXPECT_EQ(c.succeeds ? 0 : 1, Compile(std::string("/native ") + c.arguments)) << console;
        for (const std::string& text : c.said)
            EXPECT_TRUE(Contains(console, text)) << text << "\n" << console;
        for (const std::string& library : c.gone) EXPECT_FALSE(Exists(modFolder + "\\" + library)) << library;
        WriteSource();
        environment.pop_back();
        UseCompilers(ProgramDirectory() + "\\compilers");
        std::string why;
        PlaceProgram(ProgramDirectory() + "\\qvmbuild.exe", project + "\\qvmbuild.exe", why);
    }
}

// The 32-bit libraries with their plain names, by i686 gcc and by cl.
TEST_F(NativeBuild, BuildsPlainNamedLibrariesForA32BitGame) {
    for (const char* compiler : {"gcc", "cl"}) {
        SCOPED_TRACE(compiler);
        ASSERT_EQ(0, Compile(NativeArguments(compiler, "x86", "plain"))) << console;
        EXPECT_TRUE(
            Contains(console, "BUILD SUCCEEDED: ui.dll, cgame.dll and qagame.dll are built in " + modFolder))
            << console;
        for (const char* library : {"qagame.dll", "cgame.dll", "ui.dll"}) {
            uint16_t machine = 0;
            std::vector<std::string> names;
            std::string why;
            ASSERT_TRUE(qvmbuild::ReadExports(modFolder + "\\" + library, machine, names, why)) << why;
            EXPECT_EQ(0x14c, machine) << library;
            EXPECT_EQ((std::vector<std::string>{"dllEntry", "vmMain"}), names) << library;
        }
    }
}

// The bytecode build: each module's symbol map lies at vm\<module>.map,
// where the engines read it, with either build of q3asm (the engine
// project's writes it only when given -m), with qvmbuild and without.
TEST_F(NativeBuild, EveryBytecodeModuleHasItsMapInVm) {
    for (const char* build : {"original", "engine"})
        for (bool withQvmbuild : {true, false}) {
            SCOPED_TRACE(std::string(build) + (withQvmbuild ? " with qvmbuild" : " without qvmbuild"));
            ScopedEnvironment lcc("STANDIN_LCC_BUILD", build);
            ScopedEnvironment q3asm("STANDIN_Q3ASM_BUILD", build);
            const std::string lccDir = root + "\\proj\\bin_nt\\";
            ScopedEnvironment parts("LCCDIR", std::string(build) == "engine" ? lccDir.c_str() : nullptr);
            if (!withQvmbuild) DeleteFileA((project + "\\qvmbuild.exe").c_str());
            for (const char* map : {"qagame.map", "cgame.map", "ui.map"})
                DeleteFileA((modFolder + "\\vm\\" + map).c_str());
            // A build that links anew.
            Edit("game\\bg_misc.c", std::string("#include \"q_shared.h\"\nint bg_misc_") + build + ";\n");
            ASSERT_EQ(0, Compile("")) << console;
            for (const char* map : {"qagame.map", "cgame.map", "ui.map"})
                EXPECT_TRUE(Exists(modFolder + "\\vm\\" + map)) << map << "\n" << console;
            std::string why;
            ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\qvmbuild.exe", project + "\\qvmbuild.exe", why))
                << why;
        }
}

}  // namespace

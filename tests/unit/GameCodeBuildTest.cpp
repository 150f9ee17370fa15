// compile.bat on the game code authors start from: a small project of each
// kind carries gamecode.dat as setup writes it, and compile.bat, run by
// Wine's cmd with qvmbuild and without, on both builds of the stand-in
// toolchain, must compile each module with that code's defines, include
// folders and undefines, take the toolchain the code ships before PATH,
// link with that toolchain's options, and keep the build's output in
// compile.log, named by the console's last line.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "framework/FileFind.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::Split;
using tarnwick_test::WriteBytes;

const DWORD kBatchLimitMs = 60000;

bool Exists(const std::string& path) {
    return fw::FileFind::Exists(path);
}

// One kind of game code as the test builds it.
struct Kind {
    const char* name;
    const char* gamecode;  // the lines of gamecode.dat before tools= and link=; nullptr: no file
    bool shared;           // its modules include qcommon's headers, as ioquake3's and OpenArena's do
    bool ships;            // its toolchain, with q3lcc.exe, in a folder of its own (tools=)
    bool shipsAssembler;   // that folder holds q3asm.exe too
    // What each module's compile line carries, in order: defines, undefines.
    std::vector<std::string> game, cgame, ui;
    const char* includes;  // after today's
    bool vq3;              // q3asm is given -vq3
    // The original lcc stops at q_platform.h's Windows branch: the build
    // fails, naming the macro.
    bool originalFails;
};

const std::vector<std::string> kUndefines = {"-U_WIN32", "-Uwin32", "-U_M_IX86"};

const Kind kKinds[] = {
    {"no gamecode.dat",
     nullptr,
     false,
     false,
     false,
     {"-DQ3_VM"},
     {"-DQ3_VM", "-DCGAME"},
     {"-DQ3_VM"},
     "",
     false,
     false},
    {"id",
     "kind=id\r\ngame=-DQ3_VM\r\ncgame=-DQ3_VM -DCGAME\r\nui=-DQ3_VM\r\nincludes=\r\nundefine=\r\n",
     false,
     false,
     false,
     {"-DQ3_VM"},
     {"-DQ3_VM", "-DCGAME"},
     {"-DQ3_VM"},
     "",
     false,
     false},
    {"ioq3",
     "kind=ioq3\r\ngame=-DQ3_VM -DQAGAME\r\ncgame=-DQ3_VM -DCGAME\r\nui=-DQ3_VM -DUI\r\n"
     "includes=-I..\\..\\qcommon\r\nundefine=-U_WIN32 -Uwin32 -U_M_IX86\r\n",
     true,
     false,
     false,
     {"-DQ3_VM", "-DQAGAME"},
     {"-DQ3_VM", "-DCGAME"},
     {"-DQ3_VM", "-DUI"},
     "-I..\\..\\qcommon",
     false,
     false},
    {"oa",
     "newkey=a key of a later Tarnwick\r\nkind=oa\r\ngame=-DQ3_VM -DQAGAME\r\ncgame=-DQ3_VM -DCGAME\r\n"
     "ui=-DQ3_VM -DUI\r\nincludes=-I..\\..\\qcommon\r\nundefine=-U_WIN32 -Uwin32 -U_M_IX86\r\n",
     true,
     false,
     false,
     {"-DQ3_VM", "-DQAGAME"},
     {"-DQ3_VM", "-DCGAME"},
     {"-DQ3_VM", "-DUI"},
     "-I..\\..\\qcommon",
     false,
     false},
    {"baseq3a",
     "kind=baseq3a\r\ngame=-DQ3_VM -DQAGAME\r\ncgame=-DQ3_VM -DCGAME\r\nui=-DQ3_VM -DQ3UI\r\n",
     false,
     true,
     true,
     {"-DQ3_VM", "-DQAGAME"},
     {"-DQ3_VM", "-DCGAME"},
     {"-DQ3_VM", "-DQ3UI"},
     "",
     true,
     false},
    // A tools= folder without q3asm is no toolchain: PATH's is taken, and
    // its q3asm is not given the shipped one's options.
    {"baseq3a, tools without q3asm",
     "kind=baseq3a\r\ngame=-DQ3_VM -DQAGAME\r\n",
     false,
     true,
     false,
     {"-DQ3_VM", "-DQAGAME"},
     {"-DQ3_VM", "-DCGAME"},
     {"-DQ3_VM"},
     "",
     false,
     false},
    // ioquake3's code without the undefines: the engine project's lcc
    // builds it, the original one cannot.
    {"ioq3 without undefine",
     "kind=ioq3\r\ngame=-DQ3_VM -DQAGAME\r\ncgame=-DQ3_VM -DCGAME\r\nui=-DQ3_VM -DUI\r\n"
     "includes=-I..\\..\\qcommon\r\n",
     true,
     false,
     false,
     {"-DQ3_VM", "-DQAGAME"},
     {"-DQ3_VM", "-DCGAME"},
     {"-DQ3_VM", "-DUI"},
     "-I..\\..\\qcommon",
     false,
     true},
};

struct Setting {
    const char* name;
    const char* build;  // STANDIN_LCC_BUILD
    bool qvmbuild;
};

void PrintTo(const Setting& setting, std::ostream* out) {
    *out << setting.name;
}

std::string CaseName(const ::testing::TestParamInfo<Setting>& info) {
    return info.param.name;
}

// One line of a stand-in's log.
struct Invocation {
    std::string tool, directory;
    std::vector<std::string> arguments;
};

std::vector<Invocation> LogOf(const std::string& folder) {
    std::vector<Invocation> invocations;
    const std::string log = folder + "\\standins.log";
    if (!Exists(log)) return invocations;
    for (const std::string& line : Split(ReadBytes(log), "\r\n")) {
        if (line.empty()) continue;
        const std::vector<std::string> fields = Split(line, "\t");
        invocations.push_back(
            {fields[0], fields[1], std::vector<std::string>(fields.begin() + 2, fields.end())});
    }
    return invocations;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

class GameCodeBuild : public ::testing::TestWithParam<Setting> {
protected:
    void SetUp() override {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '-';
        root = "C:\\TwCode-" + name;
        RemoveTree(root);
        ASSERT_TRUE(CreateDirectoryA(root.c_str(), nullptr));
        // The stand-ins log beside themselves: the log tells which
        // toolchain ran.
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", nullptr));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LCC_BUILD", GetParam().build));
        // Both builds of lcc are started by their path, and find their
        // parts beside themselves or on PATH.
        environment.push_back(std::make_unique<ScopedEnvironment>("LCCDIR", nullptr));
        environment.push_back(std::make_unique<ScopedEnvironment>("INCLUDE", nullptr));
    }
    void TearDown() override {
        environment.clear();
        RemoveTree(root);
    }

    // The project <root>\<kind>\mod with bin_nt beside it, a toolchain on
    // PATH, and the shipped one in <root>\<kind>\tools where the kind has one.
    void MakeProject(const Kind& kind) {
        base = root + "\\" + std::to_string(&kind - kKinds);
        project = base + "\\mod";
        for (const std::string& d :
             {base, project, project + "\\game", project + "\\cgame", project + "\\ui", project + "\\q3_ui",
              project + "\\qcommon", base + "\\bin_nt", base + "\\onpath", base + "\\tools"})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        std::string why;
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(base + "\\bin_nt", why)) << why;
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(base + "\\onpath", why)) << why;
        if (kind.ships) {
            ASSERT_TRUE(tarnwick_test::PlaceToolchain(base + "\\tools", why, "q3lcc.exe")) << why;
            if (!kind.shipsAssembler) {
                ASSERT_TRUE(DeleteFileA((base + "\\tools\\q3asm.exe").c_str()));
            }
        }

        // ioquake3's and OpenArena's modules include the shared headers of
        // qcommon, whose platform header redefines under _WIN32 what its
        // Windows branch defined, and which the original lcc finds only
        // through includes= (q_shared.h includes "q_platform.h").
        const std::string header = kind.shared ? "#include \"../qcommon/q_shared.h\"\n" : "";
        WriteBytes(project + "\\qcommon\\q_platform.h",
                   "STANDIN_WINDOWS_BRANCH\n#ifdef Q3_VM\n#define ID_INLINE\n#define PATH_SEP '/'\n#endif\n");
        WriteBytes(project + "\\qcommon\\q_shared.h", "#include \"q_platform.h\"\nint q_shared;\n");
        WriteBytes(project + "\\qcommon\\q_shared.c", "#include \"q_shared.h\"\nint com;\n");
        WriteBytes(project + "\\game\\g_main.c", header + "STANDIN_PROC(vmMain)\n");
        WriteBytes(project + "\\cgame\\cg_main.c", header + "STANDIN_PROC(vmMain)\n");
        WriteBytes(project + "\\q3_ui\\ui_main.c", header + "STANDIN_PROC(vmMain)\n");
        struct Sub {
            const char* name;
            std::vector<std::string> files;
        };
        std::vector<Sub> subs = {
            {"ui", {"../../q3_ui/ui_main.c"}}, {"cgame", {"../cg_main.c"}}, {"game", {"../g_main.c"}}};
        if (kind.shared) subs[2].files.push_back("../../qcommon/q_shared.c");
        for (const Sub& sub : subs) {
            std::string batch = "@echo off\r\nif not exist vm md vm\r\ncd vm\r\n", list;
            for (const std::string& file : sub.files) {
                batch += "call ..\\compile " + file + "\r\n@if errorlevel 1 goto quit\r\n";
                const std::string object = file.substr(file.rfind('/') + 1);
                list += object.substr(0, object.size() - 2) + "\r\n";
            }
            // The templates, from which compile.bat makes the batches and
            // lists; the forwarder as New Mod writes it.
            WriteBytes(project + "\\" + sub.name + ".dat", batch);
            WriteBytes(project + "\\build" + sub.name + ".dat", list);
            WriteBytes(project + "\\" + sub.name + "\\compile.bat", "@call \"%~dp0..\\compile.bat\" %*\r\n");
        }
        if (kind.gamecode) {
            std::string text = kind.gamecode;
            if (kind.ships) text += "tools=" + base + "\\tools\r\nlink=-vq3\r\n";
            WriteBytes(project + "\\gamecode.dat", text);
        }
        ASSERT_TRUE(CopyFileA((ProgramDirectory() + "\\compile.bat").c_str(),
                              (project + "\\compile.bat").c_str(), FALSE));
        if (GetParam().qvmbuild) {
            ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\qvmbuild.exe", project + "\\qvmbuild.exe", why))
                << why;
        }
    }

    // compile.bat as Compile QVM starts it, with the toolchain on PATH.
    int Build(const Kind& kind) {
        char path[32767] = {};
        GetEnvironmentVariableA("PATH", path, sizeof path);
        ScopedEnvironment onPath("PATH", base + "\\onpath;" + path);
        // The shipped q3asm takes -vq3, as the engine project's does.
        ScopedEnvironment assembler("STANDIN_Q3ASM_BUILD", kind.vq3 ? "engine" : nullptr);
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            "", "cmd.exe /c \"\"" + project + "\\compile.bat\"\"", project, kBatchLimitMs);
        console = run.output;
        EXPECT_TRUE(run.started) << run.why;
        EXPECT_TRUE(run.ended) << console;
        return static_cast<int>(run.code);
    }

    std::string root, base, project, console;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};

TEST_P(GameCodeBuild, EachKindCompilesWithItsRulesAndToolchainAndKeepsItsLog) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        MakeProject(kind);
        if (HasFatalFailure()) return;
        const bool fails = kind.originalFails && std::string(GetParam().build) == "original";
        const int code = Build(kind);

        // The toolchain that ran: the shipped one where it is whole, else
        // PATH's (bin_nt's never, while PATH has one).
        const std::string used = base + (kind.ships && kind.shipsAssembler ? "\\tools" : "\\onpath");
        for (const char* folder : {"\\tools", "\\onpath", "\\bin_nt"})
            if (base + folder != used) {
                EXPECT_TRUE(LogOf(base + folder).empty()) << folder << "\n" << console;
            }
        const std::vector<Invocation> log = LogOf(used);

        int compiles = 0, links = 0;
        for (const Invocation& call : log) {
            std::vector<std::string> arguments;
            for (size_t i = 0; i < call.arguments.size(); ++i) {
                // qvmbuild names the object it has lcc write.
                if (call.arguments[i] == "-o" && call.tool == "lcc") {
                    ++i;
                    continue;
                }
                arguments.push_back(call.arguments[i]);
            }
            if (call.tool == "q3asm") {
                ++links;
                EXPECT_EQ(kind.vq3, arguments.front() == "-vq3") << Joined(arguments);
                continue;
            }
            ++compiles;
            // The module, from the folder the compile runs in.
            const std::string sub = call.directory.substr(0, call.directory.size() - 3);
            const std::string module = sub.substr(sub.rfind('\\') + 1);
            std::vector<std::string> expected = module == "game"    ? kind.game
                                                : module == "cgame" ? kind.cgame
                                                                    : kind.ui;
            if (kind.shared && !kind.originalFails)
                expected.insert(expected.end(), kUndefines.begin(), kUndefines.end());
            for (const char* option :
                 {"-S", "-Wf-target=bytecode", "-Wf-g", "-I..\\..\\cgame", "-I..\\..\\game"})
                expected.push_back(option);
            expected.push_back(module == "ui" ? "-I..\\..\\q3_ui" : "-I..\\..\\ui");
            expected.push_back("-I.");
            expected.push_back("-Ivm");
            if (*kind.includes) expected.push_back(kind.includes);
            expected.push_back(arguments.back());
            EXPECT_EQ(Joined(expected), Joined(arguments)) << module;
        }

        // The console's last line names the log, which holds all the
        // build printed before it.
        const std::string logFile = project + "\\compile.log";
        ASSERT_TRUE(Exists(logFile)) << console;
        const std::string kept = ReadBytes(logFile);
        const std::string named = "The output of this build is in " + logFile + ".\r\n";
        const size_t at = console.find(named);
        ASSERT_NE(std::string::npos, at) << console;
        EXPECT_EQ(console.substr(0, at), kept);
        EXPECT_EQ(std::string::npos, console.find("BUILD", at)) << console;
        EXPECT_EQ(std::string::npos, kept.find("The output of this build")) << kept;

        if (fails) {
            EXPECT_EQ(1, code) << console;
            // q3cpp's message, innermost first, in the console and the log.
            for (const std::string& text : {console, kept}) {
                EXPECT_NE(std::string::npos, text.find("cpp: ..\\..\\qcommon/q_platform.h:3 ")) << text;
                EXPECT_NE(std::string::npos, text.find(" Macro redefinition of ID_INLINE\r\n")) << text;
                EXPECT_NE(std::string::npos, text.find(" Macro redefinition of PATH_SEP\r\n")) << text;
            }
            EXPECT_NE(std::string::npos, kept.find("\r\nBUILD FAILED: ")) << kept;
            EXPECT_FALSE(Exists(project + "\\vm\\qagame.qvm"));
            continue;
        }
        EXPECT_EQ(0, code) << console;
        EXPECT_NE(std::string::npos, kept.find("\r\nBUILD SUCCEEDED: ")) << kept;
        EXPECT_EQ(kind.shared ? 4 : 3, compiles) << console;
        EXPECT_EQ(3, links) << console;
        // -vq3: the header the original game loads.
        const std::string module = ReadBytes(project + "\\vm\\qagame.qvm");
        ASSERT_GE(module.size(), 4u);
        const bool original = module.compare(0, 4, std::string("\x44\x14\x72\x12", 4)) == 0;
        EXPECT_TRUE(original || !kind.vq3);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, GameCodeBuild,
                         ::testing::Values(Setting{"OriginalWithQvmbuild", "original", true},
                                           Setting{"OriginalAlone", "original", false},
                                           Setting{"EngineWithQvmbuild", "engine", true},
                                           Setting{"EngineAlone", "engine", false}),
                         CaseName);

}  // namespace

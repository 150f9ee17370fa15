// The build templates and compile.bat, run by Wine's real cmd.exe with the
// stand-in lcc and q3asm, on a miniature game source laid out as the
// published one: the program deploys the templates, makes a mod and adds
// files to it, and the batches it starts must build every module.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "play/Launcher.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ExpectedListing;
using tarnwick_test::kModules;
using tarnwick_test::kPublishedBuildFiles;
using tarnwick_test::ModalRun;
using tarnwick_test::Module;
using tarnwick_test::ModuleListing;
using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::Split;
using tarnwick_test::WriteBytes;
using tarnwick_test::WriteMiniSource;

const char kFailMarker[] = "#error STANDIN_FAIL\n";

// How long one build may take before the test gives up on it: a build here
// takes seconds, and a test runs at most three within ctest's limit of 240 s.
const DWORD kBatchLimitMs = 60000;

// A step's list that is not checked: what runs depends on timing.
const std::vector<std::string> kAny = {"*"};
// Every compile of the build loop's project, as "<module> <file>", and its
// modules.
const std::vector<std::string> kAllCompiles = {
    "ui ../../q3_ui/ui_main.c",   "ui ../../q3_ui/ui_atoms.c", "cgame ../cg_main.c", "cgame ../cg_view.c",
    "cgame ../../game/bg_misc.c", "game ../g_main.c",          "game ../g_bot.c",    "game ../bg_misc.c"};
const std::vector<std::string> kAllModules = {"ui", "cgame", "game", "qagame"};

// The number of C files that the modules compile, without added ones.
int ModuleCompiles() {
    int n = 0;
    for (const Module& module : kModules)
        for (const std::string& object : module.objects) n += object[0] != '.';
    return n;
}

bool Exists(const std::string& path) {
    return fw::FileFind::Exists(path);
}

// One line of the stand-ins' log.
struct Invocation {
    std::string tool;
    std::string directory;
    std::vector<std::string> arguments;

    // The argument that is not an option or the output lcc is told to
    // write: lcc's source file.
    std::string Input() const {
        for (size_t i = 0; i < arguments.size(); ++i)
            if (arguments[i][0] != '-' && (i == 0 || arguments[i - 1] != "-o")) return arguments[i];
        return std::string();
    }
};

// A game directory with the installed source in it as project 1, its
// toolchain in bin_nt beside the source, and the templates deployed into the
// source by the program. The mods go into the game directory or, where the
// game's folder has a blank (which a mod directory may not), into a folder of
// their own with the toolchain beside them.
// The build of the game's toolchain that the stand-in lcc plays (see its
// source): how it reads -I and where it finds its parts.
struct Toolchain {
    const char* name;
    const char* build;  // STANDIN_LCC_BUILD
};
const Toolchain kOriginal = {"Original", "original"};
const Toolchain kEngine = {"Engine", "engine"};

void PrintTo(const Toolchain& toolchain, std::ostream* out) {
    *out << toolchain.name;
}

std::string CaseName(const ::testing::TestParamInfo<Toolchain>& info) {
    return info.param.name;
}

class BuildTemplatesBase : public tarnwick_test::MainDialogTest {
protected:
    void Install(const std::string& gameDir, const std::string& modFolder, const Toolchain& toolchain) {
        game = gameDir;
        source = game + "\\source";
        mods = modFolder.empty() ? game : modFolder;
        for (const std::string& d : {game, mods}) {
            RemoveTree(d);
            MakeTree(d);
        }
        for (const std::string& d :
             {source, source + "\\game", source + "\\cgame", source + "\\ui", source + "\\q3_ui"})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        WriteSource();
        InstallToolchain(game + "\\bin_nt");
        if (mods != game) InstallToolchain(mods + "\\bin_nt");
        log = mods + "\\standins.log";
        environment.clear();
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", log));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LCC_BUILD", toolchain.build));
        // The engine project's lcc, started by its name as a batch starts
        // it, finds its parts through LCCDIR; the original one finds them
        // on PATH, and with LCCDIR set would look for cpp.exe and rcc.exe
        // there instead.
        const std::string lccDir = game + "\\bin_nt\\";
        environment.push_back(std::make_unique<ScopedEnvironment>(
            "LCCDIR", toolchain.build == std::string("engine") ? lccDir.c_str() : nullptr));

        // The game folder as installed holds the game.
        WriteBytes(game + "\\quake3.exe", "MZ");
        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = source;
        // Setup takes the templates from beside the program, whatever the
        // working folder.
        EXPECT_TRUE(dlg.DeployTemplates());
        for (const std::string& name : tarnwick_test::kTemplates)
            ASSERT_TRUE(Exists(source + "\\" + name)) << name;

        WriteProject(1, source, "Quake III Original Source", 0);
        dlg.LoadProjects();
    }

    // `prefix` and the running test's name: a folder no other test uses,
    // whatever the order the tests run in.
    static std::string FolderOfThisTest(const std::string& prefix) {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        return prefix + name;
    }

    void TearDown() override {
        environment.clear();
        RemoveTree(mods);
        RemoveTree(game);
        // Folders made for the test's installation, deepest first.
        for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryA(it->c_str());
        MainDialogTest::TearDown();
    }

    // Makes `path` with every folder above it that is missing.
    void MakeTree(const std::string& path) {
        for (size_t at = path.find('\\', 3);; at = path.find('\\', at + 1)) {
            const std::string part = path.substr(0, at);
            if (!Exists(part)) {
                ASSERT_TRUE(CreateDirectoryA(part.c_str(), nullptr)) << part;
                if (part != path) made.push_back(part);
            }
            if (at == std::string::npos) return;
        }
    }

    void WriteSource() {
        WriteMiniSource(
            source, "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION\t\"baseq3\"\n",
            "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
    }

    static void InstallToolchain(const std::string& directory) {
        CreateDirectoryA(directory.c_str(), nullptr);
        std::string why;
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(directory, why)) << why;
    }

    // New Mod from project `from` into <mods>\<name>; the project directory
    // as the program records it.
    std::string NewMod(const std::string& name, int from = 1) {
        const std::string directory = fw::MakeLower(mods + "\\" + name);
        const std::string key = "Project " + std::to_string(Lines().size() + 1);
        SelectProject(from);
        person.ExpectModal(IDD_CREATE_MOD, [=](ModalRun& run) {
            run.SetText(IDC_MOD_NAME, name);
            run.SetText(IDC_MOD_DIRECTORY, directory);
            run.SetCheck(IDC_ALTER_VERSION, BST_CHECKED);
            run.Click(IDC_CREATE_OK);
        });
        person.ExpectMessage("Directory " + directory + " does not exist. Create?", IDYES);
        dlg.OnCreateMod();
        EXPECT_EQ(directory, ReadValue(key, "SourceDir"));
        return directory;
    }

    // Writes `relative` into the mod and adds it with Add File.
    void AddFile(const std::string& mod, const std::string& relative, const std::string& text, int gameBox,
                 int cgameBox, int uiBox) {
        const size_t slash = relative.rfind('\\');
        if (slash != std::string::npos)
            CreateDirectoryA((mod + "\\" + relative.substr(0, slash)).c_str(), nullptr);
        WriteBytes(mod + "\\" + relative, text);
        SelectProject(2);
        person.ExpectModal(IDD_ADD_FILE, [=](ModalRun& run) {
            run.SetText(IDC_FILE_PATH, mod + "\\" + relative);
            run.SetCheck(IDC_SUB_GAME, gameBox);
            run.SetCheck(IDC_SUB_CGAME, cgameBox);
            run.SetCheck(IDC_SUB_UI, uiBox);
            run.Click(IDC_ADD_FILE_OK);
        });
        dlg.OnAddFile();
    }

    // A mod with a file added in each position: the module's own directory,
    // the top of the project, another module, a deeper subdirectory.
    std::string ModWithAddedFiles() {
        const std::string mod = NewMod("mymod");
        AddFile(mod, "game\\g_newfile.c", "#include \"g_local.h\"\nint g_newfile;\n", 1, 0, 0);
        AddFile(mod, "common.c", "#include \"game/q_shared.h\"\nint common;\n", 0, 1, 0);
        AddFile(mod, "game\\bg_extra.c", "#include \"bg_public.h\"\nint bg_extra;\n", 0, 1, 1);
        AddFile(mod, "game\\extra\\util.c", "#include \"../g_local.h\"\nint util;\n", 1, 0, 1);
        // The menus: one of the base game's, which are another module's
        // directory to the ui batch, and one beside Team Arena's.
        AddFile(mod, "q3_ui\\ui_extra.c", "#include \"ui_local.h\"\nint ui_extra;\n", 0, 0, 1);
        AddFile(mod, "ui\\ui_beside.c", "#include \"ui_local.h\"\nint ui_beside;\n", 0, 0, 1);
        return mod;
    }

    // Compile QVM, as the program asks the shell to start it.
    int CompileQvm(const std::string& project, int number) {
        SelectProject(number);
        person.ExpectLaunch();
        dlg.OnCompileQvm();
        if (person.launches.empty()) return -1;
        const fw::ShellRequest request = person.launches.back();
        EXPECT_EQ(project + "\\compile.bat", request.file);
        EXPECT_EQ(project, request.directory);
        return RunBatch(request.file, request.directory);
    }

    // Runs the batch in cmd.exe as a console program with no console input,
    // as CI does; waits for it and every program it started, and returns its
    // exit code. Its output is kept in `console`.
    int RunBatch(const std::string& batch, const std::string& directory) {
        // The limit guards against a batch that waits for a key, well inside
        // the test's own time limit; never a speed goal. Quoted twice, as the
        // shell hands a batch to cmd: cmd takes the outer quotes off a line
        // that holds brackets.
        const tarnwick_test::Captured run =
            tarnwick_test::RunCaptured("", "cmd.exe /c \"\"" + batch + "\"\"", directory, kBatchLimitMs);
        console = run.output;
        if (!run.started) {
            ADD_FAILURE() << run.why;
            return -1;
        }
        EXPECT_TRUE(run.ended) << "the batch did not end within " << kBatchLimitMs / 1000 << " s\n"
                               << console;
        return static_cast<int>(run.code);
    }

    std::vector<Invocation> Log() const {
        std::vector<Invocation> invocations;
        if (!Exists(log)) return invocations;
        for (const std::string& line : Split(ReadBytes(log), "\r\n")) {
            if (line.empty()) continue;
            const std::vector<std::string> fields = Split(line, "\t");
            invocations.push_back(
                {fields[0], fields[1], std::vector<std::string>(fields.begin() + 2, fields.end())});
        }
        return invocations;
    }
    void ClearLog() const { DeleteFileA(log.c_str()); }

    std::string game, source, mods, log, console;
    std::vector<std::string> made;
    // Put back in the reverse order of setting, when the test ends.
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};

// A game directory of the test's own, named after it, with the mods in it.
class BuildTemplates : public BuildTemplatesBase, public ::testing::WithParamInterface<Toolchain> {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        Install(FolderOfThisTest("C:\\TwGame-"), "", GetParam());
    }
};
INSTANTIATE_TEST_SUITE_P(Toolchains, BuildTemplates, ::testing::Values(kOriginal, kEngine), CaseName);

// Where the game is installed, and the folder that holds the mod.
struct Installation {
    const char* name;  // of the case, in the test's name
    const char* game;
    const char* mods;  // "": the game directory
    Toolchain toolchain;
};

// How ctest's list shows a case.
void PrintTo(const Installation& installation, std::ostream* out) {
    *out << installation.name;
}

class BuildTemplatesInstalled : public BuildTemplatesBase,
                                public ::testing::WithParamInterface<Installation> {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        Install(GetParam().game, GetParam().mods, GetParam().toolchain);
    }
};

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// Every .qvm below a folder, lower case.
void FindModules(const std::string& folder, std::vector<std::string>& modules) {
    for (const std::string& name : Names(folder)) {
        if (name == "." || name == "..") continue;
        const std::string path = folder + "\\" + name;
        const DWORD attributes = GetFileAttributesA(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            FindModules(path, modules);
        } else if (name.size() > 4 && fw::EqualNoCase(name.substr(name.size() - 4), ".qvm")) {
            modules.push_back(fw::MakeLower(path));
        }
    }
}

TEST_P(BuildTemplatesInstalled, CompileQvmBuildsEveryModuleOfAModIntoTheGamesFolderAndAgain) {
    const std::vector<std::string> root = Names("C:"), above = Names(game.substr(0, game.rfind('\\')));
    const std::string mod = ModWithAddedFiles();
    ClearLog();
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;

    // The modules are in the game's own folder, where the engine loads a
    // mod's modules from, and nowhere else; the build wrote nothing beside
    // the game or the mod, nor at the root of the drive.
    const std::string vm = game + "\\mymod\\vm\\";
    std::vector<std::string> modules;
    FindModules(game, modules);
    if (mods != game) FindModules(mods, modules);
    std::sort(modules.begin(), modules.end());
    std::vector<std::string> expected;
    for (const char* name : {"cgame", "game", "qagame", "ui"})
        expected.push_back(fw::MakeLower(vm + name + ".qvm"));
    EXPECT_EQ(expected, modules);
    EXPECT_EQ(root, Names("C:"));
    EXPECT_EQ(above, Names(game.substr(0, game.rfind('\\'))));

    // They hold the listed objects and the added ones, each compiled from
    // its own source: the menus from q3_ui.
    const std::vector<std::pair<std::string, std::string>> added[] = {
        {{"bg_extra", "game\\bg_extra.c"},
         {"util", "game\\extra\\util.c"},
         {"ui_extra", "q3_ui\\ui_extra.c"},
         {"ui_beside", "ui\\ui_beside.c"}},
        {{"common", "common.c"}, {"bg_extra", "game\\bg_extra.c"}},
        {{"g_newfile", "game\\g_newfile.c"}, {"util", "game\\extra\\util.c"}},
    };
    for (int i = 0; i < 3; ++i) {
        const Module& module = kModules[i];
        EXPECT_EQ(ExpectedListing(mod, module, added[i]), ModuleListing(ReadBytes(vm + module.name + ".qvm")))
            << module.name;
    }
    EXPECT_EQ(ReadBytes(vm + "game.qvm"), ReadBytes(vm + "qagame.qvm"));

    // Every path handed to a tool exists where the tool runs; lcc runs in
    // the subproject's vm directory, with cgame's define for cgame, never
    // with Team Arena's, and never on the native system calls.
    int compiles = 0, assemblies = 0;
    for (const Invocation& call : Log()) {
        const std::string where = call.directory + "\\";
        if (call.tool == "q3asm") {
            ++assemblies;
            // The list it was given, which names the objects of the module's
            // own list, in the module's vm folder (the stand-in stops when
            // it cannot read it).
            EXPECT_EQ("-f", call.arguments[call.arguments.size() - 2]);
            continue;
        }
        ++compiles;
        const std::string module =
            fw::LastPathComponent(call.directory.substr(0, call.directory.rfind('\\')));
        EXPECT_TRUE(fw::EqualNoCase(mod + "\\" + module + "\\vm", call.directory)) << call.directory;
        EXPECT_TRUE(Exists(where + call.Input())) << where << call.Input();
        EXPECT_EQ(std::string::npos, call.Input().find("_syscalls")) << call.Input();
        for (const char* define : {"-DCGAME", "-DMISSIONPACK"}) {
            const bool given =
                std::find(call.arguments.begin(), call.arguments.end(), define) != call.arguments.end();
            EXPECT_EQ(module == "cgame" && define == std::string("-DCGAME"), given)
                << module << " " << define;
        }
    }
    EXPECT_EQ(3, assemblies);
    EXPECT_EQ(ModuleCompiles() + 8, compiles);
    EXPECT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    // Each subproject holds the forwarder to the project's compile.bat that
    // New Mod wrote, and the build left it.
    for (const Module& module : kModules)
        EXPECT_EQ("@call \"%~dp0..\\compile.bat\" %*\r\n",
                  ReadBytes(mod + "\\" + module.name + "\\compile.bat"));

    // A second run finds every module up to date: it runs no tool and
    // leaves the modules as they are.
    std::vector<std::string> first;
    for (const char* name : {"ui", "cgame", "game", "qagame"}) first.push_back(ReadBytes(vm + name + ".qvm"));
    ClearLog();
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;
    int i = 0;
    for (const char* name : {"ui", "cgame", "game", "qagame"})
        EXPECT_EQ(first[i++], ReadBytes(vm + name + ".qvm"));
    EXPECT_TRUE(Log().empty()) << console;
    EXPECT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
}

// The game's default folder, whose name has blanks, with the mod in a folder
// that shares no parent with the source (so it cannot borrow the source's
// ui folder); a folder below the root of the drive with the mod in it; and
// folders whose names hold a dot (q3asm cuts its output's name at the last
// one) and brackets. Each with both builds of the toolchain.
INSTANTIATE_TEST_SUITE_P(
    Installations, BuildTemplatesInstalled,
    ::testing::Values(
        Installation{"DefaultFolder", "C:\\Program Files\\Quake III Arena", "C:\\mods", kOriginal},
        Installation{"DefaultFolderEngine", "C:\\Program Files\\Quake III Arena", "C:\\mods", kEngine},
        // The mods where the game keeps them, in its default folder.
        Installation{"InTheDefaultFolder", "C:\\Program Files\\Quake III Arena", "", kOriginal},
        Installation{"InTheDefaultFolderEngine", "C:\\Program Files\\Quake III Arena", "", kEngine},
        Installation{"BelowTheRoot", "C:\\Games\\Quake3", "", kOriginal},
        Installation{"BelowTheRootEngine", "C:\\Games\\Quake3", "", kEngine},
        Installation{"DottedFolders", "C:\\Games\\Quake III Arena (1.32)", "C:\\mods.v2", kOriginal},
        Installation{"DottedFoldersEngine", "C:\\Games\\Quake III Arena (1.32)", "C:\\mods.v2", kEngine}),
    [](const ::testing::TestParamInfo<Installation>& info) { return std::string(info.param.name); });

// The game in its default folder, with the published source's menudef.h in
// the ui folder beside the source, and the mods in C:\\mods, where
// "../../ui/menudef.h" of a mod's bots names C:\\mods\\ui.
class BuildTemplatesApart : public BuildTemplatesBase, public ::testing::WithParamInterface<Toolchain> {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        Install("C:\\Program Files\\Quake III Arena", "C:\\mods", GetParam());
    }

    // The four modules of a mod built into the game's folder, lower case.
    std::vector<std::string> Built(const std::string& name) const {
        std::vector<std::string> modules;
        FindModules(game + "\\" + name, modules);
        std::sort(modules.begin(), modules.end());
        return modules;
    }
    std::vector<std::string> AllFour(const std::string& name) const {
        std::vector<std::string> modules;
        for (const char* module : {"cgame", "game", "qagame", "ui"})
            modules.push_back(fw::MakeLower(game + "\\" + name + "\\vm\\" + module + ".qvm"));
        return modules;
    }
};
INSTANTIATE_TEST_SUITE_P(Toolchains, BuildTemplatesApart, ::testing::Values(kOriginal, kEngine), CaseName);

// New Mod makes the mod self-contained: menudef.h goes into its own ui
// folder, and a mod made from that mod takes it from there, even once the
// source's copy is gone.
TEST_P(BuildTemplatesApart, AModAnywhereBuildsAndSoDoesAModMadeFromIt) {
    const std::string menudef = game + "\\ui\\menudef.h";
    const std::string mod = NewMod("mymod");
    EXPECT_EQ(ReadBytes(menudef), ReadBytes(mod + "\\ui\\menudef.h"));
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;
    EXPECT_EQ(AllFour("mymod"), Built("mymod"));

    WriteBytes(mod + "\\ui\\menudef.h", "#define ITEM_TYPE_TEXT 1\n");
    ASSERT_TRUE(DeleteFileA(menudef.c_str()));
    const std::string second = NewMod("second", 2);
    EXPECT_EQ("#define ITEM_TYPE_TEXT 1\n", ReadBytes(second + "\\ui\\menudef.h"));
    ASSERT_EQ(0, CompileQvm(second, 3)) << console;
    EXPECT_EQ(AllFour("second"), Built("second"));
}

// A mod from a machine whose game was installed elsewhere, as a backup or
// a copy brings it, builds into this game's folder once Add Mod has listed
// it: its lists name the game folder of the machine it was made on. Its
// folder's name holds a dot, where q3asm would cut an output name.
TEST_P(BuildTemplatesApart, AModFromAnotherMachineBuildsIntoThisGameOnceAdded) {
    const std::string mod = NewMod("mymod.v2");
    const std::string elsewhere = "c:\\elsewhere\\quake3";
    for (const char* sub : {"ui", "cgame", "game"}) {
        const std::string list = mod + "\\" + sub + "\\" + sub + ".q3asm";
        const std::string text = ReadBytes(list);
        WriteBytes(
            list, "-o \"" + elsewhere + "\\mymod.v2\\vm\\" + sub + ".qvm\"" + text.substr(text.find("\r\n")));
    }
    // Not listed here, and no launcher of its own.
    SelectProject(2);
    person.ExpectMessage("Project code must be removed manually. Delete directory " + mod);
    dlg.OnRemoveMod();
    ASSERT_TRUE(DeleteFileA((game + "\\mymod.v2.bat").c_str()));

    person.ExpectModal(IDD_ADD_MOD, [=](ModalRun& run) {
        run.SetText(IDC_MOD_NAME, "My Mod");
        // Typed from the root of the drive, with a trailing backslash.
        run.SetText(IDC_MOD_DIRECTORY, "\\Mods\\MyMod.v2\\");
        run.Click(IDOK);
    });
    dlg.OnAddModMenu();
    EXPECT_EQ(2u, person.messages.size());  // New Mod's question and Remove Mod's notice
    EXPECT_EQ(mod, ReadValue("Project 2", "SourceDir"));
    EXPECT_EQ("0", ReadValue("Project 2", "ParentProj"));
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;
    EXPECT_EQ(AllFour("mymod.v2"), Built("mymod.v2"));
    EXPECT_FALSE(Exists("c:\\elsewhere"));
    EXPECT_EQ(launcher::Text("mymod.v2", "quake3.exe"), ReadBytes(game + "\\mymod.v2.bat"));
}

// A source without menudef.h still makes a mod, with no message. Its bots
// need the header all the same, and lcc stops at the include it cannot
// find: the build fails there, naming it.
TEST_P(BuildTemplatesApart, ASourceWithoutMenudefMakesAModWhoseBotsCannotFindIt) {
    // One compile at a time, so that the failing file is the last one run.
    ScopedEnvironment oneJob("QVMBUILD_JOBS", "1");
    ASSERT_TRUE(DeleteFileA((game + "\\ui\\menudef.h").c_str()));
    const std::string mod = NewMod("mymod");
    EXPECT_TRUE(Exists(mod + "\\ui\\ui_shared.h"));
    EXPECT_FALSE(Exists(mod + "\\ui\\menudef.h"));
    ClearLog();
    EXPECT_NE(0, CompileQvm(mod, 2));
    const std::vector<Invocation> calls = Log();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("../ai_dmnet.c", calls.back().Input());
    EXPECT_NE(std::string::npos, console.find("Could not find include file \"../../ui/menudef.h\""))
        << console;
    EXPECT_NE(std::string::npos, console.find("BUILD FAILED")) << console;
    // A failed build leaves no module that could pass for one of it.
    EXPECT_EQ(std::vector<std::string>(), Built("mymod"));
}

// The installed source has no batches of its own: the build makes them from
// its templates and puts the modules into the source's vm directory.
// The game source carries build files of its own (Team Arena's menus, output
// in \\quake3 on its drive): Compile QVM builds it from the templates like a
// mod, with qvmbuild and without, into its own vm folder, the base game's
// menus from q3_ui, and leaves every published file as it was.
TEST_P(BuildTemplates, ProjectOneBuildsToo) {
    auto published = [this] {
        std::string files;
        for (const std::string& name : kPublishedBuildFiles) {
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            EXPECT_TRUE(GetFileAttributesExA((source + "\\" + name).c_str(), GetFileExInfoStandard, &data))
                << name;
            files += name + " " + std::to_string(data.ftLastWriteTime.dwLowDateTime) + " " +
                     ReadBytes(source + "\\" + name) + "\n";
        }
        return files;
    };
    const std::string before = published();
    for (bool withQvmbuild : {true, false}) {
        SCOPED_TRACE(withQvmbuild ? "with qvmbuild" : "without qvmbuild");
        if (!withQvmbuild) {
            ASSERT_TRUE(MoveFileA((source + "\\qvmbuild.exe").c_str(), (source + "\\qvmbuild.kept").c_str()));
            RemoveTree(source + "\\vm");
        }
        ClearLog();
        ASSERT_EQ(0, CompileQvm(source, 1)) << console;
        for (const Module& module : kModules)
            EXPECT_EQ(ExpectedListing(source, module, {}),
                      ModuleListing(ReadBytes(source + "\\vm\\" + module.name + ".qvm")))
                << module.name;
        EXPECT_EQ(ReadBytes(source + "\\vm\\game.qvm"), ReadBytes(source + "\\vm\\qagame.qvm"));
        EXPECT_EQ(before, published());
        EXPECT_FALSE(Exists("C:\\quake3")) << console;
        for (const Invocation& call : Log())
            EXPECT_TRUE(std::find(call.arguments.begin(), call.arguments.end(), "-DMISSIONPACK") ==
                        call.arguments.end());
    }
    ASSERT_TRUE(MoveFileA((source + "\\qvmbuild.kept").c_str(), (source + "\\qvmbuild.exe").c_str()));
}

// The first failure ends the build: no compile starts after it and nothing
// links, no module or copy of qagame from before is left to pass for a new
// one, and the exit code and the last line say so.
TEST_P(BuildTemplates, TheFirstFailureStopsTheWholeBuild) {
    struct Case {
        const char* what;
        const char* file;  // relative to the mod, gets the failure marker; none: a bad list
        const char* lastTool;
        const char* lastInput;  // lcc's source, or q3asm's project
        const char* lastLine;
    } cases[] = {
        {"a module's file", "cgame\\cg_draw.c", "lcc", "../cg_draw.c",
         "BUILD FAILED: cgame: ../cg_draw.c did not compile."},
        {"an added file", "game\\extra\\util.c", "lcc", "../../game\\extra/util.c",
         "BUILD FAILED: game: ../../game\\extra/util.c did not compile."},
        // Refused before anything runs: a clean build could not open it.
        {"an object with no source", nullptr, nullptr, nullptr,
         "BUILD FAILED: ui: ui\\ui.q3asm line 44 names nosuchobject, which no compile line of ui\\ui.bat "
         "makes"},
    };
    // One compile at a time, so that the failing file is the last one run.
    ScopedEnvironment oneJob("QVMBUILD_JOBS", "1");
    const std::string mod = NewMod("broken");
    AddFile(mod, "game\\extra\\util.c", "int util;\n", 1, 0, 0);
    const std::string vm = game + "\\broken\\vm\\";
    CreateDirectoryA((game + "\\broken\\vm").c_str(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string list = ReadBytes(mod + "\\buildui.dat");
        if (c.file)
            WriteBytes(mod + "\\" + c.file, ReadBytes(mod + "\\" + c.file) + kFailMarker);
        else
            WriteBytes(mod + "\\buildui.dat", list + "nosuchobject\r\n");
        dlg.WriteAssemblerFiles(mod);
        for (const char* name : {"ui", "cgame", "game", "qagame"}) WriteBytes(vm + name + ".qvm", "older");
        ClearLog();

        EXPECT_NE(0, CompileQvm(mod, 2));
        const std::vector<Invocation> calls = Log();
        if (c.lastTool) {
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(c.lastTool, calls.back().tool);
            const std::string input =
                calls.back().tool == "lcc" ? calls.back().Input() : calls.back().arguments.back();
            EXPECT_EQ(c.lastInput, input);
        } else {
            EXPECT_TRUE(calls.empty());
        }
        for (const char* name : {"ui", "cgame", "game", "qagame"})
            EXPECT_FALSE(Exists(vm + name + ".qvm")) << name;
        EXPECT_NE(std::string::npos, console.find(c.lastLine)) << console;
        EXPECT_EQ(std::string::npos, console.find("BUILD SUCCEEDED")) << console;

        if (c.file)
            WriteBytes(mod + "\\" + c.file, fw::Replace(ReadBytes(mod + "\\" + c.file), kFailMarker, ""));
        else
            WriteBytes(mod + "\\buildui.dat", list);
    }
}

// lcc and q3asm come from PATH, or else from bin_nt beside the project; found
// nowhere, the build says so in one line and runs nothing.
TEST_P(BuildTemplates, TheToolchainIsFoundOnPathOrBesideTheProject) {
    const std::string mod = NewMod("tools");
    const std::string elsewhere = game + "\\tools-on-path";
    ASSERT_TRUE(MoveFileA((game + "\\bin_nt").c_str(), elsewhere.c_str()));
    char path[32767] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);

    ClearLog();
    {
        ScopedEnvironment onPath("PATH", std::string(path) + ";" + elsewhere);
        ScopedEnvironment parts("LCCDIR",
                                std::string(GetParam().build) == "engine" ? elsewhere.c_str() : nullptr);
        EXPECT_EQ(0, CompileQvm(mod, 2)) << console;
        EXPECT_EQ(ModuleCompiles() + 3, static_cast<int>(Log().size()));
    }

    ClearLog();
    EXPECT_NE(0, CompileQvm(mod, 2));
    EXPECT_TRUE(Log().empty());
    const std::string line =
        "The toolchain was not found: lcc.exe (or q3lcc.exe) and q3asm.exe are neither on PATH nor in " +
        game + "\\bin_nt.";
    EXPECT_NE(std::string::npos, fw::MakeLower(console).find(fw::MakeLower(line) + "\r\n")) << console;
}

// The stand-in lcc reads -I as the build it plays does. Compiled in
// cgame\vm, cg_x.c includes "../ui/ui_shared.h", which includes
// "../../ui/menudef.h": the original build finds the mod's own copy through
// "." (the working directory), the engine project's build only through
// "vm" (beside the compiled file); with the include directories of before,
// the engine build stops at menudef.h, as the real one does. Neither runs
// without its parts.
TEST_P(BuildTemplates, TheStandInCompilerReadsIncludeDirectoriesAsItsBuildDoes) {
    const bool engine = std::string(GetParam().build) == "engine";
    // Far enough from the game's ui folder that no reading of a -I reaches
    // its menudef.h.
    const std::string mod = game + "\\a\\b\\lccmod";
    for (const std::string& d :
         {game + "\\a", game + "\\a\\b", mod, mod + "\\cgame", mod + "\\cgame\\vm", mod + "\\ui"})
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    WriteBytes(mod + "\\cgame\\cg_x.c", "#include \"../ui/ui_shared.h\"\nint x;\n");
    WriteBytes(mod + "\\ui\\ui_shared.h", "#include \"../../ui/menudef.h\"\n");
    WriteBytes(mod + "\\ui\\menudef.h", "#define ITEM_TYPE_TEXT 0\n");
    const std::string vm = mod + "\\cgame\\vm";
    const std::string before = "-I..\\..\\cgame -I..\\..\\game -I..\\..\\ui -I.";
    struct Case {
        const char* what;
        std::string includes;
        bool parts;
        bool compiles;
    } cases[] = {
        {"today's include directories", before + " -Ivm", true, true},
        {"the include directories of before", before, true, !engine},
        {"no parts where the build looks", before + " -Ivm", false, false},
    };
    // Alone in a folder: the engine project's lcc started by its path looks
    // for its parts beside itself.
    const std::string lonely = game + "\\lonely";
    ASSERT_TRUE(CreateDirectoryA(lonely.c_str(), nullptr));
    std::string why;
    ASSERT_TRUE(tarnwick_test::PlaceProgram(tarnwick_test::ProgramDirectory() + "\\standins\\lcc.exe",
                                            lonely + "\\lcc.exe", why))
        << why;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA((vm + "\\cg_x.asm").c_str());
        WriteBytes(vm + "\\run.bat",
                   std::string(c.parts ? "" : "@set LCCDIR=\r\n") +
                       "@set \"PATH=" + (c.parts ? game + "\\bin_nt;" : std::string()) +
                       "%SystemRoot%\\system32\"\r\n@\"" + (c.parts ? game + "\\bin_nt" : lonely) +
                       "\\lcc.exe\" -DQ3_VM -S -Wf-target=bytecode " + c.includes + " ../cg_x.c\r\n");
        const int code = RunBatch(vm + "\\run.bat", vm);
        EXPECT_EQ(c.compiles, code == 0) << console;
        EXPECT_EQ(c.compiles, Exists(vm + "\\cg_x.asm"));
        if (!c.compiles && c.parts) {
            EXPECT_NE(std::string::npos, console.find("Could not find include file \"../../ui/menudef.h\""))
                << console;
        }
        if (!c.parts) {
            EXPECT_NE(std::string::npos, console.find("q3cpp.exe")) << console;
        }
    }
}

// The stand-in q3asm reads its project file the way the game's tokenizer
// does, so an output line that the real one would take apart fails here too;
// like both real ones, it makes the folders of its output that are missing.
TEST_P(BuildTemplates, TheStandInAssemblerTakesTheOutputLineAsTheRealOneDoes) {
    const std::string dir = game + "\\asm";
    const std::string blank = dir + "\\Quake III Arena (x86)";
    const std::string dotted = dir + "\\Quake III Arena (1.32)";
    for (const std::string& d : {dir, blank, blank + "\\vm", dotted, dotted + "\\vm"})
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr));
    WriteBytes(dir + "\\obj.asm", "; source obj.c\r\n");
    WriteBytes(dir + "\\run.bat", "@\"" + ProgramDirectory() + "\\standins\\q3asm.exe\" -f project\r\n");
    struct Case {
        std::string line;
        std::string written;  // "": q3asm fails and writes nothing
    } cases[] = {
        {"-o \"" + blank + "\\vm\\ui\"", blank + "\\vm\\ui.qvm"},
        {"-o \"../asm/out\" // the output, relative", dir + "\\out.qvm"},
        // A relative name with backslashes only is cut at the dot of "..".
        {"-o \"..\\asm\\out\"", dir + "\\..qvm"},
        // Unquoted, the drive's colon and the blanks end the path.
        {"-o " + blank + "\\vm\\ui", ""},
        {"-o " + blank.substr(2) + "\\vm\\ui", ""},
        // The folders of the output are made (measured with both real ones).
        {"-o \"" + dir + "\\missing\\ui\"", dir + "\\missing\\ui.qvm"},
        // The name is cut at its last dot, back to the last slash only: a
        // dot in a folder cuts the path there, unless the name ends in its
        // own extension.
        {"-o \"" + dotted + "\\vm\\ui\"", dir + "\\Quake III Arena (1.qvm"},
        {"-o \"" + dotted + "\\vm\\ui.qvm\"", dotted + "\\vm\\ui.qvm"},
        {"-o \"" + dotted + "/vm/ui\"", dotted + "/vm/ui.qvm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        WriteBytes(dir + "\\project.q3asm", c.line + "\r\nobj\r\n");
        const std::vector<std::string> before = Names(dir);
        const int code = RunBatch(dir + "\\run.bat", dir);
        if (c.written.empty()) {
            EXPECT_NE(0, code) << console;
            EXPECT_EQ(before, Names(dir));
        } else {
            EXPECT_EQ(0, code) << console;
            EXPECT_EQ("; stand-in qvm\r\nobj\t; source obj.c\r\n", ModuleListing(ReadBytes(c.written)));
            DeleteFileA(c.written.c_str());
        }
    }
    EXPECT_FALSE(Exists("C:\\Quake III Arena (x86)"));
}

// The loop a modder repeats all day: change something, Compile QVM. On a
// project of a few files per module that share headers as the published
// source does, each step compiles only what the change reaches, links only
// the modules that changed, and leaves every module as a clean build of the
// same sources makes it, byte for byte (the stand-ins carry what they read
// into what they write, so a module built from a stale object differs).
class BuildLoop : public BuildTemplatesBase, public ::testing::WithParamInterface<Toolchain> {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        // A test named for it has the mod in the game's own folder, under
        // folders whose names hold blanks and brackets.
        const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Install(
            FolderOfThisTest(name.find("Blanks") != std::string::npos ? "C:\\Tw Games (x86)\\Quake III Arena "
                                                                      : "C:\\TwLoop-"),
            "", GetParam());
        project = game + "\\loop";
        spans = game + "\\spans.log";
        // Two jobs whatever the machine.
        environment.push_back(std::make_unique<ScopedEnvironment>("QVMBUILD_JOBS", "2"));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_SPANS", spans));
        for (const std::string& d :
             {project, project + "\\game", project + "\\cgame", project + "\\ui", project + "\\q3_ui"})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        const std::pair<const char*, const char*> files[] = {
            {"game\\q_shared.h", "int q_shared;\n"},
            {"game\\bg_public.h", "#include \"q_shared.h\"\nint bg_public;\n"},
            {"game\\g_local.h", "#include \"bg_public.h\"\nint g_local;\n"},
            {"game\\g_main.c", "#include \"g_local.h\"\nint g_main;\n"},
            // Found through the include directories only: "." for one
            // build, "vm" for the other.
            {"game\\g_bot.c", "#include \"g_local.h\"\n#include \"../../ui/menudef.h\"\nint g_bot;\n"},
            {"game\\bg_misc.c", "#include \"q_shared.h\"\n#include \"bg_public.h\"\nint bg_misc;\n"},
            {"cgame\\cg_local.h", "#include \"../game/bg_public.h\"\nint cg_local;\n"},
            {"cgame\\cg_main.c", "#include \"cg_local.h\"\nint cg_main;\n"},
            {"cgame\\cg_view.c", "#include \"cg_local.h\"\nint cg_view;\n"},
            {"ui\\menudef.h", "#define ITEM_TYPE_TEXT 0\n"},
            {"q3_ui\\ui_local.h", "#include \"../game/q_shared.h\"\nint ui_local;\n"},
            {"q3_ui\\ui_main.c", "#include \"ui_local.h\"\nint ui_main;\n"},
            {"q3_ui\\ui_atoms.c", "#include \"ui_local.h\"\nint ui_atoms;\n"},
            {"ui.dat", "../../q3_ui/ui_main.c ../../q3_ui/ui_atoms.c"},
            {"cgame.dat", "../cg_main.c ../cg_view.c ../../game/bg_misc.c"},
            {"game.dat", "../g_main.c ../g_bot.c ../bg_misc.c"},
        };
        for (const auto& file : files) {
            std::string text = file.second;
            const std::string name = file.first;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dat") == 0) {
                // A subproject template made as the published ones are,
                // and its object list.
                std::string batch = "@echo off\r\nif not exist vm md vm\r\ncd vm\r\n", list;
                for (const std::string& c : Split(text, " ")) {
                    batch += "call ..\\compile " + c + "\r\n@if errorlevel 1 goto quit\r\n";
                    const std::string object = c.substr(c.rfind('/') + 1);
                    list += object.substr(0, object.size() - 2) + "\r\n";
                }
                WriteBytes(project + "\\build" + name, list);
                text = batch;
            }
            WriteBytes(project + "\\" + name, text);
        }
        for (const char* name : {"compile.bat", "qvmbuild.exe"})
            ASSERT_TRUE(CopyFileA((source + "\\" + name).c_str(), (project + "\\" + name).c_str(), FALSE))
                << name;
        ASSERT_TRUE(dlg.WriteSubprojectBatches(project));
        ASSERT_TRUE(dlg.WriteAssemblerFiles(project));
        WriteProject(2, project, "Loop", 1);
        dlg.LoadProjects();
    }

    // The modules as they are now: name to bytes, "" for none.
    std::map<std::string, std::string> Modules() const {
        std::map<std::string, std::string> modules;
        for (const char* name : {"ui", "cgame", "game", "qagame"}) {
            const std::string path = project + "\\vm\\" + name + ".qvm";
            modules[name] = Exists(path) ? ReadBytes(path) : std::string();
        }
        return modules;
    }
    std::map<std::string, FILETIME> Times() const {
        std::map<std::string, FILETIME> times;
        for (const char* name : {"ui", "cgame", "game", "qagame"}) {
            WIN32_FILE_ATTRIBUTE_DATA data = {};
            GetFileAttributesExA((project + "\\vm\\" + name + ".qvm").c_str(), GetFileExInfoStandard, &data);
            times[name] = data.ftLastWriteTime;
        }
        return times;
    }

    // What a clean build of the sources as they are makes, by the batches
    // alone: the objects and modules of the build so far are set aside, and
    // put back afterwards with their times.
    std::map<std::string, std::string> CleanBuild() {
        std::vector<std::string> built = {project + "\\vm"};
        for (const char* sub : {"ui", "cgame", "game"}) built.push_back(project + "\\" + sub + "\\vm");
        for (const std::string& d : built) {
            RemoveTree(d + ".kept");
            if (Exists(d)) {
                EXPECT_TRUE(MoveFileA(d.c_str(), (d + ".kept").c_str())) << d;
            }
        }
        const std::string program = project + "\\qvmbuild.exe";
        const bool withQvmbuild = Exists(program);
        if (withQvmbuild) {
            EXPECT_TRUE(MoveFileA(program.c_str(), (program + ".kept").c_str()));
        }
        const std::string kept = console;
        RunBatch(project + "\\compile.bat", project);
        const std::map<std::string, std::string> clean = Modules();
        console = kept;
        if (withQvmbuild) {
            EXPECT_TRUE(MoveFileA((program + ".kept").c_str(), program.c_str()));
        }
        for (const std::string& d : built) {
            RemoveTree(d);
            if (Exists(d + ".kept")) {
                EXPECT_TRUE(MoveFileA((d + ".kept").c_str(), d.c_str())) << d;
            }
        }
        return clean;
    }

    // Compile QVM cut short where a stand-in writes a file whose path holds
    // `where`: it writes half of it, and the build is ended there, as when
    // the console is closed.
    void CompileCutShort(const std::string& project, const std::string& where) {
        const std::string signal = game + "\\cut.signal";
        DeleteFileA(signal.c_str());
        ScopedEnvironment cut("STANDIN_CUT_SHORT", where);
        ScopedEnvironment told("STANDIN_CUT_SIGNAL", signal);
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            "", "cmd.exe /c \"" + project + "\\compile.bat\"", project, kBatchLimitMs, signal);
        console = run.output;
        EXPECT_TRUE(run.started) << run.why;
        EXPECT_FALSE(run.ended) << console;
        EXPECT_TRUE(Exists(signal)) << console;
        DeleteFileA(signal.c_str());
    }

    // The project's files, without what a build made, in `to`.
    void CopyProject(const std::string& from, const std::string& to) {
        MakeTree(to);
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((from + "\\*").c_str(), &data);
        ASSERT_NE(INVALID_HANDLE_VALUE, find);
        do {
            const std::string name = data.cFileName;
            if (name == "." || name == ".." || fw::EqualNoCase(name, "vm")) continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                CopyProject(from + "\\" + name, to + "\\" + name);
            else if (fw::EqualNoCase(name, "qvmbuild.exe"))
                EXPECT_TRUE(
                    CreateHardLinkA((to + "\\" + name).c_str(), (from + "\\" + name).c_str(), nullptr));
            else
                WriteBytes(to + "\\" + name, ReadBytes(from + "\\" + name));
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }

    static uint64_t WriteTime(const std::string& path) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
        return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
               data.ftLastWriteTime.dwLowDateTime;
    }
    static void SetWriteTime(const std::string& path, uint64_t time) {
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
        FILETIME ft = {static_cast<DWORD>(time), static_cast<DWORD>(time >> 32)};
        EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &ft)) << path;
        CloseHandle(file);
    }
    static uint64_t Now() {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        return (static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    }

    // One step of a build loop: a change, the Compile QVM that follows, and
    // what it must do.
    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::string> compiled;  // "<module> <file as its batch names it>"; kAny: not checked
        std::vector<std::string> linked;    // kAny: not checked
        bool builds;
        std::vector<std::string> compared;  // with a clean build's
        const char* cutShort = nullptr;     // the build is ended where a tool writes this
        std::function<void()> after = {};   // once the build has ended
    };

    void Edit(const std::string& relative, const std::string& from, const std::string& to) {
        const std::string path = project + "\\" + relative;
        WriteBytes(path, fw::Replace(ReadBytes(path), from, to));
    }
    // A C file of the game module renamed, and in its batch, not in its
    // list.
    void RenameGameFile(const std::string& from, const std::string& to) {
        ASSERT_TRUE(MoveFileA((project + "\\game\\" + from + ".c").c_str(),
                              (project + "\\game\\" + to + ".c").c_str()));
        Edit("game\\game.bat", "../" + from + ".c", "../" + to + ".c");
    }
    void Append(const std::string& relative, const std::string& text) {
        const std::string path = project + "\\" + relative;
        WriteBytes(path, ReadBytes(path) + text);
    }

    // Runs the steps one after another; after each, every module it names
    // must equal a clean build's of the sources as they are then.
    void RunSteps(const std::vector<Step>& steps) {
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.change();
            const std::map<std::string, std::string> before = Modules();
            const std::map<std::string, FILETIME> times = Times();
            ClearLog();
            DeleteFileA(spans.c_str());
            if (step.cutShort)
                CompileCutShort(project, step.cutShort);
            else
                EXPECT_EQ(step.builds, CompileQvm(project, 2) == 0) << console;
            if (step.after) step.after();

            std::vector<std::string> compiled, linked;
            for (const Invocation& call : Log()) {
                const std::string module =
                    fw::LastPathComponent(call.directory.substr(0, call.directory.rfind('\\')));
                if (call.tool == "lcc")
                    compiled.push_back(module + " " + call.Input());
                else
                    linked.push_back(module);
            }
            std::vector<std::string> expected = step.compiled;
            std::sort(expected.begin(), expected.end());
            std::sort(compiled.begin(), compiled.end());
            if (step.compiled != kAny) {
                EXPECT_EQ(expected, compiled) << console;
            }
            if (step.linked != kAny) {
                EXPECT_EQ(step.linked, linked) << console;
            }
            // A module that was not linked is left as it was, time and all.
            const std::map<std::string, std::string> after = Modules();
            const std::map<std::string, FILETIME> afterTimes = Times();
            for (const char* name : {"ui", "cgame", "game"}) {
                if (std::find(step.linked.begin(), step.linked.end(), name) != step.linked.end() ||
                    !step.builds)
                    continue;
                EXPECT_EQ(before.at(name), after.at(name)) << name;
                EXPECT_EQ(0, CompareFileTime(&times.at(name), &afterTimes.at(name))) << name;
            }
            if (step.builds) {
                EXPECT_EQ(after.at("game"), after.at("qagame"));
            }

            if (step.compared.empty()) continue;
            const std::map<std::string, std::string> clean = CleanBuild();
            for (const std::string& name : step.compared) {
                EXPECT_EQ(clean.at(name), after.at(name)) << name;
                EXPECT_EQ(step.builds, !after.at(name).empty()) << name;
            }
        }
    }

    std::string project, spans;
};
INSTANTIATE_TEST_SUITE_P(Toolchains, BuildLoop, ::testing::Values(kOriginal, kEngine), CaseName);

TEST_P(BuildLoop, EachChangeRebuildsWhatItReachesAndTheModulesEqualACleanBuild) {
    const std::string failure = kFailMarker;
    std::string mainBefore;
    uint64_t mainTimeBefore = 0;
    const uint64_t future = Now() + 365ull * 24 * 3600 * 10000000;
    RunSteps({
        {"a first build", [] {}, kAllCompiles, {"ui", "cgame", "game"}, true, kAllModules},
        {"nothing changed", [] {}, {}, {}, true, kAllModules},
        {"one C file changed",
         [&] {
             mainBefore = ReadBytes(project + "\\game\\g_main.c");
             mainTimeBefore = WriteTime(project + "\\game\\g_main.c");
             Append("game\\g_main.c", "int more;\n");
         },
         {"game ../g_main.c"},
         {"game"},
         true,
         kAllModules},
        // As a copy from the game source, an unzipped backup or an undone
        // edit puts it back: the old content with its old time.
        {"a file put back with an older time",
         [&] {
             WriteBytes(project + "\\game\\g_main.c", mainBefore);
             SetWriteTime(project + "\\game\\g_main.c", mainTimeBefore);
         },
         {"game ../g_main.c"},
         {"game"},
         true,
         kAllModules},
        // Included by every file of the game and client modules, through
        // their own headers too; the menus do not include it.
        {"a shared header changed",
         [&] { Append("game\\bg_public.h", "int more;\n"); },
         {"cgame ../cg_main.c", "cgame ../cg_view.c", "cgame ../../game/bg_misc.c", "game ../g_main.c",
          "game ../g_bot.c", "game ../bg_misc.c"},
         {"cgame", "game"},
         true,
         kAllModules},
        // The bots' "../../ui/menudef.h" is found beside the project first
        // (the source's ui folder); the project's own copy, which the
        // include directories would find next, counts all the same: a
        // compile, but the same object, and so no link.
        {"a header that the include directories would find changed",
         [&] { Append("ui\\menudef.h", "#define ITEM_TYPE_BUTTON 1\n"); },
         {"game ../g_bot.c"},
         {},
         true,
         kAllModules},
        // q_shared.h, which bg_public.h includes, is looked for in the
        // compiled file's folder first: for the client module, cgame.
        {"a header put where it is found first",
         [&] { WriteBytes(project + "\\cgame\\q_shared.h", "int q_shared_of_cgame;\n"); },
         kAny,
         {"cgame"},
         true,
         kAllModules},
        {"a header deleted while another of its name is found",
         [&] { EXPECT_TRUE(DeleteFileA((project + "\\cgame\\q_shared.h").c_str())); },
         kAny,
         {"cgame"},
         true,
         kAllModules},
        {"a file included with <...>",
         [&] {
             WriteBytes(project + "\\game\\angle.h", "int angle;\n");
             Append("game\\g_main.c", "#include <angle.h>\n");
         },
         {"game ../g_main.c"},
         {"game"},
         true,
         kAllModules},
        {"a header included with <...> changed",
         [&] { Append("game\\angle.h", "int angled;\n"); },
         {"game ../g_main.c"},
         {"game"},
         true,
         kAllModules},
        // Every object is made again, and comes out as it was.
        {"compile.bat changed",
         [&] { Append("compile.bat", "rem changed\r\n"); },
         kAllCompiles,
         {},
         true,
         kAllModules},
        {"the toolchain changed",
         [&] {
             InstallToolchain(game + "\\tools2");
             char path[32767] = {};
             GetEnvironmentVariableA("PATH", path, sizeof path);
             environment.push_back(
                 std::make_unique<ScopedEnvironment>("PATH", game + "\\tools2;" + std::string(path)));
         },
         kAllCompiles,
         {"ui", "cgame", "game"},
         true,
         kAllModules},
        {"an object removed",
         [&] { EXPECT_TRUE(DeleteFileA((project + "\\cgame\\vm\\cg_view.asm").c_str())); },
         {"cgame ../cg_view.c"},
         {},
         true,
         kAllModules},
        {"a file dated a year ahead",
         [&] { SetWriteTime(project + "\\game\\g_main.c", future); },
         {},
         {},
         true,
         kAllModules},
        {"then edited, keeping its size and time",
         [&] {
             Edit("game\\g_main.c", "int g_main;", "int g_mai2;");
             SetWriteTime(project + "\\game\\g_main.c", future);
         },
         {"game ../g_main.c"},
         {"game"},
         true,
         kAllModules},
        // A branch switched and switched back.
        {"every file written again with the same content",
         [&] {
             std::function<void(const std::string&)> rewrite = [&](const std::string& dir) {
                 WIN32_FIND_DATAA data;
                 HANDLE find = FindFirstFileA((dir + "\\*").c_str(), &data);
                 do {
                     const std::string name = data.cFileName, path = dir + "\\" + name;
                     if (name == "." || name == ".." || fw::EqualNoCase(name, "vm") ||
                         fw::EqualNoCase(name, "qvmbuild.exe") || fw::EqualNoCase(name, "qvmbuild.rec"))
                         continue;
                     if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                         rewrite(path);
                     else
                         WriteBytes(path, ReadBytes(path));
                 } while (FindNextFileA(find, &data));
                 FindClose(find);
             };
             rewrite(project);
         },
         {},
         {},
         true,
         kAllModules},
        {"a file added with Add File",
         [&] {
             WriteBytes(project + "\\game\\g_new.c", "#include \"g_local.h\"\nint g_new;\n");
             SelectProject(2);
             person.ExpectModal(IDD_ADD_FILE, [=](ModalRun& run) {
                 run.SetText(IDC_FILE_PATH, project + "\\game\\g_new.c");
                 run.SetCheck(IDC_SUB_GAME, BST_CHECKED);
                 run.Click(IDC_ADD_FILE_OK);
             });
             dlg.OnAddFile();
         },
         {"game ../g_new.c"},
         {"game"},
         true,
         kAllModules},
        // Two jobs at a time: the client module's files fail, and nothing
        // starts or links after the first of them.
        {"two files fail",
         [&] {
             Append("cgame\\cg_main.c", failure);
             Append("cgame\\cg_view.c", failure);
             Append("compile.bat", "rem changed again\r\n");
         },
         kAny,
         {},
         false,
         {"cgame", "game", "qagame"}},
        {"both fixed",
         [&] {
             Edit("cgame\\cg_main.c", failure, "");
             Edit("cgame\\cg_view.c", failure, "");
         },
         {"cgame ../cg_main.c", "cgame ../cg_view.c", "cgame ../../game/bg_misc.c", "game ../g_main.c",
          "game ../g_bot.c", "game ../bg_misc.c", "game ../g_new.c"},
         {"ui", "cgame", "game"},
         true,
         kAllModules},
        // A line of the modder's own: the batch runs as written.
        {"a batch edited by hand",
         [&] { Edit("cgame\\cgame.bat", "cd vm\r\n", "cd vm\r\necho hand-written\r\n"); },
         {"cgame ../cg_main.c", "cgame ../cg_view.c", "cgame ../../game/bg_misc.c"},
         {"cgame"},
         true,
         kAllModules},
    });
    EXPECT_NE(std::string::npos, console.find("hand-written")) << console;
}

// A build cut short at any point, a file saved while it compiles, or another
// mod building into the same folder: the next build is right all the same.
TEST_P(BuildLoop, ABuildCutShortOrOverlappedLeavesTheNextOneRight) {
    const std::string saved = game + "\\saved.flag";
    std::thread saver;
    std::unique_ptr<ScopedEnvironment> waiting;
    RunSteps({
        {"a first build", [] {}, kAllCompiles, {"ui", "cgame", "game"}, true, kAllModules},
        // Cut short while lcc writes the object: half an object is left
        // (the real lcc writes it where it is told), and nothing of it may
        // pass for the object of the file as it is.
        {"an object cut short",
         [&] { Append("game\\g_main.c", "int cut;\n"); },
         kAny,
         kAny,
         false,
         {},
         "g_main.asm"},
        {"the build after it", [] {}, {"game ../g_main.c"}, {"game"}, true, kAllModules},
        {"a module cut short",
         [&] { Append("game\\g_bot.c", "int cut;\n"); },
         kAny,
         kAny,
         false,
         {},
         "\\vm\\game"},
        {"the build after it", [] {}, {}, {"game"}, true, kAllModules},
        // Saved while its compile runs: what was compiled is the file as it
        // was, and the next build compiles it again.
        {"a save during a compile",
         [&] {
             Append("game\\g_main.c", "int edited;\n");
             DeleteFileA(saved.c_str());
             ClearLog();
             waiting = std::make_unique<ScopedEnvironment>("STANDIN_WAIT_FOR", saved);
             saver = std::thread([&] {
                 for (int i = 0; i < 600; ++i) {
                     bool started = false;
                     for (const Invocation& call : Log())
                         if (call.tool == "lcc" && call.Input() == "../g_main.c") started = true;
                     if (started) break;
                     Sleep(100);
                 }
                 Sleep(300);
                 Append("game\\g_main.c", "int saved;\n");
                 WriteBytes(saved, "");
             });
         },
         {"game ../g_main.c"},
         {"game"},
         true,
         {},
         nullptr,
         [&] {
             saver.join();
             waiting.reset();
         }},
        {"the build after it", [] {}, {"game ../g_main.c"}, {"game"}, true, kAllModules},
        // Another mod whose folder has this one's name writes its modules
        // into the same game folder.
        {"a mod of the same folder name built in between",
         [&] {
             const std::string other = game + "\\elsewhere\\loop";
             CopyProject(project, other);
             char path[32767] = {};
             GetEnvironmentVariableA("PATH", path, sizeof path);
             ScopedEnvironment tools("PATH", game + "\\bin_nt;" + std::string(path));
             EXPECT_EQ(0, RunBatch(other + "\\compile.bat", other)) << console;
             RemoveTree(game + "\\elsewhere");
         },
         {},
         {"ui", "cgame", "game"},
         true,
         kAllModules},
    });
}

// Two builds into one module folder at once, of the same project or of two
// mods with one folder name: the second waits for the first and says so,
// both end well, and what is left is what a clean build makes.
TEST_P(BuildLoop, TwoBuildsIntoOneFolderTakeTurns) {
    // Compiles long enough (about half a second each) that the two builds
    // overlap under Wine.
    ScopedEnvironment cost("STANDIN_LCC_COST_US_PER_BYTE", "5000");
    const std::string other = game + "\\elsewhere\\loop";
    CopyProject(project, other);
    WriteBytes(other + "\\game\\g_main.c", ReadBytes(other + "\\game\\g_main.c") + "int other;\n");
    char path[32767] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    ScopedEnvironment tools("PATH", game + "\\bin_nt;" + std::string(path));
    // The second starts once the first holds the module folder, as its
    // note beside the lock shows.
    const std::string holder = project + "\\vm\\qvmbuild.holder";
    auto together = [&](const std::string& first, const std::string& second) {
        tarnwick_test::Captured runs[2];
        DeleteFileA(holder.c_str());
        std::thread a([&] {
            runs[0] = tarnwick_test::RunCaptured("", "cmd.exe /c \"" + first + "\\compile.bat\"", first,
                                                 kBatchLimitMs);
        });
        for (int i = 0; i < 300 && !Exists(holder); ++i) Sleep(100);
        runs[1] = tarnwick_test::RunCaptured("", "cmd.exe /c \"" + second + "\\compile.bat\"", second,
                                             kBatchLimitMs);
        a.join();
        bool waited = false;
        for (const tarnwick_test::Captured& run : runs) {
            EXPECT_TRUE(run.ended) << run.output;
            EXPECT_EQ(0u, run.code) << run.output;
            EXPECT_NE(std::string::npos, run.output.find("BUILD SUCCEEDED")) << run.output;
            waited = waited || run.output.find("Another build is writing to ") != std::string::npos;
        }
        EXPECT_TRUE(waited) << runs[0].output << runs[1].output;
    };
    for (const char* what : {"one project twice", "two projects"}) {
        SCOPED_TRACE(what);
        // The first of the two builds everything; the second waits even for
        // a project that is up to date.
        if (what == std::string("two projects"))
            together(other, project);
        else
            together(project, project);
        // The last build of this project leaves its own modules.
        EXPECT_EQ(0, CompileQvm(project, 2)) << console;
        const std::map<std::string, std::string> after = Modules(), clean = CleanBuild();
        for (const char* name : {"ui", "cgame", "game", "qagame"})
            EXPECT_EQ(clean.at(name), after.at(name)) << name;
    }
    RemoveTree(game + "\\elsewhere");
}

// Each module says what it compiled and what was up to date; and with two
// jobs, two compiles run at once, each printed whole under its count.
TEST_P(BuildLoop, TheBuildSaysWhatItDidAndRunsTwoCompilesAtOnce) {
    {
        // Each compile long enough (about a second) that the second one
        // starts, under Wine, while the first still runs.
        ScopedEnvironment cost("STANDIN_LCC_COST_US_PER_BYTE", "10000");
        ASSERT_EQ(0, CompileQvm(project, 2)) << console;
    }
    struct Span {
        std::string file;
        long long start, end;
    };
    std::vector<Span> ran;
    for (const std::string& line : Split(ReadBytes(spans), "\r\n")) {
        const std::vector<std::string> fields = Split(line, "\t");
        if (fields.size() == 4) ran.push_back({fields[1], std::stoll(fields[2]), std::stoll(fields[3])});
    }
    ASSERT_EQ(8u, ran.size());
    bool overlap = false;
    for (const Span& a : ran)
        for (const Span& b : ran)
            if (&a != &b && a.start < b.end && b.start < a.end) overlap = true;
    EXPECT_TRUE(overlap);
    for (const char* line :
         {"ui: 2 compiled, 0 up to date; linked.", "cgame: 3 compiled, 0 up to date; linked.",
          "game: 3 compiled, 0 up to date; linked."})
        EXPECT_NE(std::string::npos, console.find(line)) << line << "\n" << console;
    // One count for the whole build: the modules' compiles run together.
    for (int i = 1; i <= 8; ++i) {
        const std::string count = "[" + std::to_string(i) + "/8] ";
        EXPECT_NE(std::string::npos, console.find(count)) << count << "\n" << console;
    }

    // Two files that fail print their messages each under its own count.
    for (const char* file : {"cg_main.c", "cg_view.c"})
        WriteBytes(project + "\\cgame\\" + file, ReadBytes(project + "\\cgame\\" + file) + kFailMarker);
    EXPECT_NE(0, CompileQvm(project, 2));
    for (const char* file : {"cg_main.c", "cg_view.c"}) {
        const size_t count = console.find("] ../" + std::string(file) + "\r\n");
        ASSERT_NE(std::string::npos, count) << console;
        const size_t next = console.find("\r\n", count) + 2;
        const std::string message = console.substr(next, console.find("\r\n", next) - next);
        EXPECT_NE(std::string::npos, message.find(file)) << message << "\n" << console;
    }

    for (const char* file : {"cg_main.c", "cg_view.c"})
        WriteBytes(project + "\\cgame\\" + file,
                   fw::Replace(ReadBytes(project + "\\cgame\\" + file), kFailMarker, ""));
    ASSERT_EQ(0, CompileQvm(project, 2)) << console;
    ASSERT_EQ(0, CompileQvm(project, 2)) << console;
    for (const char* line : {"ui: 0 compiled, 2 up to date; the module is up to date.",
                             "cgame: 0 compiled, 3 up to date; the module is up to date.",
                             "game: 0 compiled, 3 up to date; the module is up to date."})
        EXPECT_NE(std::string::npos, console.find(line)) << line << "\n" << console;
}

// What a clean build could not make fails here too, whatever objects of
// before lie in the vm folders, and leaves no module: a batch edited by
// hand that lost its error checks and goes on to link after a file failed
// (the preprocessor failing leaves the object of before, the compiler
// proper empties it), and a C file renamed in the batch but not in the
// list.
TEST_P(BuildLoop, WhatACleanBuildCouldNotMakeFailsAndLeavesNoModule) {
    const std::string failure = kFailMarker;
    RunSteps({
        {"a first build", [] {}, kAllCompiles, {"ui", "cgame", "game"}, true, kAllModules},
        {"a batch without its error checks, and a file whose preprocessing fails",
         [&] {
             Edit("cgame\\cgame.bat", "@if errorlevel 1 goto quit\r\n", "");
             Edit("cgame\\cgame.bat", "cd vm\r\n", "cd vm\r\necho hand-written\r\n");
             Append("cgame\\cg_view.c", failure);
         },
         kAny,
         kAny,
         false,
         {"cgame", "game", "qagame"},
         nullptr,
         [&] { EXPECT_NE(std::string::npos, console.find("../cg_view.c did not compile")) << console; }},
        {"a file whose compile fails after the preprocessor",
         [&] { Edit("cgame\\cg_view.c", failure, "int STANDIN_SYNTAX_ERROR;\n"); },
         kAny,
         kAny,
         false,
         {"cgame", "game", "qagame"}},
        // The failed builds left no module of before: what they had not
        // built is linked again (ui, built first, stayed).
        {"fixed",
         [&] { Edit("cgame\\cg_view.c", "int STANDIN_SYNTAX_ERROR;\n", ""); },
         kAny,
         {"cgame", "game"},
         true,
         kAllModules},
        {"a C file renamed in the batch, not in the list",
         [&] { RenameGameFile("g_bot", "g_bots"); },
         kAny,
         {},
         false,
         {"game", "qagame"},
         nullptr,
         [&] {
             EXPECT_NE(std::string::npos,
                       console.find("game\\game.q3asm line 3 names g_bot, which no compile line of "
                                    "game\\game.bat makes"))
                 << console;
             // The object of the old name is forgotten and gone.
             EXPECT_FALSE(Exists(project + "\\game\\vm\\g_bot.asm"));
         }},
        {"and in the list",
         [&] { Edit("game\\game.q3asm", "\r\ng_bot\r\n", "\r\ng_bots\r\n"); },
         kAny,
         {"ui", "cgame", "game"},
         true,
         kAllModules,
         nullptr,
         [&] {
             // The original q3asm's map of each module (the stand-in plays
             // its options here) under the module's own name, and nothing
             // left of what was written under another.
             for (const std::string& name : Names(project + "\\vm"))
                 EXPECT_EQ(std::string::npos, name.find("qvmbuild-part")) << name;
             for (const char* name : {"ui", "cgame", "game"})
                 EXPECT_TRUE(Exists(project + "\\vm\\" + name + ".map")) << name;
         }},
        // A batch of its own, which qvmbuild runs as it stands, is held to
        // the same: any C file a line of it names counts as made.
        {"a batch of its own, a C file renamed in it, not in the list",
         [&] {
             Edit("game\\game.bat", "cd vm\r\n", "cd vm\r\necho hand-written\r\n");
             RenameGameFile("g_bots", "g_botz");
         },
         kAny,
         kAny,
         false,
         {"game", "qagame"},
         nullptr,
         [&] {
             EXPECT_NE(std::string::npos,
                       console.find("game\\game.q3asm line 3 names g_bots, which no compile line of "
                                    "game\\game.bat makes"))
                 << console;
         }},
        {"and in the list",
         [&] { Edit("game\\game.q3asm", "\r\ng_bots\r\n", "\r\ng_botz\r\n"); },
         kAny,
         {"cgame", "game"},
         true,
         kAllModules},
    });
}

// A mod in the game's own folder, under folders with blanks and brackets,
// builds with qvmbuild and without (the clean builds), a batch of its own
// included, whose compile lines reach compile.bat through the forwarder.
TEST_P(BuildLoop, AModUnderFoldersWithBlanksBuildsWithAndWithoutQvmbuild) {
    ASSERT_NE(std::string::npos, project.find(" (x86)\\Quake III Arena "));
    RunSteps({
        {"a first build", [] {}, kAllCompiles, {"ui", "cgame", "game"}, true, kAllModules},
        {"a batch edited by hand",
         [&] { Edit("game\\game.bat", "cd vm\r\n", "cd vm\r\necho hand-written\r\n"); },
         {"game ../g_main.c", "game ../g_bot.c", "game ../bg_misc.c"},
         {"game"},
         true,
         kAllModules},
        {"a file of it changed",
         [&] { Append("game\\g_main.c", "int more;\n"); },
         {"game ../g_main.c", "game ../g_bot.c", "game ../bg_misc.c"},
         {"game"},
         true,
         kAllModules},
    });
    EXPECT_NE(std::string::npos, console.find("hand-written")) << console;
}

// Without qvmbuild too, a build that a clean build could not make fails and
// leaves no module of its own: a batch that lost its error checks goes on to
// link after a file failed, and a C file renamed in the batch but not in the
// list would link the object of the old name.
TEST_P(BuildLoop, WithoutQvmbuildWhatACleanBuildCouldNotMakeFailsToo) {
    ASSERT_TRUE(DeleteFileA((project + "\\qvmbuild.exe").c_str()));
    const std::vector<std::string> all = {"ui", "cgame", "game"};
    RunSteps({
        {"a first build", [] {}, kAllCompiles, all, true, kAllModules},
        {"a batch without its error checks, and a file whose preprocessing fails",
         [&] {
             Edit("cgame\\cgame.bat", "@if errorlevel 1 goto quit\r\n", "");
             Append("cgame\\cg_view.c", kFailMarker);
         },
         kAny,
         kAny,
         false,
         {"cgame", "game", "qagame"},
         nullptr,
         [&] {
             EXPECT_NE(std::string::npos, console.find("cgame: ../cg_view.c did not compile.")) << console;
         }},
        {"fixed", [&] { Edit("cgame\\cg_view.c", kFailMarker, ""); }, kAny, all, true, kAllModules},
        // What it compiles in a line of its own still counts as made.
        {"a compile line of its own",
         [&] { Edit("game\\game.bat", "call ..\\compile ../g_main.c", "call ..\\compile.bat ../g_main.c"); },
         kAny, all, true, kAllModules},
        {"a C file renamed in the batch, not in the list",
         [&] { RenameGameFile("g_bot", "g_bots"); },
         kAny,
         {"ui", "cgame"},
         false,
         {"game", "qagame"},
         nullptr,
         [&] {
             EXPECT_NE(
                 std::string::npos,
                 console.find("BUILD FAILED: game: game\\game.q3asm names g_bot, which no compile line of "
                              "game\\game.bat makes: a clean build could not open g_bot.asm."))
                 << console;
         }},
        {"and in the list", [&] { Edit("game\\game.q3asm", "\r\ng_bot\r\n", "\r\ng_bots\r\n"); }, kAny, all,
         true, kAllModules},
    });
}

// A project without qvmbuild builds as before: every file, one after another.
// The engine project's lcc needs no LCCDIR: compile.bat starts it by the
// path it found it at, and it runs the parts beside itself.
// A q3asm.exe kept in the mod's folder is not the toolchain's: the batches
// run q3asm from a module's vm folder, where cmd does not find it, and
// qvmbuild looks where compile.bat does. This one is no program at all, so
// a build that linked with it would fail.
TEST_P(BuildLoop, AQ3asmKeptInTheModFolderLinksWithNeitherBuild) {
    WriteBytes(project + "\\q3asm.exe", "MZ");
    for (bool withQvmbuild : {true, false}) {
        SCOPED_TRACE(withQvmbuild ? "with qvmbuild" : "without qvmbuild");
        if (!withQvmbuild) {
            ASSERT_TRUE(
                MoveFileA((project + "\\qvmbuild.exe").c_str(), (project + "\\qvmbuild.kept").c_str()));
        }
        ClearLog();
        ASSERT_EQ(0, CompileQvm(project, 2)) << console;
        int links = 0;
        for (const Invocation& call : Log()) links += call.tool == "q3asm";
        EXPECT_EQ(3, links) << console;
    }
}

TEST_P(BuildLoop, AProjectWithoutQvmbuildBuildsEveryFileByItsBatch) {
    ASSERT_TRUE(DeleteFileA((project + "\\qvmbuild.exe").c_str()));
    ScopedEnvironment noLccDir("LCCDIR", nullptr);
    for (int run = 0; run < 2; ++run) {
        ClearLog();
        ASSERT_EQ(0, CompileQvm(project, 2)) << console;
        EXPECT_EQ(8 + 3, static_cast<int>(Log().size()));
        EXPECT_EQ(std::string::npos, console.find("up to date")) << console;
    }
}

}  // namespace

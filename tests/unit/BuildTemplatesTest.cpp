// The build templates and compile.bat, run by Wine's real cmd.exe with the
// stand-in lcc and q3asm, on a miniature game source laid out as the
// published one: the program deploys the templates, makes a mod and adds
// files to it, and the batches it starts must build every module.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::kModules;
using tarnwick_test::ModalRun;
using tarnwick_test::Module;
using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::SourceDirectoryOf;
using tarnwick_test::WriteBytes;
using tarnwick_test::WriteMiniSource;

const char kFailMarker[] = "#error STANDIN_FAIL\n";

// How long one build may take before the test gives up on it: a build here
// takes seconds, and a test runs at most three within ctest's limit of 240 s.
const DWORD kBatchLimitMs = 60000;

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

    // The argument that is not an option: lcc's source file.
    std::string Input() const {
        for (const std::string& argument : arguments)
            if (argument[0] != '-') return argument;
        return std::string();
    }
};

std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + separator.size();
    }
}

// Sets an environment variable for the test's own child processes, and puts
// the old value back.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : m_name(name) {
        char old[32767];
        const DWORD n = GetEnvironmentVariableA(name, old, sizeof old);
        m_had = n > 0 && n < sizeof old;
        if (m_had) m_old = old;
        SetEnvironmentVariableA(name, value.c_str());
    }
    ~ScopedEnvironment() { SetEnvironmentVariableA(m_name, m_had ? m_old.c_str() : nullptr); }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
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
        // The engine project's lcc finds its parts through LCCDIR; the
        // original one ignores it.
        environment.push_back(std::make_unique<ScopedEnvironment>("LCCDIR", game + "\\bin_nt\\"));

        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = source;
        // Setup takes the templates from beside the program, whatever the
        // working folder.
        EXPECT_TRUE(dlg.DeployTemplates());
        for (const char* name : {"ui.dat", "cgame.dat", "game.dat", "buildui.dat", "buildcgame.dat",
                                 "buildgame.dat", "compile.bat"})
            ASSERT_TRUE(Exists(source + "\\" + name)) << name;

        WriteProject(1, source, "Quake III Original Source", 0);
        dlg.LoadProjects();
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
        const std::string standins = ProgramDirectory() + "\\standins\\";
        for (const char* tool : {"lcc.exe", "q3asm.exe"})
            ASSERT_TRUE(PlaceProgram(standins + tool, directory + "\\" + tool, why)) << why;
        // lcc's parts: the stand-in only looks for them where its build
        // would.
        for (const char* part : {"q3cpp.exe", "q3rcc.exe"})
            ASSERT_TRUE(PlaceProgram(standins + "lcc.exe", directory + "\\" + part, why)) << why;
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
        SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
        HANDLE readEnd = nullptr, writeEnd = nullptr;
        if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
            ADD_FAILURE() << "no pipe: " << tarnwick_test::SystemReason(GetLastError());
            return -1;
        }
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        STARTUPINFOA startup = {};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = writeEnd;
        startup.hStdError = writeEnd;
        tarnwick_test::ProcessGroup group;
        PROCESS_INFORMATION process = {};
        std::string why;
        const bool started = group.Start("", "cmd.exe /c \"" + batch + "\"", directory, startup, true,
                                         CREATE_NO_WINDOW, process, why);
        CloseHandle(input);
        CloseHandle(writeEnd);
        // The output ends when the batch and every program it ran have let
        // go of it.
        console.clear();
        std::thread reader([this, readEnd] {
            char buffer[4096];
            DWORD n = 0;
            while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) console.append(buffer, n);
        });
        if (!started) {
            reader.join();
            CloseHandle(readEnd);
            ADD_FAILURE() << why;
            return -1;
        }
        // Guards against a batch that waits for a key, well inside the
        // test's own time limit; never a speed goal.
        const bool ended = group.WaitAll(kBatchLimitMs);
        if (!ended) group.EndAll();
        DWORD code = 0;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        reader.join();
        CloseHandle(readEnd);
        EXPECT_TRUE(ended) << "the batch did not end within " << kBatchLimitMs / 1000 << " s\n" << console;
        return static_cast<int>(code);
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

    // The .qvm that the stand-in q3asm writes: each object and the first
    // line of its .asm, which for a compiled object names its source.
    std::string ExpectedModule(const std::string& project, const Module& module,
                               const std::vector<std::pair<std::string, std::string>>& added) const {
        std::string qvm = "; stand-in qvm\r\n";
        for (const std::string& object : module.objects) {
            if (object[0] == '.')
                qvm += object + "\tcode\r\n";
            else
                qvm += object + "\t; source " + project + "\\" + SourceDirectoryOf(module.name, object) +
                       "\\" + object + ".c\r\n";
        }
        for (const auto& file : added)
            qvm += file.first + "\t; source " + project + "\\" + file.second + "\r\n";
        return fw::MakeLower(qvm);
    }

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
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '-');
        Install("C:\\TwGame-" + name, "", GetParam());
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
        EXPECT_EQ(ExpectedModule(mod, module, added[i]), fw::MakeLower(ReadBytes(vm + module.name + ".qvm")))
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
            ASSERT_EQ(2u, call.arguments.size());
            EXPECT_TRUE(Exists(where + call.arguments[1] + ".q3asm")) << where << call.arguments[1];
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
    // The one-file copies of compile.bat stand in the subprojects only while
    // the build runs.
    for (const Module& module : kModules) EXPECT_FALSE(Exists(mod + "\\" + module.name + "\\compile.bat"));

    // A second run builds the same modules again.
    std::vector<std::string> first;
    for (const char* name : {"ui", "cgame", "game", "qagame"}) first.push_back(ReadBytes(vm + name + ".qvm"));
    ClearLog();
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;
    int i = 0;
    for (const char* name : {"ui", "cgame", "game", "qagame"})
        EXPECT_EQ(first[i++], ReadBytes(vm + name + ".qvm"));
    EXPECT_EQ(ModuleCompiles() + 8 + 3, static_cast<int>(Log().size()));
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

// A source without menudef.h still makes a mod, with no message. Its bots
// need the header all the same, and lcc stops at the include it cannot
// find: the build fails there, naming it.
TEST_P(BuildTemplatesApart, ASourceWithoutMenudefMakesAModWhoseBotsCannotFindIt) {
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
    EXPECT_EQ((std::vector<std::string>{fw::MakeLower(game + "\\mymod\\vm\\cgame.qvm"),
                                        fw::MakeLower(game + "\\mymod\\vm\\ui.qvm")}),
              Built("mymod"));
}

// The installed source has no batches of its own: the build makes them from
// its templates and puts the modules into the source's vm directory.
TEST_P(BuildTemplates, ProjectOneBuildsToo) {
    ASSERT_EQ(0, CompileQvm(source, 1)) << console;
    for (const Module& module : kModules)
        EXPECT_EQ(ExpectedModule(source, module, {}),
                  fw::MakeLower(ReadBytes(source + "\\vm\\" + module.name + ".qvm")))
            << module.name;
    EXPECT_TRUE(Exists(source + "\\vm\\qagame.qvm"));
}

// The first failure ends the build: nothing runs after it, the module it
// stopped in is absent (an older one must not pass for the new one), the
// later ones are untouched, and the exit code and the last line say so.
TEST_P(BuildTemplates, TheFirstFailureStopsTheWholeBuild) {
    struct Case {
        const char* what;
        const char* file;  // relative to the mod, gets the failure marker; none: a bad list
        const char* lastTool;
        const char* lastInput;  // lcc's source, or q3asm's project
        std::vector<const char*> built, absent, untouched;
    } cases[] = {
        {"a module's file", "cgame\\cg_draw.c", "lcc", "../cg_draw.c", {"ui"}, {"cgame"}, {"game", "qagame"}},
        {"an added file",
         "game\\extra\\util.c",
         "lcc",
         "../../game\\extra/util.c",
         {"ui", "cgame"},
         {"game", "qagame"},
         {}},
        {"an object with no source", nullptr, "q3asm", "../ui", {}, {"ui"}, {"cgame", "game", "qagame"}},
    };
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
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(c.lastTool, calls.back().tool);
        const std::string input =
            calls.back().tool == "lcc" ? calls.back().Input() : calls.back().arguments.back();
        EXPECT_EQ(c.lastInput, input);
        for (const char* name : c.built) EXPECT_NE("older", ReadBytes(vm + name + ".qvm")) << name;
        for (const char* name : c.absent) EXPECT_FALSE(Exists(vm + name + ".qvm")) << name;
        for (const char* name : c.untouched) {
            EXPECT_EQ("older", ReadBytes(vm + name + ".qvm")) << name;
        }
        EXPECT_NE(std::string::npos, console.find("BUILD FAILED")) << console;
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
        ScopedEnvironment parts("LCCDIR", elsewhere);
        EXPECT_EQ(0, CompileQvm(mod, 2)) << console;
        EXPECT_EQ(ModuleCompiles() + 3, static_cast<int>(Log().size()));
    }

    ClearLog();
    EXPECT_NE(0, CompileQvm(mod, 2));
    EXPECT_TRUE(Log().empty());
    const std::string line =
        "The toolchain was not found: lcc.exe and q3asm.exe are neither on PATH nor in " + game + "\\bin_nt.";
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA((vm + "\\cg_x.asm").c_str());
        WriteBytes(vm + "\\run.bat", std::string(c.parts ? "" : "@set LCCDIR=\r\n") +
                                         "@set \"PATH=" + (c.parts ? game + "\\bin_nt;" : std::string()) +
                                         "%SystemRoot%\\system32\"\r\n@\"" + game +
                                         "\\bin_nt\\lcc.exe\" -DQ3_VM -S -Wf-target=bytecode " + c.includes +
                                         " ../cg_x.c\r\n");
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
// and it writes only into a directory that exists.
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
        // q3asm makes no directory.
        {"-o \"" + dir + "\\missing\\ui\"", ""},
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
            EXPECT_EQ("; stand-in qvm\r\nobj\t; source obj.c\r\n", ReadBytes(c.written));
            DeleteFileA(c.written.c_str());
        }
    }
    EXPECT_FALSE(Exists("C:\\Quake III Arena (x86)"));
}

}  // namespace

// Builds in folders whose names hold letters beyond ASCII. Windows writes
// such a name in its ANSI code page and the console reads it in its own: the
// two agree for every letter only where both are one page, as in Japan (932
// for both). tests/CMakeLists.txt runs the tests named Japanese in that
// locale, and only there. The game, its source and the mods are made and
// built through the program's own code, as the other build tests do, with
// the stand-in toolchain, and every file that names a folder must name it
// for the program that reads it: gamesource.dat and the batches (cmd), the
// output line of the q3asm lists (q3asm), qvmbuild's record and hold, the
// launcher and the mod's dev pk3dir.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/Strings.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ExpectedListing;
using tarnwick_test::kModules;
using tarnwick_test::ModalRun;
using tarnwick_test::Module;
using tarnwick_test::ModuleListing;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::Split;
using tarnwick_test::WriteBytes;

const DWORD kRunLimitMs = 60000;

// UTF-8 text (this file's) as the ANSI code page spells it.
std::string Ansi(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    const int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), n, &ansi[0], m, nullptr, nullptr);
    return ansi;
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The build of the toolchain that the stand-in lcc plays.
struct Toolchain {
    const char* name;
    const char* build;  // STANDIN_LCC_BUILD
};

void PrintTo(const Toolchain& toolchain, std::ostream* out) {
    *out << toolchain.name;
}

const char* const kModuleNames[] = {"ui", "cgame", "game", "qagame"};

// The game in a folder with Japanese letters and blanks, the source in it,
// the toolchain beside the source, the templates deployed by the program,
// and the stand-in game under Quake3e's name, so that the launcher fills
// the mod's dev pk3dir.
class JapaneseFolders : public tarnwick_test::MainDialogTest,
                        public ::testing::WithParamInterface<Toolchain> {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        ASSERT_EQ(932u, GetACP()) << "run by ctest, which starts these tests in the Japanese locale";
        ASSERT_EQ(932u, GetOEMCP());
        top = Ansi("C:\\ゲーム ") + GetParam().name;
        game = top + "\\Quake III Arena";
        source = game + "\\source";
        RemoveTree(top);
        for (const std::string& d :
             {top, game, source, source + "\\game", source + "\\cgame", source + "\\ui", source + "\\q3_ui"})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        tarnwick_test::WriteMiniSource(
            source, "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION\t\"baseq3\"\n",
            "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
        // The engine project's lcc finds its parts through LCCDIR. Wine 8
        // cuts a variable read by GetEnvironmentVariableA short by a byte
        // for each double-byte letter, which the stand-in lcc (and
        // qvmbuild) read that way; the real lcc reads it through the C
        // library, which Wine gets right: that toolchain stands in a folder
        // of ASCII letters on PATH, the original one beside the source.
        const bool engine = GetParam().build == std::string("engine");
        tools = engine ? "C:\\TwJapaneseTools-" + std::string(GetParam().name) : game + "\\bin_nt";
        RemoveTree(tools);
        ASSERT_TRUE(CreateDirectoryA(tools.c_str(), nullptr)) << tools;
        std::string why;
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(tools, why)) << why;
        for (const char* program : {"quake3e.x64.exe", "quake3e.exe"})
            ASSERT_TRUE(
                tarnwick_test::PlaceProgram(ProgramDirectory() + "\\quake3.exe", game + "\\" + program, why))
                << why;

        // The stand-ins' log is named by a variable too.
        log = "C:\\TwJapaneseLog-" + std::string(GetParam().name) + ".log";
        DeleteFileA(log.c_str());
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", log));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LCC_BUILD", GetParam().build));
        const std::string lccDir = tools + "\\";
        environment.push_back(
            std::make_unique<ScopedEnvironment>("LCCDIR", engine ? lccDir.c_str() : nullptr));
        if (engine) {
            char path[32767] = {};
            GetEnvironmentVariableA("PATH", path, sizeof path);
            environment.push_back(std::make_unique<ScopedEnvironment>("PATH", tools + ";" + path));
        }

        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = source;
        EXPECT_TRUE(dlg.DeployTemplates());
        WriteProject(1, source, "Quake III Original Source", 0);
        dlg.LoadProjects();
    }

    void TearDown() override {
        environment.clear();
        RemoveTree(top);
        if (tools.find("TwJapaneseTools") != std::string::npos) RemoveTree(tools);
        DeleteFileA(log.c_str());
        MainDialogTest::TearDown();
    }

    // New Mod from the source into <game>\<name>; the project directory as
    // the program records it.
    std::string NewMod(const std::string& name) {
        const std::string directory = fw::MakeLower(game + "\\" + name);
        const std::string key = "Project " + std::to_string(Lines().size() + 1);
        SelectProject(1);
        person.ExpectModal(IDD_CREATE_MOD, [=](ModalRun& run) {
            run.SetText(IDC_MOD_NAME, "My Mod");
            run.SetText(IDC_MOD_DIRECTORY, directory);
            run.SetCheck(IDC_ALTER_VERSION, BST_CHECKED);
            run.Click(IDC_CREATE_OK);
        });
        person.ExpectMessage("Directory " + directory + " does not exist. Create?", IDYES);
        dlg.OnCreateMod();
        EXPECT_EQ(directory, ReadValue(key, "SourceDir"));
        return directory;
    }

    // Writes `relative` into the mod of project `number` and adds it to the
    // game module's build with Add File.
    // Add File of a new file; `refusal`: the start of the message that
    // refuses it.
    void AddFile(const std::string& mod, int number, const std::string& relative, const std::string& text,
                 const std::string& refusal = std::string()) {
        WriteBytes(mod + "\\" + relative, text);
        SelectProject(number);
        person.ExpectModal(IDD_ADD_FILE, [=](ModalRun& run) {
            run.SetText(IDC_FILE_PATH, mod + "\\" + relative);
            run.SetCheck(IDC_SUB_GAME, BST_CHECKED);
            run.SetCheck(IDC_SUB_CGAME, BST_UNCHECKED);
            run.SetCheck(IDC_SUB_UI, BST_UNCHECKED);
            run.Click(IDC_ADD_FILE_OK);
        });
        if (!refusal.empty()) person.ExpectMessageStart(refusal);
        dlg.OnAddFile();
    }

    // Runs a batch with cmd from `directory`, with no console input, as a
    // log or CI would; its output is kept in `console`.
    int RunBatch(const std::string& batch, const std::string& directory) {
        const tarnwick_test::Captured run =
            tarnwick_test::RunCaptured("", "cmd.exe /d /c \"\"" + batch + "\"\"", directory, kRunLimitMs);
        console = run.output;
        if (!run.started) {
            ADD_FAILURE() << run.why;
            return -1;
        }
        EXPECT_TRUE(run.ended) << console;
        return static_cast<int>(run.code);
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

    // The stand-ins' runs since the log was last cleared: "<tool> <module>
    // <input>" for lcc, "<tool> <module>" for q3asm.
    std::vector<std::string> Runs() const {
        std::vector<std::string> runs;
        if (!Exists(log)) return runs;
        for (const std::string& line : Split(ReadBytes(log), "\r\n")) {
            const std::vector<std::string> fields = Split(line, "\t");
            if (fields.size() < 2) continue;
            const std::string module = fw::LastPathComponent(fw::ParentFolder(fields[1]));
            std::string run = fields[0] + " " + module;
            // lcc's source: the argument that is no option nor its output.
            for (size_t i = 2; fields[0] == "lcc" && i < fields.size(); ++i)
                if (fields[i][0] != '-' && fields[i - 1] != "-o") {
                    run += " " + fields[i];
                    break;
                }
            runs.push_back(run);
        }
        return runs;
    }
    void ClearLog() const { DeleteFileA(log.c_str()); }

    // The modules in the game's folder for the mod `name`: module to bytes,
    // "" for none.
    std::map<std::string, std::string> Modules(const std::string& name) const {
        std::map<std::string, std::string> modules;
        for (const char* module : kModuleNames) {
            const std::string path = game + "\\" + name + "\\vm\\" + module + ".qvm";
            modules[module] = Exists(path) ? ReadBytes(path) : std::string();
        }
        return modules;
    }

    // What compile.bat alone (no qvmbuild) makes of the mod's sources from
    // nothing: the objects and modules of before are removed.
    std::map<std::string, std::string> CleanBuildWithoutQvmbuild(const std::string& mod,
                                                                 const std::string& name) {
        for (const char* sub : {"ui", "cgame", "game"}) RemoveTree(mod + "\\" + sub + "\\vm");
        RemoveTree(game + "\\" + name + "\\vm");
        const std::string program = mod + "\\qvmbuild.exe";
        EXPECT_TRUE(MoveFileA(program.c_str(), (program + ".kept").c_str()));
        EXPECT_EQ(0, RunBatch(mod + "\\compile.bat", mod)) << console;
        EXPECT_EQ(std::string::npos, console.find("up to date")) << console;
        EXPECT_TRUE(MoveFileA((program + ".kept").c_str(), program.c_str()));
        return Modules(name);
    }

    // Runs the mod's launcher from another folder: what the stand-in game
    // recorded (its arguments, working folder and file), "" when none ran.
    std::string Play(const std::string& name) {
        DeleteFileA((game + "\\quake3.log").c_str());
        EXPECT_EQ(0, RunBatch(game + "\\" + name + ".bat", top)) << console;
        return Exists(game + "\\quake3.log") ? ReadBytes(game + "\\quake3.log") : "";
    }

    // The three modules that Quake3e loads first, from the mod's dev pk3dir.
    std::map<std::string, std::string> DevModules(const std::string& name) const {
        std::map<std::string, std::string> modules;
        for (const char* module : {"qagame", "cgame", "ui"}) {
            const std::string path =
                game + "\\" + name + "\\zz-" + name + "-dev.pk3dir\\vm\\" + module + ".qvm";
            modules[module] = Exists(path) ? ReadBytes(path) : std::string();
        }
        return modules;
    }

    std::string top, game, source, tools, log, console;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};
INSTANTIATE_TEST_SUITE_P(Toolchains, JapaneseFolders,
                         ::testing::Values(Toolchain{"Original", "original"}, Toolchain{"Engine", "engine"}),
                         [](const ::testing::TestParamInfo<Toolchain>& info) { return info.param.name; });

// The source builds as the source. A mod in the game's own folder, with
// files added (one named in Japanese too): Compile QVM with qvmbuild builds
// every module into the game's folder and then finds them up to date, the
// launcher starts the game from its folder with the modules in the dev
// pk3dir, and a change is built and reaches the pk3dir.
TEST_P(JapaneseFolders, AModBuildsAndPlays) {
    // What cmd reads to tell the source from a mod names the source: it
    // builds as the source, into its own vm folder.
    EXPECT_EQ(source + "\r\n", ReadBytes(source + "\\gamesource.dat"));
    ASSERT_EQ(0, CompileQvm(source, 1)) << console;
    for (const Module& module : kModules)
        EXPECT_EQ(ExpectedListing(source, module, {}),
                  ModuleListing(ReadBytes(source + "\\vm\\" + module.name + ".qvm")))
            << module.name;
    const std::string mod = NewMod("mymod");
    AddFile(mod, 2, "game\\g_newfile.c", "#include \"g_local.h\"\nint g_newfile;\n");
    // Its second byte is that of "|", which a name may not hold, but it is
    // part of the letter.
    const std::string japanese = Ansi("g_追加ポート");
    AddFile(mod, 2, "game\\" + japanese + ".c", "#include \"g_local.h\"\nint added;\n");
    // One whose second byte is a backslash is refused, naming it.
    AddFile(mod, 2, "game\\" + Ansi("g_ソ") + ".c", "int so;\n",
            "The file name " + fw::MakeLower(mod) + "\\game\\" + Ansi("g_ソ") + ".c holds the character " +
                Ansi("ソ") + ", which Windows spells");

    ClearLog();
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;
    EXPECT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    const std::string vm = game + "\\mymod\\vm\\";
    const std::vector<std::pair<std::string, std::string>> added[] = {
        {}, {}, {{"g_newfile", "game\\g_newfile.c"}, {japanese, "game\\" + japanese + ".c"}}};
    for (int i = 0; i < 3; ++i) {
        const Module& module = kModules[i];
        EXPECT_EQ(ExpectedListing(mod, module, added[i]), ModuleListing(ReadBytes(vm + module.name + ".qvm")))
            << module.name;
    }
    const std::map<std::string, std::string> built = Modules("mymod");
    EXPECT_EQ(built.at("game"), built.at("qagame"));
    const std::vector<std::string> runs = Runs();
    EXPECT_EQ(3, std::count_if(runs.begin(), runs.end(),
                               [](const std::string& run) { return run.compare(0, 6, "q3asm ") == 0; }));

    // The record names the files it read: nothing runs again.
    ClearLog();
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;
    EXPECT_EQ(std::vector<std::string>(), Runs()) << console;
    EXPECT_EQ(built, Modules("mymod"));

    // The launcher starts the game from the game's folder, with the mod's
    // modules put into its dev pk3dir.
    const std::vector<std::string> played = Split(Play("mymod"), "\n");
    ASSERT_EQ(4u, played.size()) << console;
    EXPECT_EQ(0u, played[0].find("+set fs_game mymod +set sv_pure 0")) << played[0];
    EXPECT_EQ(game, played[1]);
    EXPECT_EQ(game + "\\quake3e", played[2].substr(0, game.size() + 8));
    EXPECT_EQ((std::map<std::string, std::string>{
                  {"qagame", built.at("qagame")}, {"cgame", built.at("cgame")}, {"ui", built.at("ui")}}),
              DevModules("mymod"));

    // A change compiles its file, links its module and reaches the pk3dir.
    WriteBytes(mod + "\\game\\" + japanese + ".c",
               ReadBytes(mod + "\\game\\" + japanese + ".c") + "int more;\n");
    ClearLog();
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;
    EXPECT_EQ((std::vector<std::string>{"lcc game ../" + japanese + ".c", "q3asm game"}), Runs()) << console;
    const std::map<std::string, std::string> changed = Modules("mymod");
    EXPECT_NE(built.at("game"), changed.at("game"));
    EXPECT_EQ(changed.at("game"), DevModules("mymod").at("qagame"));
}

// compile.bat alone (a project without qvmbuild) builds from nothing the
// modules that qvmbuild built, into the game's folder, the qagame copy
// among them. Off under Wine 8: its cmd's for /f turns each double-byte
// letter of the list's output line into "?", so the build stops at a
// folder it cannot make (Windows' cmd reads the line as it is). With
// qvmbuild, which reads that line itself, the build is right.
TEST_P(JapaneseFolders, DISABLED_CompileBatAloneBuildsWhatQvmbuildBuilt) {
    const std::string mod = NewMod("mymod");
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;
    const std::map<std::string, std::string> built = Modules("mymod");
    EXPECT_EQ(built.at("game"), built.at("qagame"));
    EXPECT_EQ(built, CleanBuildWithoutQvmbuild(mod, "mymod"));
    EXPECT_NE(std::string::npos,
              console.find("BUILD SUCCEEDED: ui, cgame and game are built; qagame.qvm is in " + game +
                           "\\mymod\\vm\\"))
        << console;
}

// A mod whose own folder is named in Japanese: the name is its fs_game,
// which the launcher hands the game as the bytes the game's folder holds.
TEST_P(JapaneseFolders, AModNamedInJapaneseBuildsAndPlaysUnderItsName) {
    const std::string name = Ansi("モッド");
    const std::string mod = NewMod(name);
    ASSERT_EQ(0, CompileQvm(mod, 2)) << console;
    EXPECT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    const std::map<std::string, std::string> built = Modules(name);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ExpectedListing(mod, kModules[i], {}), ModuleListing(built.at(kModules[i].name)))
            << kModules[i].name;
    EXPECT_EQ(built.at("game"), built.at("qagame"));

    const std::vector<std::string> played = Split(Play(name), "\n");
    ASSERT_EQ(4u, played.size()) << console;
    EXPECT_EQ(0u, played[0].find("+set fs_game " + name + " +set sv_pure 0")) << played[0];
    EXPECT_EQ(game, played[1]);
    EXPECT_EQ(built.at("qagame"), DevModules(name).at("qagame"));
}

}  // namespace

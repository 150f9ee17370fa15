// A mod kept where the game keeps its mods, in the game's default folder,
// whose name has blanks: New Mod makes it through the real window, Compile
// QVM builds it with qvmbuild and without, and Play starts the game with it.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/WindowDriver.h"
#include "res/resource.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;
using tarnwick_test::ExpectedListing;
using tarnwick_test::kModules;
using tarnwick_test::Module;
using tarnwick_test::ModuleListing;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::RemoveTree;
using tarnwick_test::WriteBytes;

const std::string kGame = "C:\\Program Files\\Quake III Arena";
const std::string kSource = kGame + "\\source";
const std::string kMod = "c:\\program files\\quake iii arena\\mymod";
const std::string kVm = kGame + "\\mymod\\vm\\";

std::string Read(const std::string& path) {
    try {
        return tarnwick_test::ReadBytes(path);
    } catch (const std::exception&) {
        return "<missing>";
    }
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The game as installed in its default folder, its source in it with the
// templates that setup installed, and the toolchain in bin_nt beside the
// source, which is beside a mod in the game's folder too.
class ModInGameFolder : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveTree(kGame);
        for (const std::string& d : {kGame, kSource, kSource + "\\game", kSource + "\\cgame",
                                     kSource + "\\ui", kSource + "\\q3_ui", kGame + "\\bin_nt"})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        tarnwick_test::WriteMiniSource(
            kSource, "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION\t\"baseq3\"\n",
            "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
        std::string why;
        for (const std::string& name : tarnwick_test::kTemplates) {
            if (name == "qvmbuild.exe")
                ASSERT_TRUE(
                    tarnwick_test::PlaceProgram(ProgramDirectory() + "\\" + name, kSource + "\\" + name, why))
                    << why;
            else
                WriteBytes(kSource + "\\" + name, Read(ProgramDirectory() + "\\" + name));
        }
        WriteBytes(kSource + "\\gamesource.dat", kSource + "\r\n");
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(kGame + "\\bin_nt", why)) << why;
        ASSERT_TRUE(
            tarnwick_test::PlaceProgram(ProgramDirectory() + "\\quake3.exe", kGame + "\\quake3.exe", why))
            << why;

        driver::SeedRegistry(kGame, kSource);
        ASSERT_TRUE(app.Start()) << app.why();
        list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
        ASSERT_EQ(1, driver::ListCount(list));
    }

    void TearDown() override {
        app.EndItsPrograms();
        if (app.Running()) {
            PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
            app.WaitForExit(10000);
        }
        driver::ForgetRegistry();
        RemoveTree(kGame);
    }

    void WaitForCommandEnd() {
        DWORD_PTR result = 0;
        EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result));
    }

    // Compile QVM of the mod: the build in its console ends with BUILD
    // SUCCEEDED, and the modules hold the mod's objects.
    void CompileAndCheck() {
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        driver::Click(app.main(), IDC_COMPILE_QVM);
        std::string console;
        // Guards against a build that never ends; never a speed goal.
        for (int i = 0; i < 1200 && console.find("BUILD ") == std::string::npos; ++i) {
            driver::Sleep(100);
            console = app.ConsoleText();
        }
        EXPECT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
        EXPECT_EQ(nullptr, app.WaitForMessageBox(300).hwnd);
        for (const Module& module : kModules)
            EXPECT_EQ(ExpectedListing(kMod, module, {}), ModuleListing(Read(kVm + module.name + ".qvm")))
                << module.name;
        EXPECT_EQ(Read(kVm + "game.qvm"), Read(kVm + "qagame.qvm"));
        app.EndItsPrograms();
    }

    TarnwickProcess app;
    HWND list = nullptr;
};

TEST_F(ModInGameFolder, NewModCompileWithAndWithoutQvmbuildAndPlay) {
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    ASSERT_TRUE(app.NewModThroughDialog("My Mod", kGame + "\\MyMod", true));
    const driver::MessageBoxSeen question = app.WaitForMessageBox();
    ASSERT_NE(nullptr, question.hwnd) << "New Mod was refused";
    EXPECT_EQ("Directory " + kMod + " does not exist. Create?", question.text);
    driver::Click(question.hwnd, IDYES);
    ASSERT_TRUE(driver::WaitUntilGone(question.hwnd));
    WaitForCommandEnd();
    const driver::MessageBoxSeen report = app.WaitForMessageBox(500);
    EXPECT_EQ(nullptr, report.hwnd) << report.text;
    ASSERT_EQ(2, driver::ListCount(list));
    EXPECT_EQ(kMod,
              driver::ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Pellory\\Project 2", "SourceDir"));

    // Each list names its module whole and quoted; the batches and the
    // editor's task name the project only relative to where they run.
    for (const Module& module : kModules) {
        EXPECT_EQ(0u, Read(kMod + "\\" + module.name + "\\" + module.name + ".q3asm")
                          .find("-o \"" + kGame + "\\mymod\\vm\\" + module.name + ".qvm\"\r\n"))
            << module.name;
        EXPECT_EQ(std::string::npos,
                  Read(kMod + "\\" + module.name + "\\" + module.name + ".bat").find(kGame));
    }
    EXPECT_NE(std::string::npos,
              Read(kMod + "\\.vscode\\tasks.json").find("\"cwd\": \"${workspaceFolder}\""));

    CompileAndCheck();

    // Without qvmbuild each batch runs as it stands, from the mod's folders.
    ASSERT_TRUE(MoveFileA((kMod + "\\qvmbuild.exe").c_str(), (kMod + "\\qvmbuild.kept").c_str()));
    RemoveTree(kGame + "\\mymod\\vm");
    CompileAndCheck();

    // Play: the launcher starts the game in its folder with the mod.
    const std::string logFile = kGame + "\\quake3.log";
    DeleteFileA(logFile.c_str());
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::Click(app.main(), IDC_PLAY_MOD);
    std::string log;
    for (int i = 0; i < 600 && log.find('\n') == std::string::npos; ++i) {
        driver::Sleep(100);
        log = Exists(logFile) ? Read(logFile) : "";
    }
    EXPECT_TRUE(app.WaitForItsPrograms(30000));
    // The game starts from its own folder with the mod, its console
    // password (made for this machine, so only its form is known) and the
    // play settings a new mod has.
    const std::string started = Read(logFile);
    const std::string head =
        "+set fs_game mymod +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set rconPassword ";
    ASSERT_EQ(head, started.substr(0, head.size())) << started;
    // and the first free game port.
    EXPECT_EQ(" +set net_port 2796", started.substr(head.size() + 32, 19)) << started;
    EXPECT_EQ(" +set g_gametype 0 +set bot_minplayers 0 +set g_spSkill 2\n" + kGame + "\n" + kGame +
                  "\\quake3.exe\n",
              started.substr(head.size() + 32 + 20));
}

}  // namespace

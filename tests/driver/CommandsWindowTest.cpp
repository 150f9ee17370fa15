// Add File, Play Mod and Remove Mod through the real window, on a mod that
// lies on drive C: of the test prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>

#include "framework/RegKey.h"
#include "driver/WindowDriver.h"
#include "res/resource.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;

const std::string kGame = "C:\\TwPlay";
const std::string kMod = "C:\\TwPlay\\mymod";

// Files of the test's own, read and written whole.
std::string Read(const std::string& path) {
    try {
        return tarnwick_test::ReadBytes(path);
    } catch (const std::exception&) {
        return "";  // not there (yet)
    }
}
using tarnwick_test::RemoveTree;
using tarnwick_test::WriteBytes;

class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveTree(kGame);
        CreateDirectoryA(kGame.c_str(), nullptr);
        CreateDirectoryA(kMod.c_str(), nullptr);
        for (const char* sub : {"ui", "cgame", "game"}) {
            CreateDirectoryA((kMod + "\\" + sub).c_str(), nullptr);
            WriteBytes(kMod + "\\" + sub + ".dat", std::string("@rem ") + sub + "\r\n");
            WriteBytes(kMod + "\\build" + sub + ".dat", std::string(sub) + "_main\r\n");
        }
        WriteBytes(kMod + "\\game\\newfile.c", "int newfile;\n");
        // What New Mod leaves in the game directory, and the game itself.
        WriteBytes(kGame + "\\mymod.bat", "quake3 +set fs_game mymod");
        std::string why;
        ASSERT_TRUE(tarnwick_test::PlaceProgram(tarnwick_test::ProgramDirectory() + "\\quake3.exe",
                                                kGame + "\\quake3.exe", why))
            << why;

        driver::SeedRegistry(kGame, kGame + "\\source");
        fw::RegKey project;
        project.Create(HKEY_LOCAL_MACHINE, "Software\\Pellory\\Project 2", KEY_ALL_ACCESS | KEY_WOW64_32KEY);
        for (const auto& value :
             {std::make_pair("SourceDir", kMod), std::make_pair("ParentProj", std::string("1")),
              std::make_pair("ProjName", std::string("My Mod"))})
            RegSetValueExA(project.Get(), value.first, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.second.c_str()),
                           static_cast<DWORD>(value.second.size()));

        ASSERT_TRUE(app.Start()) << app.why();
        list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
        ASSERT_EQ(2, SendMessageW(list, LB_GETCOUNT, 0, 0));
    }
    void TearDown() override {
        if (app.Running()) {
            PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
            app.WaitForExit(10000);
        }
        driver::ForgetRegistry();
        RemoveTree(kGame);
    }
    void SelectMod() { SendMessageW(list, LB_SETCURSEL, 1, 0); }

    TarnwickProcess app;
    HWND list = nullptr;
};

TEST_F(Commands, AddFileThenRemoveModThroughTheWindow) {
    SelectMod();
    ASSERT_TRUE(app.AddFileThroughDialog(kMod + "\\game\\newfile.c", true));
    for (int i = 0; i < 100 && Read(kMod + "\\game\\game.bat").empty(); ++i) driver::Sleep(50);

    EXPECT_EQ("@rem game\r\ncall ..\\compile ../newfile.c\r\n@if errorlevel 1 goto quit\r\n",
              Read(kMod + "\\game.dat"));
    EXPECT_EQ("game_main\r\nnewfile\r\n", Read(kMod + "\\buildgame.dat"));
    EXPECT_EQ(Read(kMod + "\\game.dat") + "\r\nq3asm -f ../game\r\n:quit\r\ncd ..",
              Read(kMod + "\\game\\game.bat"));
    EXPECT_EQ("-o \"" + kGame + "\\mymod\\vm\\game.qvm\"\r\ngame_main\r\nnewfile\r\n",
              Read(kMod + "\\game\\game.q3asm"));
    EXPECT_EQ("@rem cgame\r\n", Read(kMod + "\\cgame.dat"));

    SelectMod();
    driver::Click(app.main(), IDC_REMOVE_MOD);
    const driver::MessageBoxSeen box = app.WaitForMessageBox();
    ASSERT_NE(nullptr, box.hwnd);
    EXPECT_EQ("Project code must be removed manually. Delete directory C:\\TwPlay\\mymod", box.text);
    driver::Click(box.hwnd, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
    for (int i = 0; i < 100 && SendMessageW(list, LB_GETCOUNT, 0, 0) != 1; ++i) driver::Sleep(50);
    EXPECT_EQ(1, SendMessageW(list, LB_GETCOUNT, 0, 0));
    const std::string stored = driver::DumpKey(HKEY_LOCAL_MACHINE, "Software\\Pellory");
    EXPECT_EQ(std::string::npos, stored.find("Project 2"));
    EXPECT_NE(std::string::npos, stored.find("Project 1"));
    // Nothing on disk goes with it.
    EXPECT_FALSE(Read(kMod + "\\game\\newfile.c").empty());
    EXPECT_FALSE(Read(kGame + "\\mymod.bat").empty());
}

TEST_F(Commands, PlayModStartsTheGameWithTheMod) {
    SelectMod();
    driver::Click(app.main(), IDC_PLAY_MOD);
    std::string log;
    for (int i = 0; i < 300 && log.find('\n') == std::string::npos; ++i) {
        driver::Sleep(100);
        log = Read(kGame + "\\quake3.log");
    }
    // The launcher's console and the game have ended: the log is whole.
    EXPECT_TRUE(app.WaitForItsPrograms(30000));
    log = Read(kGame + "\\quake3.log");
    EXPECT_EQ("+set fs_game mymod\n" + kGame + "\n" + kGame + "\\quake3.exe\n", log);
    EXPECT_TRUE(app.Running());
}

}  // namespace

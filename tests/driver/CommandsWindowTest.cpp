// Add File, Play Mod and Remove Mod through the real window, on a mod that
// lies on drive C: of the test prefix.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>

#include "framework/RegKey.h"
#include "driver/WindowDriver.h"
#include "common/ConsoleRecord.h"
#include "res/resource.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;

// The fixture deletes this whole directory before and after each test, so it must be a place
// nothing else uses. The mod lies beneath it, so removing the one tree clears both.
const std::string kGame = "C:\\TwPlay";
const std::string kMod = "C:\\TwPlay\\mymod";

// Files of the test's own, read and written whole.
std::string Read(const std::string& path) {
    // A missing file and an empty one both read as "". The polling loops rely on this: they can
    // ask for a file before the program has written it and simply try again.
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
        // Each module gets a folder and two seed files. For "ui" these are ui.dat with "@rem ui"
        // and buildui.dat with "ui_main", each ending in CRLF. The first test compares whole
        // files, so a change here changes its expected texts.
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
        // KEY_WOW64_32KEY puts the key in the 32-bit view of the registry, whatever the bitness of
        // this driver.
        project.Create(HKEY_LOCAL_MACHINE, "Software\\Pellory\\Project 2", KEY_ALL_ACCESS | KEY_WOW64_32KEY);
        for (const auto& value :
             {std::make_pair("SourceDir", kMod), std::make_pair("ParentProj", std::string("1")),
              std::make_pair("ProjName", std::string("My Mod"))})
            RegSetValueExA(project.Get(), value.first, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.second.c_str()),
                           static_cast<DWORD>(value.second.size()));

        // Files and registry must be in place by now, because the count below is checked right
        // after the start and expects the seeded project and My Mod. A failed assertion here skips
        // the test body, but TearDown still runs.
        ASSERT_TRUE(app.Start()) << app.why();
        list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
        ASSERT_EQ(2, SendMessageW(list, LB_GETCOUNT, 0, 0));
    }
    void TearDown() override {
        if (app.Running()) {
            // Posted, not sent, so this thread does not block on the program's handling of it and
            // the wait below keeps its limit of ten seconds. The program is asked to go before its
            // registry keys and files are removed.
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
    // Polls for at most about five seconds (100 times 50 ms) until game.bat has content. On a
    // timeout the loop just ends and the comparisons below report the failure.
    for (int i = 0; i < 100 && Read(kMod + "\\game\\game.bat").empty(); ++i) driver::Sleep(50);

    EXPECT_EQ("@rem game\r\ncall ..\\compile ../newfile.c\r\n@if errorlevel 1 goto quit\r\n",
              Read(kMod + "\\game.dat"));
    EXPECT_EQ("game_main\r\nnewfile\r\n", Read(kMod + "\\buildgame.dat"));
    // game.bat is game.dat followed by a fixed tail that assembles the module and holds the quit
    // label, the target of the errorlevel jump in game.dat.
    EXPECT_EQ(Read(kMod + "\\game.dat") + "\r\nq3asm -f ../game\r\n:quit\r\ncd ..",
              Read(kMod + "\\game\\game.bat"));
    EXPECT_EQ("-o \"" + kGame + "\\mymod\\vm\\game.qvm\"\r\ngame_main\r\nnewfile\r\n",
              Read(kMod + "\\game\\game.q3asm"));
    // The file was added to game alone, so cgame.dat must still hold its seed text.
    EXPECT_EQ("@rem cgame\r\n", Read(kMod + "\\cgame.dat"));

    SelectMod();
    driver::Click(app.main(), IDC_REMOVE_MOD);
    const driver::MessageBoxSeen box = app.WaitForMessageBox();
    ASSERT_NE(nullptr, box.hwnd);
    EXPECT_EQ("Project code must be removed manually. Delete directory C:\\TwPlay\\mymod", box.text);
    driver::Click(box.hwnd, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
    // The box may be gone before the list is updated, hence the poll. The check after it turns a
    // timeout into a failure that shows the count.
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
    // A first line break shows only that the log has been started, so it is read again once the
    // programs have ended.
    for (int i = 0; i < 300 && log.find('\n') == std::string::npos; ++i) {
        driver::Sleep(100);
        log = Read(kGame + "\\quake3.log");
    }
    // The launcher's console and the game have ended: the log is whole.
    EXPECT_TRUE(app.WaitForItsPrograms(30000));
    log = Read(kGame + "\\quake3.log");
    // Three lines: the arguments, the working directory and the path of the program.
    EXPECT_EQ("+set fs_game mymod\n" + kGame + "\n" + kGame + "\\quake3.exe\n", log);
    EXPECT_TRUE(app.Running());
}

// File > Play Settings through the window: a map and bots chosen, then Play
// Mod starts the game on that map with them and with the mod's console
// password. The window opens in the middle of the screen, the dialog over it.
TEST_F(Commands, PlaySettingsThenPlayModStartsTheChosenMap) {
    RECT window, area;
    ASSERT_TRUE(GetWindowRect(app.main(), &window));
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0));
    // Halving whole pixels rounds, so the centres may differ by up to two.
    EXPECT_NEAR((area.left + area.right) / 2, (window.left + window.right) / 2, 2);
    EXPECT_NEAR((area.top + area.bottom) / 2, (window.top + window.bottom) / 2, 2);

    CreateDirectoryA((kGame + "\\baseq3").c_str(), nullptr);
    CreateDirectoryA((kGame + "\\baseq3\\maps").c_str(), nullptr);
    WriteBytes(kGame + "\\baseq3\\maps\\q3dm7.bsp", "IBSP");
    CreateDirectoryA((kMod + "\\vm").c_str(), nullptr);
    SelectMod();
    // Typed keys go to the active window, so the main window must be in front before Alt+F and T.
    app.Activate(app.main());
    driver::TypeChord({VK_MENU, 'F'});
    driver::TypeChord({'T'});
    // New Mod of an older Tarnwick wrote a launcher of one line.
    const driver::MessageBoxSeen question = app.WaitForMessageBox();
    ASSERT_NE(nullptr, question.hwnd);
    EXPECT_EQ(0u, question.text.find("The launcher " + kGame + "\\mymod.bat is of an older form"))
        << question.text;
    driver::Click(question.hwnd, IDYES);
    HWND dialog = app.WaitForWindow("Play Settings");
    ASSERT_NE(nullptr, dialog);
    RECT box;
    ASSERT_TRUE(GetWindowRect(dialog, &box));
    EXPECT_NEAR((window.left + window.right) / 2, (box.left + box.right) / 2, 2);
    HWND maps = GetDlgItem(dialog, IDC_PLAY_MAP);
    // The one .bsp written above gives one entry, which makes index 0 certain to be q3dm7, shown
    // without its extension.
    ASSERT_EQ(1, SendMessageA(maps, CB_GETCOUNT, 0, 0));
    SendMessageA(maps, CB_SETCURSEL, 0, 0);
    EXPECT_EQ("q3dm7", driver::Text(maps));
    SetWindowTextA(GetDlgItem(dialog, IDC_PLAY_BOTS), "4");
    driver::Click(dialog, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(dialog));
    for (int i = 0; i < 100 && Read(kGame + "\\mymod.bat").find("q3dm7") == std::string::npos; ++i)
        driver::Sleep(50);
    // The backup keeps the one-line launcher from SetUp byte for byte.
    EXPECT_EQ("quake3 +set fs_game mymod", Read(kGame + "\\mymod.bat.bak"));

    SelectMod();
    driver::Click(app.main(), IDC_PLAY_MOD);
    std::string log;
    for (int i = 0; i < 300 && log.find('\n') == std::string::npos; ++i) {
        driver::Sleep(100);
        log = Read(kGame + "\\quake3.log");
    }
    EXPECT_TRUE(app.WaitForItsPrograms(30000));
    // Password and port are taken from the record the run leaves in the vm folder, then used to
    // build the expected command line.
    console::Record record;
    ASSERT_TRUE(console::ReadRecord(kMod + "\\vm", record));
    const std::string password = record.password;
    EXPECT_EQ(
        "+set fs_game mymod +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set rconPassword " +
            password + " +set net_port " + std::to_string(record.port) +
            " +set g_gametype 0 +set bot_minplayers 4 +set g_spSkill 2 +devmap q3dm7\n" + kGame + "\n" +
            kGame + "\\quake3.exe\n",
        Read(kGame + "\\quake3.log"));
    // The password reaches the game's command line but must not be written into the launcher.
    EXPECT_EQ(std::string::npos, Read(kGame + "\\mymod.bat").find(password));
}

}  // namespace

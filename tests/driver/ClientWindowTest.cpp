// The author's loop through the real window with the real ioquake3 game
// client on the free base game: New Mod, Play Settings, Compile QVM, Play
// Mod, and the mod's own client module draws its status bar over the map;
// an edit of it and Compile QVM again, and the same client loads the new
// module. With no map set, Play opens the mod's own main menu.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <iostream>
#include <string>

#include "driver/WindowDriver.h"
#include "common/ConsoleRecord.h"
#include "res/resource.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/RealClient.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::RemoveTree;
using tarnwick_test::WriteBytes;

// The game in a short folder of its own, with the mod lying in it.
const std::string kGame = "C:\\TwClient";
const std::string kSource = kGame + "\\source";
const std::string kMod = "c:\\twclient\\clientmod";
const std::string kModName = "clientmod";
const std::string kVm = kGame + "\\clientmod\\vm";
// Guards against a start or a build that never ends; never speed goals.
const DWORD kClientLimitMs = 90000;
const int kBuildPolls = 1200;  // of 100 ms
// The client loads the new module this soon after the build.
const DWORD kReloadLimitMs = 5000;

std::string Read(const std::string& path) {
    try {
        return tarnwick_test::ReadBytes(path);
    } catch (const std::exception&) {
        return "<missing>";
    }
}

// Puts `marker("text")` into a source file of the mod in place of the one
// there.
void Mark(const std::string& file, const std::string& marker, const std::string& text) {
    std::string source = Read(kMod + "\\" + file);
    const size_t at = source.find(marker + "(");
    if (at != std::string::npos) source.erase(at, source.find('\n', at) + 1 - at);
    WriteBytes(kMod + "\\" + file, source + marker + "(\"" + text + "\")\n");
}

// The game folder is one of the real client (its ioquake3.x86_64.exe the
// script that starts it), with the source and its templates in it and the
// stand-in toolchain in bin_nt beside the source and the mod.
class ClientWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        RemoveTree(kGame);
        for (const std::string& d : {kGame, kSource, kSource + "\\game", kSource + "\\cgame",
                                     kSource + "\\ui", kSource + "\\q3_ui", kGame + "\\bin_nt"})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        tarnwick_test::WriteMiniSource(
            kSource, "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION\t\"baseq3\"\n",
            "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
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
        ASSERT_TRUE(tarnwick_test::MakeRealClientFolder(kGame, why)) << why;
        output = ProgramDirectory() + "\\client-pictures";
        CreateDirectoryA(output.c_str(), nullptr);

        driver::SeedRegistry(kGame, kSource);
        ASSERT_TRUE(app.Start()) << app.why();
        list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
        ASSERT_EQ(1, driver::ListCount(list));
    }

    void TearDown() override {
        client.Stop();
        app.EndItsPrograms();
        if (app.Running()) {
            PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
            app.WaitForExit(10000);
        }
        DeleteFileA(console::RecordFile(kVm).c_str());
        driver::ForgetRegistry();
        RemoveTree(kGame);
    }

    void WaitForCommandEnd() {
        DWORD_PTR result = 0;
        EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result));
    }

    void NewMod() {
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        ASSERT_TRUE(app.NewModThroughDialog("Client Mod", kGame + "\\ClientMod", true));
        const driver::MessageBoxSeen question = app.WaitForMessageBox();
        ASSERT_NE(nullptr, question.hwnd) << "New Mod was refused";
        driver::Click(question.hwnd, IDYES);
        ASSERT_TRUE(driver::WaitUntilGone(question.hwnd));
        WaitForCommandEnd();
        const driver::MessageBoxSeen report = app.WaitForMessageBox(500);
        ASSERT_EQ(nullptr, report.hwnd) << report.text;
        ASSERT_EQ(2, driver::ListCount(list));
    }

    // Compile QVM of the mod: the text of its console once `until` (or a
    // failed build) shows there.
    std::string Compile(const std::string& until) {
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        driver::Click(app.main(), IDC_COMPILE_QVM);
        std::string console;
        for (int i = 0; i < kBuildPolls; ++i) {
            driver::Sleep(100);
            console = app.ConsoleText("BUILD ");
            if (console.find(until) != std::string::npos || console.find("BUILD FAILED") != std::string::npos)
                break;
        }
        return console;
    }

    // Screenshots until one passes `drawn` (the first frames of a map show
    // every picture the renderer loaded at once, or the loading screen);
    // the last is kept in the test's output folder.
    bool Shoot(const std::string& name, tarnwick_test::Picture& picture,
               bool (*drawn)(const tarnwick_test::Picture&), std::string& why) {
        std::string path;
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!client.Screenshot(kModName, name, path, why)) return false;
            if (!tarnwick_test::ReadPicture(path, picture, why)) return false;
            if (drawn(picture)) break;
            driver::Sleep(500);
        }
        const std::string kept = output + "\\" + name + ".tga";
        CopyFileA(path.c_str(), kept.c_str(), FALSE);
        std::cout << "The game's picture: " << kept << " (" << picture.colours << " colours)\n";
        return true;
    }

    TarnwickProcess app;
    HWND list = nullptr;
    tarnwick_test::RealClient client{kGame};
    std::string output;
};

// The map drawn under the status bar: many colours, none covering most of
// it, and the bar's white letters along the bottom.
bool MapWithStatusBar(const tarnwick_test::Picture& p) {
    return p.width == 640 && p.height == 480 && p.colours > 1000 && p.commonest < 0.5 &&
           p.Count(0xffffff, 440, 480) > 20;
}

TEST_F(ClientWindow, PlayModDrawsTheMapWithTheModsStatusBarAndCompileQvmReloadsTheClient) {
    NewMod();
    // The free maps in the mod's folder too, where the dialog looks (the
    // client's base game is not the one the dialog knows).
    ASSERT_TRUE(CopyFileA((kGame + "\\" + tarnwick_test::kFreeBaseGame + "\\pak1-maps.pk3").c_str(),
                          (kMod + "\\pak1-maps.pk3").c_str(), FALSE));

    // File > Play Settings: the free map, with bots.
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::MenuCommand(app.main(), ID_FILE_PLAY_SETTINGS);
    HWND dialog = app.WaitForWindow("Play Settings");
    ASSERT_NE(nullptr, dialog);
    HWND maps = GetDlgItem(dialog, IDC_PLAY_MAP);
    const LRESULT map = SendMessageA(maps, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(tarnwick_test::kFreeMap));
    ASSERT_NE(CB_ERR, map) << "the dialog does not list " << tarnwick_test::kFreeMap;
    SendMessageA(maps, CB_SETCURSEL, static_cast<WPARAM>(map), 0);
    SetWindowTextA(GetDlgItem(dialog, IDC_PLAY_BOTS), "2");
    driver::Click(dialog, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(dialog));
    WaitForCommandEnd();

    // Compile QVM, the client module marked with its first texts.
    Mark("cgame\\cg_main.c", "STANDIN_PRINT", "clientmod cgame of the first build");
    Mark("cgame\\cg_main.c", "STANDIN_DRAW", "FIRST");
    std::string console = Compile("BUILD SUCCEEDED");
    ASSERT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    for (int i = 0; i < 50 && Read(kVm + "\\cgame.qvm") == "<missing>"; ++i) driver::Sleep(100);
    ASSERT_NE("<missing>", Read(kVm + "\\cgame.qvm"));
    app.EndItsPrograms();

    // Play Mod: the launcher starts the real client on the map, with the
    // mod's three modules.
    const ULONGLONG playAt = GetTickCount64();
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::Click(app.main(), IDC_PLAY_MOD);
    std::string why;
    ASSERT_TRUE(client.WaitFor("clientmod cgame of the first build", kClientLimitMs, why)) << why;
    const double startS = (GetTickCount64() - playAt) / 1000.0;
    const DWORD pid = client.ProcessId();
    const int port = client.Port();
    ASSERT_NE(0, port) << client.Output();
    const std::string started = client.Output();
    for (const char* module : {"vm/qagame.qvm", "vm/cgame.qvm", "vm/ui.qvm"})
        EXPECT_NE(std::string::npos, started.find(std::string("File \"") + module + "\" found at"))
            << started;
    EXPECT_EQ(std::string::npos, started.find("ERROR:")) << started;

    tarnwick_test::Picture first;
    ASSERT_TRUE(Shoot("map-first-build", first, MapWithStatusBar, why)) << why;
    EXPECT_TRUE(MapWithStatusBar(first)) << first.colours << " colours, the commonest on " << first.commonest;
    std::cout << "Play to the client module's start: " << startS
              << " s; the client's memory: " << client.MemoryKb() / 1024 << " MB\n";

    // The edit, and Compile QVM: the same client loads the new module.
    Mark("cgame\\cg_main.c", "STANDIN_PRINT", "clientmod cgame of the second build");
    Mark("cgame\\cg_main.c", "STANDIN_DRAW", "THE SECOND BUILD");
    const size_t before = client.Output().size();
    console = Compile("BUILD SUCCEEDED");
    const ULONGLONG builtAt = GetTickCount64();
    ASSERT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    EXPECT_NE(std::string::npos, console.find("Loading oa_dm1 again in the game of clientmod on port " +
                                              std::to_string(port) + ":"))
        << console;
    const bool reloaded = client.WaitFor("clientmod cgame of the second build", kReloadLimitMs, why);
    const double reloadS = (GetTickCount64() - builtAt) / 1000.0;
    ASSERT_TRUE(reloaded) << why;
    std::cout << "The build's end to the new client module's start: " << reloadS << " s\n";
    const std::string after = client.Output().substr(before);
    EXPECT_NE(std::string::npos, after.find("File \"vm/cgame.qvm\" found at")) << after;
    // The build names what the game loaded, the client's modules from its
    // log: each the module just built.
    const std::string log = Read(kMod + "\\compile.log");
    std::cout << "The build's log from the reload on:\n"
              << log.substr(std::min(log.size(), log.rfind("Loading oa_dm1")));
    for (const char* module : {"qagame", "cgame", "ui"})
        EXPECT_NE(std::string::npos,
                  log.find(std::string("The game loaded vm\\") + module + ".qvm again from "))
            << module << "\n"
            << log;
    EXPECT_EQ(std::string::npos, log.find("in place of the module just built")) << log;
    EXPECT_EQ(std::string::npos, after.find("ERROR:")) << after;
    EXPECT_EQ(pid, client.ProcessId());
    EXPECT_TRUE(client.Running());

    // The longer bar of the new module.
    tarnwick_test::Picture second;
    ASSERT_TRUE(Shoot("map-second-build", second, MapWithStatusBar, why)) << why;
    EXPECT_TRUE(MapWithStatusBar(second)) << second.colours << " colours";
    EXPECT_GT(second.Count(0xffffff, 440, 480), first.Count(0xffffff, 440, 480) * 2);
}

// The mod's main menu: its background over most of the screen, its texts
// in white across the middle.
bool MainMenu(const tarnwick_test::Picture& p) {
    return p.colours > 1 && p.commonest > 0.8 && p.Count(0xffffff, 160, 320) > 20;
}

TEST_F(ClientWindow, PlayWithNoMapOpensTheModsMainMenu) {
    NewMod();
    Mark("q3_ui\\ui_main.c", "STANDIN_PRINT", "clientmod menus");
    Mark("q3_ui\\ui_main.c", "STANDIN_DRAW", "CLIENT MOD");
    std::string console = Compile("BUILD SUCCEEDED");
    ASSERT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    app.EndItsPrograms();

    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::Click(app.main(), IDC_PLAY_MOD);
    std::string why;
    ASSERT_TRUE(client.WaitFor("clientmod menus", kClientLimitMs, why)) << why;
    tarnwick_test::Picture menu;
    ASSERT_TRUE(Shoot("main-menu", menu, MainMenu, why)) << why;
    EXPECT_TRUE(MainMenu(menu)) << menu.colours << " colours, the commonest on " << menu.commonest;
    const std::string output = client.Output();
    EXPECT_NE(std::string::npos, output.find("File \"vm/ui.qvm\" found at")) << output;
    EXPECT_EQ(std::string::npos, output.find("ERROR:")) << output;
}

}  // namespace

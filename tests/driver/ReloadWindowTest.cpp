// The author's loop through the real window, against the real ioquake3
// dedicated server on a free map: New Mod, Play Settings, Compile QVM, Play
// Mod; then an edit and Compile QVM again, whose build tells the server that
// Play started to load its map again, with the module just built.
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <string>

#include "driver/WindowDriver.h"
#include "common/ConsoleRecord.h"
#include "res/resource.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/RealServer.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::RemoveTree;
using tarnwick_test::WriteBytes;

// The game in a short folder of its own, with the mod lying in it.
const std::string kGame = "C:\\TwReload";
const std::string kSource = kGame + "\\source";
const std::string kMod = "c:\\twreload\\reloadmod";
const std::string kVm = kGame + "\\reloadmod\\vm";
// Guards against a start or a build that never ends; never speed goals.
const DWORD kServerLimitMs = 60000;
const int kBuildPolls = 1200;  // of 100 ms

std::string Read(const std::string& path) {
    try {
        return tarnwick_test::ReadBytes(path);
    } catch (const std::exception&) {
        return "<missing>";
    }
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The game folder is one of the real server (its ioquake3.x86_64.exe the
// script that starts it), with the source and its templates in it and the
// stand-in toolchain in bin_nt beside the source and the mod.
class ReloadWindow : public ::testing::Test {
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
        ASSERT_TRUE(tarnwick_test::MakeRealGameFolder(kGame, why)) << why;

        driver::SeedRegistry(kGame, kSource);
        ASSERT_TRUE(app.Start()) << app.why();
        list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
        ASSERT_EQ(1, driver::ListCount(list));
    }

    void TearDown() override {
        server.Stop();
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

    // The mod's server module prints `text` when it starts.
    static void Mark(const std::string& text) {
        const std::string file = kMod + "\\game\\g_main.c";
        std::string source = Read(file);
        const size_t at = source.find("STANDIN_PRINT(");
        if (at != std::string::npos) source.erase(at, source.find('\n', at) + 1 - at);
        WriteBytes(file, source + "STANDIN_PRINT(\"" + text + "\")\n");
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

    TarnwickProcess app;
    HWND list = nullptr;
    tarnwick_test::RealServer server{kGame};
};

TEST_F(ReloadWindow, CompileQvmReloadsTheServerThatPlayModStarted) {
    // New Mod in the game's folder.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    ASSERT_TRUE(app.NewModThroughDialog("Reload Mod", kGame + "\\ReloadMod", true));
    const driver::MessageBoxSeen question = app.WaitForMessageBox();
    ASSERT_NE(nullptr, question.hwnd) << "New Mod was refused";
    EXPECT_EQ("Directory " + kMod + " does not exist. Create?", question.text);
    driver::Click(question.hwnd, IDYES);
    ASSERT_TRUE(driver::WaitUntilGone(question.hwnd));
    WaitForCommandEnd();
    const driver::MessageBoxSeen report = app.WaitForMessageBox(500);
    ASSERT_EQ(nullptr, report.hwnd) << report.text;
    ASSERT_EQ(2, driver::ListCount(list));

    // The free maps in the mod's folder too, where the dialog looks (the
    // server's base game is not the one the dialog knows).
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
    const std::string launcher = Read(kGame + "\\reloadmod.bat");
    ASSERT_NE(std::string::npos, launcher.find("oa_dm1")) << launcher;

    // Compile QVM, the server module marked with its first text.
    Mark("reloadmod of the first build");
    std::string console = Compile("BUILD SUCCEEDED");
    ASSERT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    for (int i = 0; i < 50 && Read(kVm + "\\qagame.qvm") == "<missing>"; ++i) driver::Sleep(100);
    ASSERT_NE("<missing>", Read(kVm + "\\qagame.qvm"));
    app.EndItsPrograms();

    // Play Mod: the launcher starts the real server on the map, with the
    // mod's module.
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::Click(app.main(), IDC_PLAY_MOD);
    std::string why;
    ASSERT_TRUE(server.WaitFor("reloadmod of the first build", kServerLimitMs, why)) << why;
    const DWORD pid = server.ProcessId();
    const int port = server.Port();
    ASSERT_NE(0, port) << server.Output();
    const std::string started = server.Output();
    EXPECT_NE(std::string::npos, started.find("Server: oa_dm1")) << started;
    EXPECT_NE(std::string::npos, started.find("Loading vm file vm/qagame.qvm...")) << started;

    // The edit, and Compile QVM: the build's console shows the server's
    // answer, the map loaded again with the new text.
    Mark("reloadmod of the second build");
    const std::string reload =
        "Loading oa_dm1 again in the game of reloadmod on port " + std::to_string(port) + ":";
    console = Compile("reloadmod of the second build");
    const size_t at = console.find(reload);
    ASSERT_NE(std::string::npos, at) << console;
    const std::string answer = console.substr(at);
    std::cout << "The build's console from the reload on:\n" << answer;
    EXPECT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    EXPECT_NE(std::string::npos, answer.find("Server: oa_dm1")) << answer;
    EXPECT_NE(std::string::npos, answer.find("Loading vm file vm/qagame.qvm...")) << answer;
    EXPECT_NE(std::string::npos, answer.find("reloadmod of the second build")) << answer;
    EXPECT_EQ(std::string::npos, answer.find("reloadmod of the first build")) << answer;
    EXPECT_EQ(1u, Count(console, "again in the game of")) << console;

    // No new start: the server that Play started took it, and runs on.
    EXPECT_TRUE(server.Running());
    EXPECT_EQ(pid, server.ProcessId());
    const std::string output = server.Output();
    EXPECT_EQ(1u, Count(output, "Opening IP socket")) << output;
    EXPECT_EQ(1u, Count(output, "Rcon from 127.0.0.1: devmap oa_dm1")) << output;

    server.Stop();
    EXPECT_FALSE(server.Running());
}

}  // namespace

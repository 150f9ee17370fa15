// Each game code authors start from today, through the real window: setup
// with that code as the source (and a folder with none refused), New Mod,
// Compile QVM of the mod and of the source itself, and Play, whose real
// ioquake3 server runs the mod's server module on a free map.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "driver/WindowDriver.h"
#include "common/ConsoleRecord.h"
#include "res/resource.h"
#include "support/GameCodes.h"
#include "support/Processes.h"
#include "support/RealServer.h"
#include "support/SetupTexts.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;
using tarnwick_test::CodeKind;
using tarnwick_test::RemoveTree;
using tarnwick_test::WriteBytes;

// The game is a folder of the real server, below the root, with blanks and
// a dot in its name; each code lies apart with the stand-in toolchain
// beside it (in bin_nt, or where the code ships its own), in a folder with
// a blank; the mods lie in a folder of their own, which shares no parent
// with either, and their folder is typed with a backslash at its end.
const std::string kTop = "C:\\Tw Codes";
const std::string kGame = kTop + "\\Quake III Arena 1.32";
const std::string kRoot = kTop + "\\game code";
const std::string kSource = kRoot + "\\code";
const std::string kModsTop = "C:\\TwCodeMods";
const std::string kMods = kModsTop + "\\mods";
const std::string kMod = "c:\\twcodemods\\mods\\codemod";
const std::string kVm = kGame + "\\codemod\\vm";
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

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

struct Code {
    CodeKind kind;
    const char* name;
};

class GameCodesWindow : public ::testing::TestWithParam<Code> {
protected:
    void SetUp() override {
        CleanUp();
        for (const std::string& d : {kTop, kGame, kRoot, kModsTop, kMods, kMods + "\\bin_nt"})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        tarnwick_test::WriteGameCode(GetParam().kind, kRoot);
        std::string why;
        ASSERT_TRUE(tarnwick_test::MakeRealGameFolder(kGame, why)) << why;
        // The mods find the toolchain beside them; the code its own, where
        // it ships one (baseq3a's q3lcc), else in bin_nt beside it.
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(kMods + "\\bin_nt", why)) << why;
        if (GetParam().kind == CodeKind::Baseq3a) {
            // Its tools are Quake3e's, of the engine project's build: their
            // q3asm takes -vq3, which the original refuses.
            SetEnvironmentVariableA("STANDIN_LCC_BUILD", "engine");
            SetEnvironmentVariableA("STANDIN_Q3ASM_BUILD", "engine");
            const std::string tools = kRoot + "\\build\\win32-qvm\\tools\\";
            const std::string standins = tarnwick_test::ProgramDirectory() + "\\standins\\";
            for (const char* part : {"q3lcc.exe", "q3cpp.exe", "q3rcc.exe"})
                ASSERT_TRUE(tarnwick_test::PlaceProgram(standins + "lcc.exe", tools + part, why)) << why;
            ASSERT_TRUE(tarnwick_test::PlaceProgram(standins + "q3asm.exe", tools + "q3asm.exe", why)) << why;
        } else {
            ASSERT_TRUE(CreateDirectoryA((kRoot + "\\bin_nt").c_str(), nullptr));
            ASSERT_TRUE(tarnwick_test::PlaceToolchain(kRoot + "\\bin_nt", why)) << why;
        }
        driver::ForgetRegistry();
        DeleteFileA("C:\\Autoexec.bat");
    }

    void TearDown() override {
        server.Stop();
        app.EndItsPrograms();
        if (app.Running()) {
            PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
            app.WaitForExit(10000);
        }
        DeleteFileA(console::RecordFile(kVm).c_str());
        SetEnvironmentVariableA("STANDIN_LCC_BUILD", nullptr);
        SetEnvironmentVariableA("STANDIN_Q3ASM_BUILD", nullptr);
        CleanUp();
    }

    static void CleanUp() {
        driver::ForgetRegistry();
        RemoveTree(kTop);
        RemoveTree(kModsTop);
        DeleteFileA("C:\\Autoexec.bat");
        DeleteFileA("C:\\Autoexec.cps");
    }

    void Acknowledge(const std::string& text) {
        const driver::MessageBoxSeen box = app.WaitForMessageBox(15000, "Tarnwick");
        ASSERT_NE(nullptr, box.hwnd) << "no box: " << text;
        EXPECT_EQ(text, box.text);
        driver::Click(box.hwnd, IDOK);
        ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
    }

    void WaitForCommandEnd() {
        DWORD_PTR result = 0;
        EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result));
    }

    // Compile QVM of the line's project: its console once the build ended.
    std::string Compile(int line) {
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
        driver::Click(app.main(), IDC_COMPILE_QVM);
        std::string console;
        for (int i = 0; i < kBuildPolls; ++i) {
            driver::Sleep(100);
            console = app.ConsoleText("BUILD ");
            if (console.find("BUILD SUCCEEDED") != std::string::npos ||
                console.find("BUILD FAILED") != std::string::npos)
                break;
        }
        app.EndItsPrograms();
        return console;
    }

    TarnwickProcess app;
    HWND list = nullptr;
    tarnwick_test::RealServer server{kGame};
};

TEST_P(GameCodesWindow, SetupNewModCompileAndPlay) {
    const Code code = GetParam();
    ASSERT_TRUE(app.Start(kTop)) << app.why();
    for (const char* warning : {tarnwick_test::kNoGame, tarnwick_test::kNoSource}) Acknowledge(warning);

    // Setup: the folder above the code is no game code, and is refused; the
    // code folder is taken.
    HWND page1 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page1);
    SetWindowTextA(GetDlgItem(page1, IDC_GAME_DIR), kGame.c_str());
    SetWindowTextA(GetDlgItem(page1, IDC_SOURCE_DIR), kTop.c_str());
    driver::Click(page1, IDOK);
    const driver::MessageBoxSeen refused = app.WaitForMessageBox(15000, "Tarnwick");
    ASSERT_NE(nullptr, refused.hwnd);
    EXPECT_EQ(0u, refused.text.find(kTop + " holds no game module that Tarnwick can build")) << refused.text;
    driver::Click(refused.hwnd, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(refused.hwnd));
    SetWindowTextA(GetDlgItem(page1, IDC_SOURCE_DIR), kSource.c_str());
    driver::Click(page1, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page1));
    HWND page2 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page2);
    driver::Click(page2, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page2));
    Acknowledge(tarnwick_test::kNotice);
    Acknowledge(tarnwick_test::kNoVcVars);
    list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
    for (int i = 0; i < 100 && driver::ListCount(list) < 1; ++i) driver::Sleep(50);
    ASSERT_EQ(1, driver::ListCount(list));
    EXPECT_EQ(nullptr, app.WaitForMessageBox(300).hwnd);

    // New Mod from the code: the mod holds the module folders and the files
    // they share, and none of the engine's beside them.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    ASSERT_TRUE(app.NewModThroughDialog("Code Mod", kMods + "\\CodeMod\\", true));
    const driver::MessageBoxSeen question = app.WaitForMessageBox();
    ASSERT_NE(nullptr, question.hwnd) << "New Mod was refused";
    EXPECT_EQ("Directory " + kMod + " does not exist. Create?", question.text);
    driver::Click(question.hwnd, IDYES);
    ASSERT_TRUE(driver::WaitUntilGone(question.hwnd));
    WaitForCommandEnd();
    const driver::MessageBoxSeen report = app.WaitForMessageBox(500);
    ASSERT_EQ(nullptr, report.hwnd) << report.text;
    ASSERT_EQ(2, driver::ListCount(list));
    for (const std::string& file : tarnwick_test::SharedFiles(code.kind))
        EXPECT_TRUE(Exists(kMod + "\\" + file)) << file;
    for (const std::string& file : tarnwick_test::EngineFiles(code.kind))
        EXPECT_FALSE(Exists(kMod + "\\" + file)) << file;
    // The server module says which it is when it starts.
    const std::string mark = std::string(code.name) + " server module of codemod";
    WriteBytes(kMod + "\\game\\g_main.c",
               Read(kMod + "\\game\\g_main.c") + "STANDIN_PRINT(\"" + mark + "\")\n");

    // Compile QVM of the mod: its three modules in the game's folder.
    std::string console = Compile(1);
    EXPECT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    for (const char* module : {"ui.qvm", "cgame.qvm", "qagame.qvm"})
        EXPECT_TRUE(Exists(kVm + "\\" + module)) << module << "\n" << console;
    // The build's output stays in the project's folder after its console.
    EXPECT_NE(std::string::npos, Read(kMod + "\\compile.log").find("BUILD SUCCEEDED"));

    // Compile QVM of the code itself: into its own vm folder.
    console = Compile(0);
    EXPECT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    for (const char* module : {"ui.qvm", "cgame.qvm", "qagame.qvm"})
        EXPECT_TRUE(Exists(kSource + "\\vm\\" + module)) << module << "\n" << console;

    // Play on a free map: the real server starts the mod's server module.
    ASSERT_TRUE(CopyFileA((kGame + "\\" + tarnwick_test::kFreeBaseGame + "\\pak1-maps.pk3").c_str(),
                          (kGame + "\\codemod\\pak1-maps.pk3").c_str(), FALSE));
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::MenuCommand(app.main(), ID_FILE_PLAY_SETTINGS);
    HWND dialog = app.WaitForWindow("Play Settings");
    ASSERT_NE(nullptr, dialog);
    HWND maps = GetDlgItem(dialog, IDC_PLAY_MAP);
    const LRESULT map = SendMessageA(maps, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(tarnwick_test::kFreeMap));
    ASSERT_NE(CB_ERR, map);
    SendMessageA(maps, CB_SETCURSEL, static_cast<WPARAM>(map), 0);
    SetWindowTextA(GetDlgItem(dialog, IDC_PLAY_BOTS), "1");
    driver::Click(dialog, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(dialog));
    WaitForCommandEnd();
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::Click(app.main(), IDC_PLAY_MOD);
    std::string why;
    ASSERT_TRUE(server.WaitFor(mark, kServerLimitMs, why)) << why << "\n" << server.Output();
    const std::string started = server.Output();
    EXPECT_NE(std::string::npos, started.find("Server: oa_dm1")) << started;
    EXPECT_NE(std::string::npos, started.find("Loading vm file vm/qagame.qvm...")) << started;
    server.Stop();
}

INSTANTIATE_TEST_SUITE_P(Codes, GameCodesWindow,
                         ::testing::Values(Code{CodeKind::IoQuake3, "ioquake3"},
                                           Code{CodeKind::OpenArena, "openarena"},
                                           Code{CodeKind::Baseq3a, "baseq3a"}),
                         [](const ::testing::TestParamInfo<Code>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

// File > Package Mod through the real window, from the keyboard: the dialog
// with its defaults, the project's build run by cmd.exe with no console
// input while the window stays responsive and says so, Cancel that ends the
// build and every program it started, and then the release. And a release
// made while Play's game runs the mod on the real ioquake3 server: its build
// leaves that game as it is.
#include <gtest/gtest.h>

#include <windows.h>

#include "driver/WindowDriver.h"
#include "framework/RegKey.h"
#include "res/resource.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/RealServer.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;

const std::string kGame = "C:\\TwRelease";
const std::string kMod = "C:\\TwRelease\\mymod";

using tarnwick_test::ReadBytes;

// The project's build as the person wrote it: it starts a program of its
// own that runs on beside it (the tools of a build), waits until the test
// lets it go, makes the three modules, and pauses at the end as compile.bat
// does, which must not wait for a key.
const char kCompileBat[] =
    "@echo off\r\n"
    "start \"\" /b cmd /d /c ..\\busy.bat\r\n"
    "echo Building the QVMs of mymod\r\n"
    ":wait\r\n"
    "if not exist ..\\go.txt goto wait\r\n"
    "if not exist vm md vm\r\n"
    ">vm\\qagame.qvm echo game module\r\n"
    ">vm\\cgame.qvm echo client module\r\n"
    ">vm\\ui.qvm echo menu module\r\n"
    "echo BUILD SUCCEEDED\r\n"
    "pause\r\n"
    "exit /b 0\r\n";

// What the build started: it writes as long as it runs.
const char kBusyBat[] =
    "@echo off\r\n"
    ":again\r\n"
    ">>..\\busy.txt echo still running\r\n"
    "if not exist ..\\go.txt goto again\r\n";

// Puts the registry and drive C: back however the test ends; made before
// the program, so that it goes after it.
struct Cleanup {
    ~Cleanup() {
        driver::ForgetRegistry();
        tarnwick_test::RemoveTree(kGame);
    }
};

TEST(PackageModWindow, TheReleaseThroughTheWindow) {
    Cleanup cleanup;
    tarnwick_test::RemoveTree(kGame);
    CreateDirectoryA(kGame.c_str(), nullptr);
    CreateDirectoryA(kMod.c_str(), nullptr);
    CreateDirectoryA((kMod + "\\maps").c_str(), nullptr);
    tarnwick_test::WriteBytes(kMod + "\\compile.bat", kCompileBat);
    tarnwick_test::WriteBytes(kGame + "\\busy.bat", kBusyBat);
    tarnwick_test::WriteBytes(kMod + "\\maps\\mymap.bsp", "IBSP");
    driver::SeedRegistry(kGame, kGame + "\\source");
    fw::RegKey project;
    project.Create(HKEY_LOCAL_MACHINE, "Software\\Pellory\\Project 2", KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    for (const auto& value :
         {std::make_pair("SourceDir", kMod), std::make_pair("ParentProj", std::string("1")),
          std::make_pair("ProjName", std::string("My Mod"))})
        RegSetValueExA(project.Get(), value.first, 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(value.second.c_str()),
                       static_cast<DWORD>(value.second.size()));

    TarnwickProcess app;
    ASSERT_TRUE(app.Start()) << app.why();
    const std::string caption = driver::Text(app.main());
    SendMessageW(GetDlgItem(app.main(), IDC_PROJECT_LIST), LB_SETCURSEL, 1, 0);
    auto packageThroughTheMenu = [&](const char* version) {
        app.Activate(app.main());
        driver::TypeChord({VK_MENU, 'F'});
        driver::TypeChord({'P'});
        HWND dialog = app.WaitForWindow("Package Mod");
        ASSERT_NE(nullptr, dialog);
        EXPECT_EQ("1", driver::Text(GetDlgItem(dialog, IDC_PACKAGE_VERSION)));
        EXPECT_EQ("My Mod", driver::Text(GetDlgItem(dialog, IDC_PACKAGE_TITLE)));
        EXPECT_EQ(kMod + "\\release", driver::Text(GetDlgItem(dialog, IDC_PACKAGE_FOLDER)));
        SetWindowTextA(GetDlgItem(dialog, IDC_PACKAGE_VERSION), version);
        driver::Click(dialog, IDOK);
        ASSERT_TRUE(driver::WaitUntilGone(dialog));
    };

    // The first build is cancelled while it runs: its window says what it
    // does, and Cancel ends it and what it started; nothing is packed.
    packageThroughTheMenu("1.0");
    HWND building = app.WaitForWindow("Building for Package Mod");
    ASSERT_NE(nullptr, building);
    EXPECT_EQ("Building mymod before it is packaged...", driver::Text(GetDlgItem(building, IDC_BUILD_DOING)));
    std::string last;
    for (int i = 0; i < 100 && last.empty(); ++i) {
        driver::Sleep(50);
        last = driver::Text(GetDlgItem(building, IDC_BUILD_LAST));
    }
    EXPECT_EQ("Building the QVMs of mymod", last);
    EXPECT_FALSE(IsWindowEnabled(app.main()));
    // What the build started runs too.
    for (int i = 0; i < 200 && GetFileAttributesA((kGame + "\\busy.txt").c_str()) == INVALID_FILE_ATTRIBUTES;
         ++i)
        driver::Sleep(50);
    driver::Click(building, IDCANCEL);
    ASSERT_TRUE(driver::WaitUntilGone(building, 20000));
    const driver::MessageBoxSeen cancelled = app.WaitForMessageBox(20000);
    ASSERT_NE(nullptr, cancelled.hwnd);
    EXPECT_EQ("The build of mymod was cancelled, so nothing was packaged.", cancelled.text);
    const std::string busy = ReadBytes(kGame + "\\busy.txt");
    EXPECT_FALSE(busy.empty());
    driver::Sleep(1000);
    EXPECT_EQ(busy.size(), ReadBytes(kGame + "\\busy.txt").size()) << "what the build started has ended too";
    driver::Click(cancelled.hwnd, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(cancelled.hwnd));
    EXPECT_EQ(caption, driver::Text(app.main()));
    EXPECT_TRUE(IsWindowEnabled(app.main()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((kMod + "\\release").c_str()));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((kMod + "\\vm\\ui.qvm").c_str()));

    // The next build runs whole.
    packageThroughTheMenu("1.0");

    // While the build runs, the window answers and its title says so.
    std::string title;
    for (int i = 0; i < 100 && title.find("building") == std::string::npos; ++i) {
        driver::Sleep(50);
        title = driver::Text(app.main());
    }
    EXPECT_EQ(caption + " - building mymod...", title);
    DWORD_PTR answer = 0;
    EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer));
    building = app.WaitForWindow("Building for Package Mod");
    ASSERT_NE(nullptr, building);
    tarnwick_test::WriteBytes(kGame + "\\go.txt", "");
    ASSERT_TRUE(driver::WaitUntilGone(building, 60000));

    const driver::MessageBoxSeen box = app.WaitForMessageBox(60000);
    ASSERT_NE(nullptr, box.hwnd);
    EXPECT_EQ(
        "The release of mymod version 1.0 is in " + kMod +
            "\\release: mymod-1.0.zip to upload, and in mymod the pk3 zz-mymod-1.0.pk3 of 4 files, 45 bytes, "
            "with description.txt, to copy into the game's folder. mymod-1.0.txt lists what went in.",
        box.text);
    EXPECT_EQ("information", box.icon);
    driver::Click(box.hwnd, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
    EXPECT_EQ(caption, driver::Text(app.main()));

    const std::string pk3 = ReadBytes(kMod + "\\release\\mymod\\zz-mymod-1.0.pk3");
    for (const char* name : {"maps/mymap.bsp", "vm/qagame.qvm", "vm/cgame.qvm", "vm/ui.qvm"})
        EXPECT_NE(std::string::npos, pk3.find(name)) << name;
    EXPECT_EQ(std::string::npos, pk3.find("compile.bat"));
    EXPECT_EQ("My Mod", ReadBytes(kMod + "\\release\\mymod\\description.txt"));
    EXPECT_NE(std::string::npos, ReadBytes(kMod + "\\release\\mymod-1.0.zip").find("mymod/zz-mymod-1.0.pk3"));
    EXPECT_TRUE(app.Running());

    PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
    app.WaitForExit(10000);
}

// A game folder of the real server with the source, its templates and the
// stand-in toolchain (whose server module prints what its C file says), a
// mod made by New Mod and played on a free map by Play Mod, and then an
// edit and Package Mod: the release's build links the new module, and the
// game that Play started is neither told nor restarted.
TEST(PackageModWindow, TheReleaseLeavesTheRunningGameOfTheModAsItIs) {
    const std::string game = "C:\\TwQuiet", source = game + "\\source", mod = "c:\\twquiet\\quietmod";
    struct Cleanup {
        std::string game;
        ~Cleanup() {
            driver::ForgetRegistry();
            tarnwick_test::RemoveTree(game);
        }
    } cleanup{game};
    tarnwick_test::RemoveTree(game);
    for (const std::string& d : {game, source, source + "\\game", source + "\\cgame", source + "\\ui",
                                 source + "\\q3_ui", game + "\\bin_nt"})
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    tarnwick_test::WriteMiniSource(
        source, "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION\t\"baseq3\"\n",
        "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
    std::string why;
    const std::string programs = tarnwick_test::ProgramDirectory();
    for (const std::string& name : tarnwick_test::kTemplates) {
        if (name == "qvmbuild.exe")
            ASSERT_TRUE(tarnwick_test::PlaceProgram(programs + "\\" + name, source + "\\" + name, why))
                << why;
        else
            tarnwick_test::WriteBytes(source + "\\" + name, ReadBytes(programs + "\\" + name));
    }
    tarnwick_test::WriteBytes(source + "\\gamesource.dat", source + "\r\n");
    ASSERT_TRUE(tarnwick_test::PlaceToolchain(game + "\\bin_nt", why)) << why;
    ASSERT_TRUE(tarnwick_test::MakeRealGameFolder(game, why)) << why;
    driver::SeedRegistry(game, source);

    TarnwickProcess app;
    tarnwick_test::RealServer server(game);
    ASSERT_TRUE(app.Start()) << app.why();
    HWND list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
    const auto waitForCommandEnd = [&] {
        DWORD_PTR result = 0;
        EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result));
    };
    // The mod's server module prints `text` when it starts.
    const auto mark = [&](const std::string& text) {
        const std::string file = mod + "\\game\\g_main.c";
        std::string code = ReadBytes(file);
        const size_t at = code.find("STANDIN_PRINT(");
        if (at != std::string::npos) code.erase(at, code.find('\n', at) + 1 - at);
        tarnwick_test::WriteBytes(file, code + "STANDIN_PRINT(\"" + text + "\")\n");
    };

    SendMessageW(list, LB_SETCURSEL, 0, 0);
    ASSERT_TRUE(app.NewModThroughDialog("Quiet Mod", game + "\\QuietMod", true));
    driver::MessageBoxSeen box = app.WaitForMessageBox();
    ASSERT_NE(nullptr, box.hwnd) << "New Mod was refused";
    driver::Click(box.hwnd, IDYES);
    ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
    waitForCommandEnd();
    ASSERT_EQ(2, driver::ListCount(list));
    // The free maps in the mod's folder too, where Play Settings looks.
    ASSERT_TRUE(CopyFileA((game + "\\" + tarnwick_test::kFreeBaseGame + "\\pak1-maps.pk3").c_str(),
                          (mod + "\\pak1-maps.pk3").c_str(), FALSE));
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::MenuCommand(app.main(), ID_FILE_PLAY_SETTINGS);
    HWND dialog = app.WaitForWindow("Play Settings");
    ASSERT_NE(nullptr, dialog);
    HWND maps = GetDlgItem(dialog, IDC_PLAY_MAP);
    const LRESULT map = SendMessageA(maps, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                     reinterpret_cast<LPARAM>(tarnwick_test::kFreeMap));
    ASSERT_NE(CB_ERR, map);
    SendMessageA(maps, CB_SETCURSEL, static_cast<WPARAM>(map), 0);
    driver::Click(dialog, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(dialog));
    waitForCommandEnd();

    // Compile QVM, then Play Mod: the server runs the mod's module.
    mark("quietmod as played");
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::Click(app.main(), IDC_COMPILE_QVM);
    std::string console;
    for (int i = 0; i < 1200 && console.find("BUILD ") == std::string::npos; ++i) {
        driver::Sleep(100);
        console = app.ConsoleText("BUILD ");
    }
    ASSERT_NE(std::string::npos, console.find("BUILD SUCCEEDED")) << console;
    app.EndItsPrograms();
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::Click(app.main(), IDC_PLAY_MOD);
    ASSERT_TRUE(server.WaitFor("quietmod as played", 60000, why)) << why;
    const DWORD pid = server.ProcessId();

    // The edit, and Package Mod.
    mark("quietmod as released");
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::MenuCommand(app.main(), ID_FILE_PACKAGE_MOD);
    dialog = app.WaitForWindow("Package Mod");
    ASSERT_NE(nullptr, dialog);
    driver::Click(dialog, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(dialog));
    HWND building = app.WaitForWindow("Building for Package Mod");
    ASSERT_NE(nullptr, building);
    ASSERT_TRUE(driver::WaitUntilGone(building, 120000));
    box = app.WaitForMessageBox(60000);
    ASSERT_NE(nullptr, box.hwnd);
    EXPECT_EQ(0u, box.text.find("The release of quietmod version 1 is in " + game + "\\quietmod\\release: "))
        << box.text;
    driver::Click(box.hwnd, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));

    // The build linked the edited module, and said nothing of a reload; the
    // game got no console command and runs on as it was.
    EXPECT_NE(std::string::npos, ReadBytes(mod + "\\vm\\qagame.qvm").find("quietmod as released"));
    const std::string log = ReadBytes(mod + "\\compile.log");
    EXPECT_NE(std::string::npos, log.find("BUILD SUCCEEDED")) << log;
    EXPECT_EQ(std::string::npos, log.find("again in the game of")) << log;
    driver::Sleep(500);
    const std::string output = server.Output();
    EXPECT_EQ(std::string::npos, output.find("Rcon from")) << output;
    EXPECT_EQ(std::string::npos, output.find("quietmod as released")) << output;
    EXPECT_TRUE(server.Running());
    EXPECT_EQ(pid, server.ProcessId());

    server.Stop();
    app.EndItsPrograms();
    PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
    app.WaitForExit(10000);
}

}  // namespace

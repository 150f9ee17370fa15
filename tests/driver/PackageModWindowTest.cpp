// File > Package Mod through the real window, from the keyboard: the dialog
// with its defaults, the project's build run by cmd.exe with no console
// input while the window stays responsive and says so, Cancel that ends the
// build and every program it started, and then the release.
#include <gtest/gtest.h>

#include <windows.h>

#include "driver/WindowDriver.h"
#include "framework/RegKey.h"
#include "res/resource.h"
#include "support/TempDir.h"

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

}  // namespace

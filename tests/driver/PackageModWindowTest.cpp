// File > Package Mod through the real window, from the keyboard: the dialog
// with its defaults, the project's build run by cmd.exe with no console
// input while the window stays responsive and says so, and the release.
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

// The project's build as the person wrote it: it waits until the test lets
// it go, makes the three modules, and pauses at the end as compile.bat
// does, which must not wait for a key.
const char kCompileBat[] =
    "@echo off\r\n"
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
    app.Activate(app.main());
    driver::TypeChord({VK_MENU, 'F'});
    driver::TypeChord({'P'});
    HWND dialog = app.WaitForWindow("Package Mod");
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ("1", driver::Text(GetDlgItem(dialog, IDC_PACKAGE_VERSION)));
    EXPECT_EQ("My Mod", driver::Text(GetDlgItem(dialog, IDC_PACKAGE_TITLE)));
    EXPECT_EQ(kMod + "\\release", driver::Text(GetDlgItem(dialog, IDC_PACKAGE_FOLDER)));
    SetWindowTextA(GetDlgItem(dialog, IDC_PACKAGE_VERSION), "1.0");
    driver::Click(dialog, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(dialog));

    // While the build runs, the window answers and its title says so.
    std::string building;
    for (int i = 0; i < 100 && building.find("building") == std::string::npos; ++i) {
        driver::Sleep(50);
        building = driver::Text(app.main());
    }
    EXPECT_EQ(caption + " - building mymod...", building);
    DWORD_PTR answer = 0;
    EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer));
    tarnwick_test::WriteBytes(kGame + "\\go.txt", "");

    const driver::MessageBoxSeen box = app.WaitForMessageBox(60000);
    ASSERT_NE(nullptr, box.hwnd);
    EXPECT_EQ("The release of mymod version 1.0 is in " + kMod +
                  "\\release: mymod-1.0.zip to upload, and in mymod the pk3 zz-mymod-1.0.pk3 of 4 files with "
                  "description.txt, to copy into the game's folder.",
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

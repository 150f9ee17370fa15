// The very first run, through the real window: setup over the main dialog,
// then project 1 in the list and the directories in the registry.
#include <gtest/gtest.h>

#include <windows.h>

#include "driver/WindowDriver.h"
#include "framework/RegKey.h"
#include "res/resource.h"
#include "support/GameCodes.h"
#include "support/Processes.h"
#include "support/SetupTexts.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;
using tarnwick_test::kAllTemplates;
using tarnwick_test::kNoGame;
using tarnwick_test::kNoSource;
using tarnwick_test::kNotice;
using tarnwick_test::kNoVcVars;
using tarnwick_test::SystemText;
using tarnwick_test::TemplatesNotInstalled;
using tarnwick_test::WriteBytes;

// Checks the next message box's text and answers it with OK.
void Acknowledge(TarnwickProcess& app, const std::string& text) {
    const driver::MessageBoxSeen box = app.WaitForMessageBox();
    ASSERT_NE(nullptr, box.hwnd) << "no box: " << text;
    EXPECT_EQ(text, box.text);
    driver::Click(box.hwnd, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
}

// Setup on a machine where neither the game nor its source is registered:
// both warnings, the directories typed on page 1, page 2 as it comes, and
// the messages after it; then project 1 is listed.
void WalkSetup(TarnwickProcess& app) {
    for (const char* warning : {kNoGame, kNoSource}) Acknowledge(app, warning);

    HWND page1 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page1);
    EXPECT_FALSE(IsWindowEnabled(app.main()));  // the page is modal over it
    SetWindowTextA(GetDlgItem(page1, IDC_GAME_DIR), "C:\\Quake3");
    SetWindowTextA(GetDlgItem(page1, IDC_SOURCE_DIR), "C:\\Quake3\\source");
    driver::Click(page1, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page1));

    HWND page2 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page2);
    EXPECT_EQ("C:\\Program Files\\Microsoft Visual Studio\\VC98\\bin\\VCVARS32.bat",
              driver::Text(GetDlgItem(page2, IDC_VCVARS_PATH)));
    driver::Click(page2, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page2));

    Acknowledge(app, kNotice);
    Acknowledge(app, kNoVcVars);
    // The source directory typed on the first page does not exist.
    Acknowledge(app, TemplatesNotInstalled("C:\\Quake3\\source",
                                           {{kAllTemplates, SystemText(ERROR_PATH_NOT_FOUND)}}));

    HWND list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
    for (int i = 0; i < 100 && SendMessageW(list, LB_GETCOUNT, 0, 0) < 1; ++i) driver::Sleep(50);
    ASSERT_EQ(1, SendMessageW(list, LB_GETCOUNT, 0, 0));
    EXPECT_EQ("Quake III Original Source", driver::ListText(list, 0));
    EXPECT_TRUE(IsWindowEnabled(app.main()));

    const std::string stored = driver::DumpKey(HKEY_LOCAL_MACHINE, "Software\\Pellory");
    EXPECT_NE(std::string::npos, stored.find("GameDir [1] C:\\Quake3\n"));
    EXPECT_NE(std::string::npos, stored.find("SourceDir [1] C:\\Quake3\\source\n"));
    EXPECT_NE(std::string::npos, stored.find("Project 1\\\n"));
    EXPECT_NE(std::string::npos, stored.find("ProjName [1] Quake III Original Source"));
}

void Close(TarnwickProcess& app) {
    PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(app.WaitForExit(10000));
    driver::ForgetRegistry();
    DeleteFileA("C:\\Autoexec.bat");
    DeleteFileA("C:\\Autoexec.cps");
}

TEST(FirstRun, SetupRunsOverTheMainDialogAndRecordsProjectOne) {
    driver::ForgetRegistry();
    DeleteFileA("C:\\Autoexec.bat");
    TarnwickProcess app;
    ASSERT_TRUE(app.Start()) << app.why();
    WalkSetup(app);
    Close(app);
}

// A first run left empty directories and no project (setup closed with
// nothing found): the next start runs setup again, and then project 1 is
// there.
TEST(FirstRun, EmptyStoredDirectoriesRunSetupAgainAtTheNextStart) {
    driver::ForgetRegistry();
    DeleteFileA("C:\\Autoexec.bat");
    {
        fw::RegKey root;
        ASSERT_EQ(ERROR_SUCCESS,
                  root.Create(HKEY_LOCAL_MACHINE, "Software\\Pellory", KEY_ALL_ACCESS | KEY_WOW64_32KEY));
        for (const char* name : {"GameDir", "SourceDir"})
            RegSetValueExA(root.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(""), 0);
    }
    TarnwickProcess app;
    ASSERT_TRUE(app.Start()) << app.why();
    WalkSetup(app);
    Close(app);
}

// Tarnwick.exe in a folder of its own, started from a shortcut whose working
// folder is elsewhere: compile.bat and qvmbuild.exe come from beside the
// program, or else from the working folder; the lists are written from the
// game code in the source, and a folder that holds none is refused on the
// first page, naming what it lacks.
TEST(FirstRun, TemplatesComeFromBesideTheProgramOrElseTheWorkingFolder) {
    const std::string program = "C:\\TwProgram", working = "C:\\TwWorking", root = "C:\\TwRoot",
                      empty = "C:\\TwEmpty";
    for (const std::string& d : {program, working, root, empty}) {
        tarnwick_test::RemoveTree(d);
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    }
    const std::string source = tarnwick_test::WriteGameCode(tarnwick_test::CodeKind::OpenArena, root);
    std::string why;
    ASSERT_TRUE(tarnwick_test::PlaceProgram(tarnwick_test::ProgramDirectory() + "\\Tarnwick.exe",
                                            program + "\\Tarnwick.exe", why))
        << why;
    ASSERT_TRUE(tarnwick_test::PlaceProgram(tarnwick_test::ProgramDirectory() + "\\qvmbuild.exe",
                                            program + "\\qvmbuild.exe", why))
        << why;
    WriteBytes(working + "\\qvmbuild.exe", "working: qvmbuild.exe");
    WriteBytes(working + "\\compile.bat", "working: compile.bat");
    driver::ForgetRegistry();
    DeleteFileA("C:\\Autoexec.bat");

    TarnwickProcess app;
    ASSERT_TRUE(app.Start(working, program + "\\Tarnwick.exe")) << app.why();
    for (const char* warning : {kNoGame, kNoSource}) Acknowledge(app, warning);
    HWND page1 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page1);
    SetWindowTextA(GetDlgItem(page1, IDC_GAME_DIR), "C:\\TwGame");
    SetWindowTextA(GetDlgItem(page1, IDC_SOURCE_DIR), empty.c_str());
    driver::Click(page1, IDOK);
    // The page itself has a static text too: the box is the one captioned
    // with the program's name.
    const driver::MessageBoxSeen refused = app.WaitForMessageBox(15000, "Tarnwick");
    ASSERT_NE(nullptr, refused.hwnd);
    EXPECT_EQ(empty +
                  " holds no game module that Tarnwick can build: it has no game\\game.q3asm (id's game "
                  "source), and the folder above it has no cmake\\basegame.cmake or Makefile (ioquake3's, "
                  "OpenArena's) and no build\\win32-qvm (baseq3a's). Choose the code folder of the game "
                  "source, the one that holds game, cgame and q3_ui.",
              refused.text);
    driver::Click(refused.hwnd, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(refused.hwnd));
    ASSERT_TRUE(IsWindow(page1));
    SetWindowTextA(GetDlgItem(page1, IDC_SOURCE_DIR), source.c_str());
    driver::Click(page1, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page1));
    HWND page2 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page2);
    driver::Click(page2, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page2));
    Acknowledge(app, kNotice);
    Acknowledge(app, kNoVcVars);

    HWND list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
    for (int i = 0; i < 100 && driver::ListCount(list) < 1; ++i) driver::Sleep(50);
    EXPECT_EQ(1, driver::ListCount(list));
    EXPECT_EQ(nullptr, app.WaitForMessageBox(300).hwnd);
    EXPECT_EQ("working: compile.bat", tarnwick_test::ReadBytes(source + "\\compile.bat"));
    EXPECT_EQ(tarnwick_test::ReadBytes(program + "\\qvmbuild.exe"),
              tarnwick_test::ReadBytes(source + "\\qvmbuild.exe"));
    // OpenArena's lists, from its Makefile.
    EXPECT_EQ("g_main\r\nai_main\r\nbg_misc\r\ng_admin\r\nq_math\r\nq_shared\r\n..\\g_syscalls\r\n",
              tarnwick_test::ReadBytes(source + "\\buildgame.dat"));
    EXPECT_NE(std::string::npos, tarnwick_test::ReadBytes(source + "\\gamecode.dat").find("kind=oa\r\n"));
    EXPECT_EQ(source, driver::ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Pellory", "SourceDir"));
    EXPECT_EQ("C:\\TwGame", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, "Software\\Pellory", "GameDir"));

    PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(app.WaitForExit(10000));
    driver::ForgetRegistry();
    DeleteFileA("C:\\Autoexec.bat");
    DeleteFileA("C:\\Autoexec.cps");
    for (const std::string& d : {program, working, root, empty}) tarnwick_test::RemoveTree(d);
}

}  // namespace

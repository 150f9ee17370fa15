// The main window, worked from outside through the real Tarnwick.exe.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>

#include "driver/WindowDriver.h"
#include "framework/RegKey.h"
#include "res/resource.h"

namespace {

using driver::TarnwickProcess;

// A later run: the program finds its directories and project 1.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        driver::SeedRegistry("C:\\Quake3", "C:\\Quake3\\source");
        ASSERT_TRUE(app.Start()) << app.why();
    }
    void TearDown() override { driver::ForgetRegistry(); }
    TarnwickProcess app;
};

TEST_F(MainWindow, ShowsItsSixControlsAsLaidOut) {
    HWND main = app.main();
    EXPECT_EQ("#32770", driver::ClassName(main));
    const DWORD style = driver::Style(main);
    EXPECT_TRUE(style & WS_CAPTION);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_FALSE(style & WS_MAXIMIZEBOX);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(driver::ExStyle(main) & WS_EX_APPWINDOW);
    EXPECT_NE(nullptr, GetMenu(main));

    struct Expected {
        int id;
        const char* cls;
        const char* caption;
        int x, y, cx, cy;
        DWORD style;
    } expected[] = {
        {1008, "Button", "&Compile QVM", 186, 64, 54, 15, WS_TABSTOP},
        {1012, "Button", "&New Mod", 186, 15, 54, 15, WS_TABSTOP},
        {1014, "ListBox", "", 7, 7, 168, 101,
         WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT},
        {1013, "Button", "&Add File", 186, 33, 54, 15, WS_TABSTOP},
        {1010, "Button", "&Play Mod", 186, 82, 54, 15, WS_TABSTOP},
        {1009, "Button", "&Remove Mod", 250, 15, 54, 15, WS_TABSTOP},
    };
    const std::vector<HWND> children = driver::Children(main);
    ASSERT_EQ(6u, children.size());
    for (size_t i = 0; i < 6; ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(e.caption);
        HWND control = children[i];  // Z-order is template order is tab order
        EXPECT_EQ(e.id, GetDlgCtrlID(control));
        EXPECT_EQ(e.cls, driver::ClassName(control));
        if (e.id != IDC_PROJECT_LIST) {
            EXPECT_EQ(e.caption, driver::Text(control));
        }
        // A list box drops WS_VSCROLL while it has nothing to scroll, and
        // the dialog manager draws its border as a sunken client edge.
        const DWORD mask = (e.style | 0xFFFF0000u) & ~DWORD(WS_VSCROLL | WS_BORDER);
        EXPECT_EQ((e.style | WS_CHILD | WS_VISIBLE) & mask, driver::Style(control) & mask);
        if (e.id == IDC_PROJECT_LIST) {
            EXPECT_EQ(0u, driver::Style(control) & LBS_SORT);
            EXPECT_TRUE((driver::Style(control) & WS_BORDER) ||
                        (driver::ExStyle(control) & WS_EX_CLIENTEDGE));
        }
        const RECT want = driver::DialogUnitsToPixels(e.x, e.y, e.cx, e.cy);
        const RECT got = driver::ClientRect(main, control);
        EXPECT_EQ(want.left, got.left);
        EXPECT_EQ(want.top, got.top);
        EXPECT_EQ(want.right, got.right);
        EXPECT_EQ(want.bottom, got.bottom);
    }
    EXPECT_EQ(nullptr, GetDlgItem(main, IDOK));
    EXPECT_EQ(nullptr, GetDlgItem(main, IDCANCEL));
    // New Mod is the default button: Enter on the list runs it.
    EXPECT_EQ(MAKELONG(IDC_NEW_MOD, DC_HASDEFID), SendMessageA(main, DM_GETDEFID, 0, 0));
}

TEST_F(MainWindow, FirstFocusIsOnCompileQvm) {
    HWND focus = app.Focus();
    ASSERT_NE(nullptr, focus);
    EXPECT_EQ(IDC_COMPILE_QVM, GetDlgCtrlID(focus));
}

// Tab walks the controls in template order; Enter on the list runs the
// default button, New Mod, which asks for a selection first.
TEST_F(MainWindow, TabOrderAndEnterOnTheList) {
    const int order[] = {IDC_COMPILE_QVM, IDC_NEW_MOD,    IDC_PROJECT_LIST, IDC_ADD_FILE,
                         IDC_PLAY_MOD,    IDC_REMOVE_MOD, IDC_COMPILE_QVM};
    for (size_t i = 0; i + 1 < sizeof order / sizeof order[0]; ++i) {
        ASSERT_EQ(order[i], GetDlgCtrlID(app.Focus()));
        driver::PostKey(app.Focus(), VK_TAB);
        for (int wait = 0; wait < 40 && GetDlgCtrlID(app.Focus()) == order[i]; ++wait) driver::Sleep(25);
    }
    for (int step = 0; step < 2; ++step) driver::PostKey(app.Focus(), VK_TAB);
    for (int wait = 0; wait < 40 && GetDlgCtrlID(app.Focus()) != IDC_PROJECT_LIST; ++wait) driver::Sleep(25);
    ASSERT_EQ(IDC_PROJECT_LIST, GetDlgCtrlID(app.Focus()));
    driver::PostKey(app.Focus(), VK_RETURN);
    const driver::MessageBoxSeen box = app.WaitForMessageBox();
    ASSERT_NE(nullptr, box.hwnd);
    EXPECT_EQ("Select project to create new mod from", box.text);
    driver::Click(box.hwnd, IDOK);
    EXPECT_TRUE(driver::WaitUntilGone(box.hwnd));
    EXPECT_TRUE(app.Running());  // Enter never closes the program
}

TEST_F(MainWindow, ListKeepsLinesInTheOrderAdded) {
    // Wide messages: Wine carries list texts between processes as Unicode.
    HWND list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
    const wchar_t* lines[] = {L"Quake III Original Source", L"zeta", L"Alpha", L"mymod"};
    for (int i = 1; i < 4; ++i) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lines[i]));
    ASSERT_EQ(4, SendMessageW(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < 4; ++i) {
        wchar_t text[64] = {};
        SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
        EXPECT_STREQ(lines[i], text);
    }
    EXPECT_EQ(1, SendMessageW(list, LB_GETITEMDATA, 0, 0));  // project 1, loaded at start
}

TEST_F(MainWindow, SystemMenuAboutOpensTheAboutBox) {
    // The system menu from the keyboard: Alt+Space opens it on its first
    // item; Up wraps round to the last, which is ours.
    app.Activate(app.main());
    driver::TypeChord({VK_MENU, VK_SPACE});
    driver::TypeChord({VK_UP});
    driver::TypeChord({VK_RETURN});
    HWND about = app.WaitForWindow("About Tarnwick");
    ASSERT_NE(nullptr, about);
    bool versionLine = false;
    for (HWND child : driver::Children(about)) versionLine |= driver::Text(child) == "Tarnwick Version 2.0";
    EXPECT_TRUE(versionLine);
    driver::Click(about, IDOK);
    EXPECT_TRUE(driver::WaitUntilGone(about));

    // The low four bits of the command do not matter.
    for (WPARAM command = 0x0011; command <= 0x001F; ++command) {
        PostMessageA(app.main(), WM_SYSCOMMAND, command, 0);
        about = app.WaitForWindow("About Tarnwick");
        ASSERT_NE(nullptr, about) << command;
        driver::Click(about, IDOK);
        ASSERT_TRUE(driver::WaitUntilGone(about)) << command;
    }
    EXPECT_TRUE(app.Running());
}

// File > Add Mod from the keyboard opens its dialog with the focus in the
// name box; Escape closes it and nothing is written.
TEST_F(MainWindow, AddModMenuOpensItsDialog) {
    const std::string registry = driver::DumpKey(HKEY_LOCAL_MACHINE, "Software\\Pellory");
    app.Activate(app.main());
    driver::TypeChord({VK_MENU, 'F'});
    driver::TypeChord({'A'});
    HWND dialog = app.WaitForWindow("Add Mod");
    ASSERT_NE(nullptr, dialog);
    for (int i = 0; i < 50 && app.Focus() != GetDlgItem(dialog, IDC_MOD_NAME); ++i) driver::Sleep(50);
    EXPECT_EQ(GetDlgItem(dialog, IDC_MOD_NAME), app.Focus());
    driver::PostKey(app.Focus(), VK_ESCAPE);
    EXPECT_TRUE(driver::WaitUntilGone(dialog));
    EXPECT_EQ(nullptr, app.WaitForMessageBox(300).hwnd);
    EXPECT_TRUE(app.Running());
    EXPECT_EQ(registry, driver::DumpKey(HKEY_LOCAL_MACHINE, "Software\\Pellory"));
}

// Exit and Esc end the program at once, without a question, and write
// nothing: the registry key and the top of drive C: are as they were.
TEST_F(MainWindow, ExitAndEscapeEndTheProgramWithNothingWritten) {
    struct Way {
        const char* name;
        void (*end)(TarnwickProcess&);
    } ways[] = {
        {"File > Exit",
         [](TarnwickProcess& p) {
             p.Activate(p.main());
             driver::TypeChord({VK_MENU, 'F'});
             driver::TypeChord({'E'});
         }},
        {"Esc", [](TarnwickProcess& p) { driver::PostKey(p.Focus(), VK_ESCAPE); }},
        {"close box", [](TarnwickProcess& p) { PostMessageA(p.main(), WM_SYSCOMMAND, SC_CLOSE, 0); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        TarnwickProcess fresh;
        TarnwickProcess& p = way.end == ways[0].end ? app : fresh;
        if (&p == &fresh) {
            ASSERT_TRUE(fresh.Start()) << fresh.why();
        }
        const std::string registry = driver::DumpKey(HKEY_LOCAL_MACHINE, "Software\\Pellory");
        const std::string drive = driver::DumpDirectory("C:");
        way.end(p);
        DWORD code = 1;
        ASSERT_TRUE(p.WaitForExit(10000, &code));
        EXPECT_EQ(0u, code);
        EXPECT_EQ(registry, driver::DumpKey(HKEY_LOCAL_MACHINE, "Software\\Pellory"));
        EXPECT_EQ(drive, driver::DumpDirectory("C:"));
    }
}

// A later run with a mod whose name is wider than the list, besides
// project 1, started with its main window away from the middle of the
// screen.
class MainWindowWithMods : public ::testing::Test {
protected:
    void SetUp() override {
        driver::SeedRegistry("C:\\Quake3", "C:\\Quake3\\source");
        fw::RegKey project;
        ASSERT_EQ(ERROR_SUCCESS, project.Create(HKEY_LOCAL_MACHINE, "Software\\Pellory\\Project 2",
                                                KEY_ALL_ACCESS | KEY_WOW64_32KEY));
        for (const auto& value :
             {std::make_pair("SourceDir", std::string("c:\\quake3\\mymod")),
              std::make_pair("ParentProj", std::string("1")), std::make_pair("ProjName", kLong)})
            RegSetValueExA(project.Get(), value.first, 0, REG_SZ,
                           reinterpret_cast<const BYTE*>(value.second.c_str()),
                           static_cast<DWORD>(value.second.size()));
        ASSERT_TRUE(app.Start()) << app.why();
        SetWindowPos(app.main(), nullptr, 150, 120, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
        list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
    }
    void TearDown() override {
        if (app.Running()) {
            PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
            app.WaitForExit(10000);
        }
        driver::ForgetRegistry();
    }

    static POINT Centre(HWND window) {
        RECT r;
        GetWindowRect(window, &r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }

    const std::string kLong =
        "My Mod with a name much wider than the project list can show in one view " + std::string(60, 'W');
    TarnwickProcess app;
    HWND list = nullptr;
};

// Each dialog of the program opens over the middle of the main window.
TEST_F(MainWindowWithMods, EveryDialogOpensCentredOverTheMainWindow) {
    struct Opening {
        const char* caption;
        void (*open)(TarnwickProcess&, HWND list);
    } openings[] = {
        {"About Tarnwick",
         [](TarnwickProcess& p, HWND) { PostMessageA(p.main(), WM_SYSCOMMAND, IDM_ABOUTBOX, 0); }},
        {"Program Settings",
         [](TarnwickProcess& p, HWND) { driver::MenuCommand(p.main(), ID_VIEW_SETTINGS); }},
        {"Create New Mod",
         [](TarnwickProcess& p, HWND list) {
             SendMessageW(list, LB_SETCURSEL, 0, 0);
             driver::Click(p.main(), IDC_NEW_MOD);
         }},
        {"Add File to Project",
         [](TarnwickProcess& p, HWND list) {
             SendMessageW(list, LB_SETCURSEL, 1, 0);
             driver::Click(p.main(), IDC_ADD_FILE);
         }},
        {"Add Mod", [](TarnwickProcess& p, HWND) { driver::MenuCommand(p.main(), ID_FILE_ADD_MOD); }},
    };
    const POINT main = Centre(app.main());
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.caption);
        o.open(app, list);
        HWND dialog = app.WaitForWindow(o.caption);
        ASSERT_NE(nullptr, dialog);
        const POINT centre = Centre(dialog);
        EXPECT_NEAR(main.x, centre.x, 3);
        EXPECT_NEAR(main.y, centre.y, 3);
        PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(driver::WaitUntilGone(dialog));
    }
}

// A line wider than the list can be scrolled to: the list's horizontal
// extent reaches at least to the end of its widest line.
TEST_F(MainWindowWithMods, TheListScrollsSidewaysToItsWidestLine) {
    ASSERT_EQ(2, driver::ListCount(list));
    EXPECT_EQ(kLong, driver::ListText(list, 1));
    HDC screen = GetDC(nullptr);
    LOGFONTA font{};
    font.lfHeight = -MulDiv(8, GetDeviceCaps(screen, LOGPIXELSY), 72);
    lstrcpyA(font.lfFaceName, "MS Sans Serif");
    HFONT made = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(screen, made);
    SIZE size{};
    GetTextExtentPoint32A(screen, kLong.c_str(), static_cast<int>(kLong.size()), &size);
    SelectObject(screen, old);
    DeleteObject(made);
    ReleaseDC(nullptr, screen);

    RECT client;
    GetClientRect(list, &client);
    ASSERT_GT(size.cx, client.right);  // the line is wider than the list
    EXPECT_GE(SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0), size.cx);
    EXPECT_TRUE(driver::Style(list) & WS_HSCROLL);  // the scroll bar is shown
}

}  // namespace

/*
 * Checks the application's start-up and the commands of its main dialog with scripted answers in
 * place of a person. Each test that opens a window first queues on a ScriptedInteraction what it
 * expects, then makes the call that opens it. The queued script runs while the dialog is open and
 * has to end it, since that call returns only afterwards. The outcome, such as a result code or
 * the messages shown, is checked last.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "app/Tarnwick.h"
#include "app/TarnwickDlg.h"
#include "res/resource.h"
#include "support/ScriptedInteraction.h"

namespace {

using tarnwick_test::ModalRun;
using tarnwick_test::ScriptedInteraction;

class AppWithSockets : public CTarnwickApp {
public:
    explicit AppWithSockets(bool available) : m_bAvailable(available) {}
    bool m_bAvailable;
    // Counted so that a test can tell one attempt from none or from a retry after failure.
    int m_nSocketCalls = 0;

protected:
    bool InitSockets() override {
        ++m_nSocketCalls;
        return m_bAvailable;
    }
};

TEST(App, WithoutSocketsOnlyMessage103IsShownAndNoDialog) {
    ScriptedInteraction person;  // any dialog would be an unexpected prompt
    person.ExpectMessage("Windows sockets initialization failed.");
    AppWithSockets app(false);
    // False is also what a completed run returns, so the message and the call count are what show
    // the failure.
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(1, app.m_nSocketCalls);
    ASSERT_EQ(1u, person.messages.size());
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), person.messages[0].type);
}

TEST(App, RealSocketStartUpAcceptsVersionOnePointOne) {
    // Adds a public way in without overriding InitSockets, so the application's own start-up runs.
    struct RealSockets : CTarnwickApp {
        bool Start() { return InitSockets(); }
    } app;
    EXPECT_TRUE(app.Start());
}

// InitInstance runs the main dialog as the main window; inside the run the
// dialog has its About item, both icons, and the start-up message waiting.
TEST(App, MainDialogInitialisesAndEndsWithEscape) {
    ScriptedInteraction person;
    person.ExpectModal(IDD_TARNWICK_DIALOG, [](ModalRun& run) {
        auto& dlg = static_cast<CTarnwickDlg&>(run.dialog());
        EXPECT_EQ(&dlg, fw::GetMainWindow());
        EXPECT_EQ(run.Item(IDC_PROJECT_LIST), dlg.m_ProjectList.GetSafeHwnd());

        HMENU system = GetSystemMenu(run.hwnd(), FALSE);
        // The two items are found from the end, so the number of standard items above does not
        // matter: with a count of 9, the separator is at 7 and About at 8.
        const int count = GetMenuItemCount(system);
        ASSERT_GE(count, 2);
        EXPECT_TRUE(GetMenuState(system, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR);
        char text[64] = {};
        GetMenuStringA(system, static_cast<UINT>(count - 1), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ("&About Tarnwick...", text);
        EXPECT_EQ(UINT(IDM_ABOUTBOX), GetMenuItemID(system, count - 1));

        ASSERT_NE(nullptr, dlg.m_hIcon);
        EXPECT_EQ(reinterpret_cast<LRESULT>(dlg.m_hIcon), SendMessageA(run.hwnd(), WM_GETICON, ICON_BIG, 0));
        EXPECT_EQ(reinterpret_cast<LRESULT>(dlg.m_hIcon),
                  SendMessageA(run.hwnd(), WM_GETICON, ICON_SMALL, 0));
        EXPECT_EQ(reinterpret_cast<LRESULT>(dlg.m_hIcon), SendMessageA(run.hwnd(), WM_QUERYDRAGICON, 0, 0));

        MSG msg;
        // The range lets through this one message, and removing it keeps the dialog from handling
        // it, so the values below are those from before start-up work.
        EXPECT_TRUE(PeekMessageA(&msg, run.hwnd(), UM_STARTUP, UM_STARTUP, PM_REMOVE));
        EXPECT_EQ(0u, msg.wParam);
        EXPECT_EQ(0, msg.lParam);

        EXPECT_EQ("ui", dlg.m_strSubprojects[0]);
        EXPECT_EQ("cgame", dlg.m_strSubprojects[1]);
        EXPECT_EQ("game", dlg.m_strSubprojects[2]);
        EXPECT_EQ(0, dlg.m_nHighestProject);
        EXPECT_EQ("", dlg.m_strGameDir);
        EXPECT_EQ("", dlg.m_strSourceDir);
        EXPECT_EQ("Software\\Pellory", dlg.m_strRootKeyPath);
        EXPECT_EQ(HKEY_LOCAL_MACHINE, dlg.m_hRootParent);
        run.Escape();
    });
    AppWithSockets app(true);
    EXPECT_FALSE(app.InitInstance());
    EXPECT_EQ(nullptr, fw::GetMainWindow());
    EXPECT_TRUE(person.messages.empty());
}

// Commands of the main dialog as its window receives them.
class MainDialog : public ::testing::Test {
protected:
    // Each call makes a new dialog and blocks until the script ends it, so a test may call this
    // repeatedly but must read result before the next call.
    void Run(std::function<void(ModalRun&)> script) {
        person.ExpectModal(IDD_TARNWICK_DIALOG, std::move(script));
        CTarnwickDlg dlg;
        result = dlg.DoModal();
    }
    static void Menu(ModalRun& run, int command) {
        // Sent, not posted: a dialog that the command opens has closed again by the time this
        // returns.
        SendMessageA(run.hwnd(), WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }
    ScriptedInteraction person;
    int result = 0;
};

TEST_F(MainDialog, AboutOpensForItsSystemCommandWhateverTheLowFourBits) {
    Run([this](ModalRun& run) {
        // Windows keeps the low four bits of a system command for itself, so they must be masked
        // off: 0x001A & 0xFFF0 is 0x0010, while 0x0020 stays 0x0020.
        for (WPARAM command = 0x0010; command <= 0x001F; ++command) {
            person.ExpectModal(IDD_ABOUTBOX, [](ModalRun& about) {
                char caption[64] = {};
                GetWindowTextA(about.hwnd(), caption, sizeof caption);
                EXPECT_STREQ("About Tarnwick", caption);
                about.Click(IDOK);
            });
            SendMessageA(run.hwnd(), WM_SYSCOMMAND, command, 0);
            EXPECT_EQ(0u, person.Pending()) << command;
        }
        // Neighbouring commands are the system's, not the About box.
        SendMessageA(run.hwnd(), WM_SYSCOMMAND, 0x0020, 0);
        // With no dialog queued, an About box here would be an unexpected prompt.
        SendMessageA(run.hwnd(), WM_SYSCOMMAND, 0x0000, 0);
        run.Escape();
    });
    EXPECT_EQ(IDCANCEL, result);
}

TEST_F(MainDialog, AddModMenuOpensTheAddModDialog) {
    Run([this](ModalRun& run) {
        person.ExpectModal(IDD_ADD_MOD, [](ModalRun& add) { add.Escape(); });
        Menu(run, ID_FILE_ADD_MOD);
        EXPECT_EQ(0u, person.Pending());
        EXPECT_FALSE(run.Ended());
        run.Escape();
    });
    EXPECT_TRUE(person.messages.empty());
}

TEST_F(MainDialog, ExitEndsWithOkAndEscapeWithCancel) {
    // No Escape is needed, as the command itself ends the dialog.
    Run([](ModalRun& run) { Menu(run, ID_FILE_EXIT); });
    EXPECT_EQ(IDOK, result);
    Run([](ModalRun& run) { run.Escape(); });
    EXPECT_EQ(IDCANCEL, result);
}

}  // namespace

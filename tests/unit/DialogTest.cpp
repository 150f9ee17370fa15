/*
 * Checks modal dialog behaviour against real Win32 windows, with one dialog class serving as both
 * the subject and the recorder. In most tests a script is queued with ExpectModal before DoModal
 * is called. The script then acts as the user while the controls exist and ends the run with a
 * click or Escape. Checks inside the script look at live controls, and those after DoModal look at
 * what the dialog object kept. One test removes the scripted interaction, so its dialog has to
 * post its own OK.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>

#include "framework/App.h"
#include "framework/Dialog.h"
#include "framework/File.h"
#include "framework/Interaction.h"
#include "support/ScriptedInteraction.h"
#include "support/TestDialogIds.h"

namespace {

using tarnwick_test::ModalRun;
using tarnwick_test::ScriptedInteraction;

// Its public members are filled in by a test before the run or read after it. Some are bound to
// controls in DoDataExchange, and the rest switch on or record what the overrides see.
class LayerDlg : public fw::Dialog {
public:
    LayerDlg() : fw::Dialog(IDD_TEST_DIALOG) {}

    std::string m_strText;
    bool m_bCheck = false;
    std::string m_strStatic;
    fw::ListBox m_List;

    // Lets a dialog close itself when no script is there to press OK.
    bool m_bPostOkOnInit = false;
    int m_nDestroyCalls = 0;
    // This flag and the two below start at the opposite of what the Win32 run expects, so a hook
    // that never runs fails the test instead of passing by default.
    bool m_bVisibleAtDestroy = true;
    bool m_bOwnerEnabledAtInit = true;
    bool m_bOwnerEnabledAtDestroy = false;

    void ThrowFile() {
        throw fw::FileException(fw::FileException::accessDenied, ERROR_ACCESS_DENIED, "held.dat");
    }
    void ThrowOther() { throw std::runtime_error("boom"); }

    // State is sampled before the base call because the window handle and its owner link can't be
    // queried once the window is gone.
    BOOL DestroyWindow() override {
        ++m_nDestroyCalls;
        m_bVisibleAtDestroy = IsWindowVisible(m_hWnd) != FALSE;
        HWND owner = GetWindow(m_hWnd, GW_OWNER);
        // A dialog without an owner records false here, the same as one whose owner is disabled.
        m_bOwnerEnabledAtDestroy = owner && IsWindowEnabled(owner);
        return fw::Dialog::DestroyWindow();
    }

protected:
    BOOL OnInitDialog() override {
        fw::Dialog::OnInitDialog();
        HWND owner = GetWindow(m_hWnd, GW_OWNER);
        m_bOwnerEnabledAtInit = owner && IsWindowEnabled(owner);
        // Posted, not sent, so that OnInitDialog returns first and the click is handled later by
        // the message loop.
        if (m_bPostOkOnInit) PostMessageA(m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        return TRUE;
    }
    // One routine serves both directions: members fill the controls on loading, and controls fill
    // the members on OK. It also ties m_List to its control, so the list is usable only once an
    // exchange has run.
    void DoDataExchange(fw::DataExchange& dx) override {
        fw::Dialog::DoDataExchange(dx);
        fw::ExchangeText(dx, IDC_TEST_TEXT, m_strText);
        fw::ExchangeCheck(dx, IDC_TEST_CHECK, m_bCheck);
        fw::ExchangeText(dx, IDC_TEST_STATIC, m_strStatic);
        fw::ExchangeControl(dx, IDC_TEST_LIST, m_List);
    }
    bool OnCommand(int id, int notifyCode) override {
        static const fw::CommandRoute<LayerDlg> routes[] = {
            {IDC_TEST_THROW_FILE, &LayerDlg::ThrowFile},
            {IDC_TEST_THROW_OTHER, &LayerDlg::ThrowOther},
        };
        return Route(*this, routes, id, notifyCode);
    }
};

TEST(Dialog, MembersGoToTheControlsAtStartAndBackOnOk) {
    ScriptedInteraction person;
    LayerDlg dlg;
    dlg.m_strText = "c:\\quake3";
    dlg.m_bCheck = 1;
    dlg.m_strStatic = "File x already exists. Replace?";
    // The script must be queued before DoModal, which runs it.
    person.ExpectModal(IDD_TEST_DIALOG, [](ModalRun& run) {
        EXPECT_EQ("c:\\quake3", run.Text(IDC_TEST_TEXT));
        EXPECT_EQ(BST_CHECKED, run.Check(IDC_TEST_CHECK));
        EXPECT_EQ("File x already exists. Replace?", run.Text(IDC_TEST_STATIC));
        run.SetText(IDC_TEST_TEXT, "d:\\games");
        run.SetCheck(IDC_TEST_CHECK, BST_UNCHECKED);
        run.Click(IDOK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ("d:\\games", dlg.m_strText);
    EXPECT_EQ(0, dlg.m_bCheck);
    EXPECT_EQ(1, dlg.m_nDestroyCalls);
}

TEST(Dialog, EscapeEndsWithCancelAndCopiesNothing) {
    ScriptedInteraction person;
    LayerDlg dlg;
    dlg.m_strText = "kept";
    person.ExpectModal(IDD_TEST_DIALOG, [](ModalRun& run) {
        run.SetText(IDC_TEST_TEXT, "typed");
        run.SetCheck(IDC_TEST_CHECK, BST_CHECKED);
        run.Escape();
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ("kept", dlg.m_strText);
    // The box was ticked in the script, so a false member shows that Cancel skipped the copy back.
    EXPECT_EQ(0, dlg.m_bCheck);
}

TEST(Dialog, LoadingDuringTheRunRewritesEveryControlFromItsMember) {
    ScriptedInteraction person;
    LayerDlg dlg;
    person.ExpectModal(IDD_TEST_DIALOG, [&dlg](ModalRun& run) {
        run.SetText(IDC_TEST_TEXT, "typed");
        run.SetCheck(IDC_TEST_CHECK, BST_CHECKED);
        dlg.m_strText = "browsed";
        // Passing false loads members into controls. The tick is lost as well as the typed text,
        // because m_bCheck is still false and the whole dialog is rewritten.
        dlg.UpdateData(false);
        EXPECT_EQ("browsed", run.Text(IDC_TEST_TEXT));
        EXPECT_EQ(BST_UNCHECKED, run.Check(IDC_TEST_CHECK));
        run.Click(IDOK);
    });
    dlg.DoModal();
    EXPECT_EQ("browsed", dlg.m_strText);
}

TEST(Dialog, ListBoxKeepsLinesInTheOrderAddedWithTheirData) {
    ScriptedInteraction person;
    LayerDlg dlg;
    person.ExpectModal(IDD_TEST_DIALOG, [&dlg](ModalRun& run) {
        fw::ListBox& list = dlg.m_List;
        ASSERT_EQ(run.Item(IDC_TEST_LIST), list.GetSafeHwnd());
        EXPECT_EQ(LB_ERR, list.GetCurSel());
        // Deliberately out of alphabetical order: a sorting list would put "Alpha" at index 0, not
        // 2.
        const char* names[] = {"Quake III Original Source", "zeta", "Alpha", "mymod"};
        for (int i = 0; i < 4; ++i) {
            const int index = list.AddString(names[i]);
            EXPECT_EQ(i, index);
            list.SetItemData(index, static_cast<DWORD_PTR>(i + 1) * 10);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(names[i], list.GetText(i));
            EXPECT_EQ(static_cast<DWORD_PTR>(i + 1) * 10, list.GetItemData(i));
        }
        list.SetCurSel(2);
        EXPECT_EQ(2, list.GetCurSel());
        // DeleteString returns the number of lines left. Removing the selected line clears the
        // selection, and "mymod" moves from index 3 to 2, bringing its data value 40 with it.
        EXPECT_EQ(3, list.DeleteString(2));
        EXPECT_EQ(LB_ERR, list.GetCurSel());
        EXPECT_EQ(40u, list.GetItemData(2));
        run.Escape();
    });
    dlg.DoModal();
}

// The list scrolls sideways as far as its widest line reaches, and no
// further once that line has gone.
TEST(Dialog, ListBoxExtentFollowsItsWidestLine) {
    ScriptedInteraction person;
    LayerDlg dlg;
    person.ExpectModal(IDD_TEST_DIALOG, [&dlg](ModalRun& run) {
        fw::ListBox& list = dlg.m_List;
        HWND hwnd = list.GetSafeHwnd();
        const auto extent = [hwnd] { return SendMessageA(hwnd, LB_GETHORIZONTALEXTENT, 0, 0); };
        const auto width = [hwnd](const std::string& text) {
            HDC dc = GetDC(hwnd);
            // A fresh device context doesn't carry the list's font, so it is selected before
            // measuring and the old one is put back before release.
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
            SIZE size{};
            GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
            SelectObject(dc, old);
            ReleaseDC(hwnd, dc);
            return static_cast<LRESULT>(size.cx);
        };
        const std::string shorter = "Quake III Original Source", longer(300, 'W');
        list.AddString(shorter);
        const LRESULT forShorter = extent();
        EXPECT_GE(forShorter, width(shorter));
        list.AddString(longer);
        EXPECT_GE(extent(), width(longer));
        list.AddString("x");  // a narrower line changes nothing
        EXPECT_GE(extent(), width(longer));
        // Index 1 is the line of 300 letters. With it gone the first line is the widest again, so
        // the extent must shrink back to exactly its earlier value.
        list.DeleteString(1);
        EXPECT_EQ(forShorter, extent());
        run.Escape();
    });
    dlg.DoModal();
}

// The list measures its lines in the dialog's font without holding on to
// it: when the window goes, the dialog's font goes with it, even while the
// list object lives on.
TEST(Dialog, ListBoxLetsGoOfTheDialogsFontWhenTheWindowGoes) {
    ScriptedInteraction person;
    LayerDlg dlg;
    HGDIOBJ font = nullptr;
    person.ExpectModal(IDD_TEST_DIALOG, [&](ModalRun& run) {
        font = reinterpret_cast<HGDIOBJ>(SendMessageA(run.hwnd(), WM_GETFONT, 0, 0));
        // Adding and deleting both make the list work out its extent, so both get a chance to keep
        // hold of the font.
        dlg.m_List.AddString("Quake III Original Source");
        dlg.m_List.DeleteString(0);
        run.Escape();
    });
    dlg.DoModal();
    // GetObjectType also returns 0 for a null handle, so without this check the next one could
    // pass with no font ever captured.
    ASSERT_NE(nullptr, font);
    EXPECT_EQ(0u, GetObjectType(font));
}

TEST(Dialog, AnExceptionThatEscapesACommandIsReportedAndTheDialogStays) {
    // A file exception gives its own text on either route. For any other exception the text
    // depends on where the command came from, and "boom" is never shown.
    struct Case {
        int id;
        bool fromMenu;
        const char* text;
    } cases[] = {
        {IDC_TEST_THROW_FILE, false, "Access to held.dat was denied."},
        {IDC_TEST_THROW_FILE, true, "Access to held.dat was denied."},
        {IDC_TEST_THROW_OTHER, false, "Internal application error."},
        {IDC_TEST_THROW_OTHER, true, "Command failed."},
    };
    for (const Case& c : cases) {
        ScriptedInteraction person;
        LayerDlg dlg;
        person.ExpectModal(IDD_TEST_DIALOG, [&c, &person](ModalRun& run) {
            person.ExpectMessage(c.text);
            // WM_COMMAND carries the control's window handle in lParam, or 0 when it comes from a
            // menu.
            const LPARAM control = c.fromMenu ? 0 : reinterpret_cast<LPARAM>(run.Item(c.id));
            // SendMessageA returns only after the command is handled, so the report has already
            // happened when Ended is checked.
            SendMessageA(run.hwnd(), WM_COMMAND, MAKEWPARAM(c.id, BN_CLICKED), control);
            EXPECT_FALSE(run.Ended());
            run.Escape();
        });
        dlg.DoModal();
        ASSERT_EQ(1u, person.messages.size()) << c.text;
        EXPECT_EQ(UINT(MB_OK | MB_ICONSTOP), person.messages[0].type) << c.text;
        EXPECT_EQ(fw::AppTitle(), person.messages[0].caption);
    }
}

// The real modal loop: the owner is disabled while the dialog runs, and
// enabled again before the dialog's DestroyWindow runs on the hidden window.
TEST(Dialog, Win32ModalRunDisablesTheOwnerAndDestroysOnceAtTheEnd) {
    fw::SetInteraction(nullptr);
    LayerDlg owner;
    // The owner gets a window without running a loop of its own, and as main window it becomes the
    // owner of the second dialog.
    ASSERT_TRUE(owner.CreateModal(nullptr));
    fw::SetMainWindow(&owner);

    LayerDlg dlg;
    dlg.m_strText = "round trip";
    dlg.m_bPostOkOnInit = true;
    EXPECT_EQ(IDOK, dlg.DoModal());
    // Cleared before the local owner object goes away, so no pointer to it is left behind.
    fw::SetMainWindow(nullptr);

    EXPECT_EQ("round trip", dlg.m_strText);
    EXPECT_FALSE(dlg.m_bOwnerEnabledAtInit);
    EXPECT_EQ(1, dlg.m_nDestroyCalls);
    EXPECT_FALSE(dlg.m_bVisibleAtDestroy);
    EXPECT_TRUE(dlg.m_bOwnerEnabledAtDestroy);
    EXPECT_EQ(nullptr, dlg.GetSafeHwnd());
    // The owner never went through DoModal, so its window has to be destroyed explicitly.
    owner.DestroyWindow();
}

TEST(Dialog, MessageBoxesAreCaptionedWithTheProgramTitleAndShowAnIcon) {
    ScriptedInteraction person;
    // Replies are given in the order queued, and the second box answers IDNO.
    person.ExpectMessage("plain").ExpectMessage("question", IDNO).ExpectMessage("stop");
    EXPECT_EQ(IDOK, fw::ShowMessage("plain"));
    EXPECT_EQ(IDNO, fw::ShowMessage("question", MB_YESNO));
    fw::ShowMessage("stop", MB_OK | MB_ICONSTOP);
    ASSERT_EQ(3u, person.messages.size());
    // The exclamation icon is added only when the caller names no icon. MB_ICONSTOP is 0x10 and
    // MB_ICONEXCLAMATION is 0x30, so combining them would turn the stop icon into an exclamation.
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), person.messages[0].type);
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONEXCLAMATION), person.messages[1].type);
    EXPECT_EQ(UINT(MB_OK | MB_ICONSTOP), person.messages[2].type);
    EXPECT_EQ("tarnwick_tests", fw::AppTitle());
    for (const auto& m : person.messages) EXPECT_EQ("tarnwick_tests", m.caption);
}

}  // namespace

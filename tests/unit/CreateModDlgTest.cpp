/*
 * Drives the Create New Mod dialog through its real controls and checks what it accepts, refuses
 * and hands on. Each test queues a callback with ExpectModal before calling DoModal; the callback
 * plays the person while the dialog is open, and has to end the dialog. Texts go into the controls
 * during the callback, and the dialog's members are read after DoModal returns, once OK has filled
 * them. Expected message boxes and folder choices are queued in the same way, ahead of the click
 * that brings them up.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "mod/CreateModDlg.h"
#include "res/resource.h"
#include "support/ScriptedInteraction.h"

namespace {

using tarnwick_test::ModalRun;
using tarnwick_test::ScriptedInteraction;

// The refusals used by more than one row or test. They are spelled out here in full, so rewording
// a message in the dialog means changing it here as well.
const char kBothNeeded[] = "You must provide both a name and directory for your mod!";
const char kOneWord[] = "Your mod directory must be one word, no whitespace";
const char kSpecial[] = "Your mod directory must not contain any of these characters: & | < > ^ % \"";
const char kWildcard[] =
    "Your mod directory must not contain * ?: Windows reads them as wildcards, not as part of a folder name.";
const char kNameControl[] = "Your mod name must not contain a tab or any other control character.";
const char kDirectoryControl[] = "Your mod directory must not contain a tab or any other control character.";

// A key as the dialog manager of the modal loop sees it, sent to the
// control that has the focus.
void PressKey(ModalRun& run, WPARAM key) {
    // IsDialogMessageA is what turns Enter into the default button's command and Escape into
    // IDCANCEL; a key message sent straight to the edit would skip that step. GetFocus sees only
    // the calling thread's focus, so this has to run on the dialog's own thread.
    MSG msg{};
    msg.hwnd = GetFocus();
    msg.message = WM_KEYDOWN;
    msg.wParam = key;
    IsDialogMessageA(run.hwnd(), &msg);
}

// Sets only the controls, not the dialog's members. check takes a BST_ value, as the button itself
// does.
void Fill(ModalRun& run, const std::string& name, const std::string& directory, int check) {
    run.SetText(IDC_MOD_NAME, name);
    run.SetText(IDC_MOD_DIRECTORY, directory);
    run.SetCheck(IDC_ALTER_VERSION, check);
}

TEST(CreateModDlg, OpensEmptyWithTheBoxTickedButItsMemberStillZero) {
    ScriptedInteraction person;
    CCreateModDlg dlg;
    person.ExpectModal(IDD_CREATE_MOD, [&dlg](ModalRun& run) {
        EXPECT_EQ("", run.Text(IDC_MOD_NAME));
        EXPECT_EQ("", run.Text(IDC_MOD_DIRECTORY));
        EXPECT_EQ(BST_CHECKED, run.Check(IDC_ALTER_VERSION));
        // The tick exists only in the control so far. The member follows at OK, where a ticked box
        // gives 1.
        EXPECT_EQ(0, dlg.m_bAlterVersion);
        EXPECT_EQ(run.Item(IDC_MOD_NAME), GetFocus());
        run.Click(IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
}

// OK hands on the texts trimmed and the state of the box.
TEST(CreateModDlg, OkHandsOnTrimmedTextsAndTheBoxState) {
    struct Case {
        const char* name;
        const char* directory;
        int check;
        const char* handedName;
        const char* handedDirectory;
    } cases[] = {
        {"  My Mod  ", "  mymod  ", BST_CHECKED, "My Mod", "c:\\mymod"},
        {"My Mod", "C:/Quake3/MyMod", BST_UNCHECKED, "My Mod", "c:\\quake3\\mymod"},
        {"\tx\r\n", "\v\fc:\\quake3\\x\t", BST_CHECKED, "x", "c:\\quake3\\x"},
        // A part ends as Windows ends it, without its dots.
        {"n", "c:\\quake3\\mymod.\\", BST_UNCHECKED, "n", "c:\\quake3\\mymod"},
        // Only the mod's own folder is one word: the game's default folder
        // above it has blanks and brackets.
        {"My Mod", "C:\\Program Files\\Quake III Arena\\mymod", BST_CHECKED, "My Mod",
         "c:\\program files\\quake iii arena\\mymod"},
        {"My Mod", "C:\\Program Files (x86)\\Quake III Arena\\mymod\\", BST_CHECKED, "My Mod",
         "c:\\program files (x86)\\quake iii arena\\mymod"},
    };
    // A new script and a new dialog for each row, so that no message or member value carries over
    // from the row before.
    for (const Case& c : cases) {
        ScriptedInteraction person;
        CCreateModDlg dlg;
        person.ExpectModal(IDD_CREATE_MOD, [&c](ModalRun& run) {
            Fill(run, c.name, c.directory, c.check);
            run.Click(IDC_CREATE_OK);
        });
        EXPECT_EQ(IDOK, dlg.DoModal()) << c.directory;
        EXPECT_EQ(c.handedName, dlg.m_strName);
        // The directory is trimmed, its slashes turned, its letters lower-cased and a missing
        // drive added: "  mymod  " gives c:\mymod, and C:/Quake3/MyMod gives c:\quake3\mymod. The
        // name above is only trimmed and keeps its capitals.
        EXPECT_EQ(c.handedDirectory, dlg.m_strDirectory);
        EXPECT_EQ(c.check == BST_CHECKED ? 1 : 0, dlg.m_bAlterVersion);
        EXPECT_TRUE(person.messages.empty());
    }
}

// Each refusal leaves the dialog open with what was typed.
TEST(CreateModDlg, RefusesMissingTextsBlanksAndCharactersTheCommandInterpreterActsOn) {
    // Some rows fix the order of the checks. A directory of " \t " counts as missing, not as
    // holding a tab, because trimming comes first. With a tab in both texts, the name's message is
    // the one shown. The one-word rule looks at the last part of the path, so C:\Program
    // Files\Quake III Arena is refused for "Quake III Arena".
    struct Case {
        const char* name;
        const char* directory;
        const char* message;
    } cases[] = {
        {"", "", kBothNeeded},
        {"My Mod", "", kBothNeeded},
        {"", "mymod", kBothNeeded},
        {"   ", "mymod", kBothNeeded},  // blanks alone are no name
        {"My Mod", " \t ", kBothNeeded},
        {"My Mod", "my mod", kOneWord},
        {"My Mod", " c:\\quake3\\my mod ", kOneWord},
        {"My Mod", "C:\\Program Files\\Quake III Arena\\my mod", kOneWord},
        {"My Mod", "C:\\Program Files\\Quake III Arena", kOneWord},
        // The console would read the folder's name as another one.
        {"My Mod", "C:\\Users\\Jos\xE9\\mymod",
         "Your mod directory C:\\Users\\Jos\xE9\\mymod holds the character \xE9, which Windows and the "
         "command "
         "prompt spell differently: the build batches would name another folder. Choose a folder whose "
         "name does not hold it."},
        {"My Mod", "my&mod", kSpecial},
        {"My Mod", "my|mod", kSpecial},
        {"My Mod", "my<mod", kSpecial},
        {"My Mod", "my>mod", kSpecial},
        {"My Mod", "my^mod", kSpecial},
        {"My Mod", "%mymod%", kSpecial},
        {"My Mod", "\"mymod\"", kSpecial},
        // The test whether the folder is there would match them as wildcards.
        {"My Mod", "c:\\quake3\\my*", kWildcard},
        {"My Mod", "c:\\quake?\\mymod", kWildcard},
        // A pasted tab, or any other control character, inside either text.
        {"My\tMod", "mymod", kNameControl},
        {"My\x01Mod", "mymod", kNameControl},
        {"My Mod", "my\tmod", kDirectoryControl},
        {"My Mod", "c:\\mods\x7f\\mymod", kDirectoryControl},
        {"My\tMod", "my\tmod", kNameControl},
    };
    for (const Case& c : cases) {
        ScriptedInteraction person;
        CCreateModDlg dlg;
        person.ExpectModal(IDD_CREATE_MOD, [&](ModalRun& run) {
            Fill(run, c.name, c.directory, BST_CHECKED);
            // Queued before the click, because the message box comes up while the click is being
            // handled.
            person.ExpectMessage(c.message);
            run.Click(IDC_CREATE_OK);
            EXPECT_FALSE(run.Ended()) << c.directory;
            // Compared with the raw input, outer blanks included: a refusal must not write the
            // trimmed or lower-cased text back into the edit.
            EXPECT_EQ(c.directory, run.Text(IDC_MOD_DIRECTORY));
            // The refusal left the dialog open, so the callback has to end it; this is where the
            // IDCANCEL below comes from.
            run.Escape();
        });
        EXPECT_EQ(IDCANCEL, dlg.DoModal()) << c.directory;
        // An ASSERT, since the next line indexes the first message and must not run on an empty
        // list.
        ASSERT_EQ(1u, person.messages.size());
        EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), person.messages[0].type);
    }
}

// Nothing the project store could not read back, and no directory that
// names no folder of its own, leaves the dialog; what was typed stays.
TEST(CreateModDlg, RefusesWhatCannotBeStoredOrNamesNoFolder) {
    const std::string name255(255, 'n'), dir252(252, 'd');
    struct Case {
        // A std::string and not a pointer, because rows such as name255 + "n" are temporaries that
        // a pointer would outlive.
        std::string name;
        std::string directory;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {name255, "mymod", nullptr},
        {name255 + "n", "mymod",
         "Your mod name must be at most 255 characters long: Tarnwick could not read a "
         "longer one back."},
        {"My Mod", dir252, nullptr},  // c:\ in front makes 255
        {"My Mod", dir252 + "d",
         "Your mod directory must be at most 255 characters long: Tarnwick could not read a longer one "
         "back."},
        {"My Mod", "c:relmod",
         "Your mod directory must be a whole path with its drive, such as c:\\quake3\\mymod: c:relmod is not "
         "one."},
        {"My Mod", "\\\\server\\mods\\mymod",
         "Your mod directory must be on a drive of this computer, not a network path: "
         "\\\\server\\mods\\mymod"},
        {"My Mod", "c:\\", "Your mod directory must be a folder of its own, not the root of a drive: c:\\"},
    };
    for (const Case& c : cases) {
        ScriptedInteraction person;
        CCreateModDlg dlg;
        person.ExpectModal(IDD_CREATE_MOD, [&](ModalRun& run) {
            Fill(run, c.name, c.directory, BST_CHECKED);
            if (c.message) person.ExpectMessage(c.message);
            run.Click(IDC_CREATE_OK);
            // An accepted row has already ended the dialog at the click, so there is nothing left
            // to read or to escape from.
            if (!c.message) return;
            EXPECT_FALSE(run.Ended()) << c.directory;
            EXPECT_EQ(c.directory, run.Text(IDC_MOD_DIRECTORY));
            EXPECT_EQ(c.name, run.Text(IDC_MOD_NAME));
            run.Escape();
        });
        EXPECT_EQ(c.message ? IDCANCEL : IDOK, dlg.DoModal()) << c.directory;
    }
}

// An IDOK from anywhere runs the same checks as the dialog's own OK button.
TEST(CreateModDlg, AnIdOkIsCheckedAsTheOkButtonIs) {
    ScriptedInteraction person;
    CCreateModDlg dlg;
    person.ExpectModal(IDD_CREATE_MOD, [&person](ModalRun& run) {
        Fill(run, "My Mod", "my mod", BST_CHECKED);
        person.ExpectMessage(kOneWord);
        // The dialog's button has the id IDC_CREATE_OK, so this command reaches the dialog without
        // it. SendMessageA returns only when the command has been handled, which lets the next
        // line check the outcome at once.
        SendMessageA(run.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_FALSE(run.Ended());
        run.SetText(IDC_MOD_DIRECTORY, "C:/Mods/MyMod");
        // The same command after the correction now ends the dialog, so the refusal left it
        // usable.
        SendMessageA(run.hwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ("c:\\mods\\mymod", dlg.m_strDirectory);
}

TEST(CreateModDlg, BrowsingFillsTheDirectoryAndKeepsTheRest) {
    ScriptedInteraction person;
    CCreateModDlg dlg;
    dlg.m_strStartFolder = "C:\\Quake3";
    person.ExpectModal(IDD_CREATE_MOD, [&person](ModalRun& run) {
        Fill(run, "My Mod", "typed", BST_UNCHECKED);
        // An empty answer plays a cancelled folder browser, which must leave the typed directory
        // alone.
        person.ExpectFolder("");  // cancelled
        run.Click(IDC_BROWSE_DIRECTORY);
        EXPECT_EQ("typed", run.Text(IDC_MOD_DIRECTORY));

        person.ExpectFolder("C:\\Program Files\\Quake III Arena");
        run.Click(IDC_BROWSE_DIRECTORY);
        // The chosen folder appears with its capitals; lower-casing waits for OK, as the final
        // c:\quake3\mymod shows.
        EXPECT_EQ("C:\\Program Files\\Quake III Arena", run.Text(IDC_MOD_DIRECTORY));
        EXPECT_EQ("My Mod", run.Text(IDC_MOD_NAME));
        EXPECT_EQ(BST_UNCHECKED, run.Check(IDC_ALTER_VERSION));

        // A browsed folder gets no exemption from the checks: its last part, "Quake III Arena",
        // has blanks.
        person.ExpectMessage(kOneWord);
        run.Click(IDC_CREATE_OK);
        EXPECT_FALSE(run.Ended());

        person.ExpectFolder("C:\\Quake3\\mymod");
        run.Click(IDC_BROWSE_DIRECTORY);
        run.Click(IDC_CREATE_OK);
    });
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ("c:\\quake3\\mymod", dlg.m_strDirectory);
    EXPECT_EQ(0, dlg.m_bAlterVersion);
    // The cancelled browse counts too: one cancelled and two answered make three.
    EXPECT_EQ(3u, person.folderTitles.size());
    for (const std::string& title : person.folderTitles)
        EXPECT_EQ("Select directory to copy source to", title);
    // The browser starts at the game folder each time.
    EXPECT_EQ(std::vector<std::string>(3, "C:\\Quake3"), person.folderStarts);
}

// The OK button is the default button: Enter in an edit runs it, and Escape
// cancels.
TEST(CreateModDlg, EnterRunsOkAndEscapeCancels) {
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        ScriptedInteraction person;
        CCreateModDlg dlg;
        person.ExpectModal(IDD_CREATE_MOD, [key](ModalRun& run) {
            Fill(run, "My Mod", "mymod", BST_CHECKED);
            // PressKey sends to whatever has the focus, so the edit must have it for this to test
            // Enter while typing.
            SetFocus(run.Item(IDC_MOD_DIRECTORY));
            PressKey(run, key);
            EXPECT_TRUE(run.Ended());
        });
        EXPECT_EQ(key == VK_RETURN ? IDOK : IDCANCEL, dlg.DoModal());
        // Only Enter hands on the directory, so the member is not checked after Escape.
        if (key == VK_RETURN) {
            EXPECT_EQ("c:\\mymod", dlg.m_strDirectory);
        }
    }
}

}  // namespace

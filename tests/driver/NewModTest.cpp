// New Mod through the real window: project 1 of a prepared game directory
// copied into a new mod, and the two ways the command is refused.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "driver/WindowDriver.h"
#include "res/resource.h"
#include "support/TempDir.h"

namespace {

using driver::TarnwickProcess;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::WriteBytes;

const char kGame[] = "C:\\Quake3";
const char kSource[] = "C:\\Quake3\\source";
// The mod directory as the tests expect it recorded: typed as C:/Quake3/MyMod or with a backslash
// at the end, it becomes this one lower-case form. It also serves as a path for reading files
// back, since Windows ignores case in file names.
const char kMod[] = "c:\\quake3\\mymod";
const char kRoot[] = "Software\\Pellory";

// The published headers open with a licence longer than one 1024-byte block.
std::string Licence() {
    std::string text = "/*\n";
    while (text.size() < 1100) text += "This file is part of the game source; see the licence for terms.\n";
    return text + "*/\n";
}

// The define after the version is there to show that the stamp leaves its neighbours alone.
const std::string kGLocal = Licence() + "#define\tGAMEVERSION\t\"baseq3\"\n#define\tBODY_QUEUE_SIZE\t\t8\n";
const std::string kBgPublic =
    Licence() + "#define\tGAME_VERSION\t\t\"baseq3-1\"\n#define\tCS_GAME_VERSION\t\t20\n";

// C:\Quake3 holding the source as project 1: the templates, the two headers
// and a file or two in each subproject.
class NewMod : public ::testing::Test {
protected:
    void SetUp() override {
        // CreateDirectoryA fails on a directory that exists, so whatever an earlier run left must
        // go first. It also makes one level at a time, which is why the empty entry, C:\Quake3
        // itself, leads the list.
        RemoveTree(kGame);
        for (const char* sub : {"", "\\source", "\\source\\game", "\\source\\cgame", "\\source\\ui"})
            ASSERT_TRUE(CreateDirectoryA((std::string(kGame) + sub).c_str(), nullptr)) << sub;
        // For ui this gives ui.dat, the start of the later ui.bat, and buildui.dat, the module
        // list of the later ui.q3asm.
        for (const char* sub : {"ui", "cgame", "game"}) {
            files.emplace_back(std::string(sub) + ".dat",
                               "@md vm\r\n@cd vm\r\ncall ..\\compile ../" + std::string(sub) + "_main.c\r\n");
            files.emplace_back(std::string("build") + sub + ".dat", std::string(sub) + "_main\r\n");
        }
        files.emplace_back("compile.bat", "@echo off\r\n");
        files.emplace_back("game\\g_main.c", "#include \"g_local.h\"\n");
        files.emplace_back("cgame\\cg_main.c", "#include \"cg_local.h\"\n");
        files.emplace_back("cgame\\cg_local.h", "#include \"../game/bg_public.h\"\n");
        files.emplace_back("ui\\ui_main.c", "#include \"ui_local.h\"\n");
        // What is in `files` must reach the mod byte for byte. The two headers are written
        // separately and kept out of the vector, because the stamp changes them in the copy.
        for (const auto& f : files) WriteBytes(std::string(kSource) + "\\" + f.first, f.second);
        WriteBytes(std::string(kSource) + "\\game\\g_local.h", kGLocal);
        WriteBytes(std::string(kSource) + "\\game\\bg_public.h", kBgPublic);
        // The game folder as installed holds the game.
        WriteBytes(std::string(kGame) + "\\quake3.exe", "MZ");

        // The registry is filled before the program starts, as the list is expected to show
        // project 1 as soon as the window is up.
        driver::SeedRegistry(kGame, kSource);
        // A failed assertion here skips the test body, but googletest still calls TearDown, which
        // therefore asks whether the program runs at all.
        ASSERT_TRUE(app.Start()) << app.why();
        list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
        ASSERT_EQ(1, driver::ListCount(list));
    }

    void TearDown() override {
        if (app.Running()) {
            // Posted, not sent, so that the test does not block in the program's handler. The
            // program gets ten seconds to end before its registry entries and directory are taken
            // away.
            PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
            app.WaitForExit(10000);
        }
        driver::ForgetRegistry();
        RemoveTree(kGame);
    }

    // New Mod through its dialog, which must come with its stamp box ticked.
    void CreateThrough(const std::string& directory, const std::string& name) {
        // Starts as false, so the expectation below holds only if the dialog really reported a
        // ticked box. A failed assertion in this helper leaves the helper alone, not the test that
        // called it.
        bool ticked = false;
        ASSERT_TRUE(app.NewModThroughDialog(name, directory, true, &ticked));
        EXPECT_TRUE(ticked);
    }

    // Waits until the command has run to its end: a message sent to the
    // main window is handled only once its handler has returned.
    void WaitForCommandEnd() {
        DWORD_PTR result = 0;
        // Zero means that the time ran out or the send failed. A modal box has a message loop of
        // its own that would answer WM_NULL too, so callers first wait until the box or dialog is
        // gone.
        EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result));
    }

    // Yes to the question whether c:\\quake3\\mymod is to be made; then the
    // command runs to its end without a report.
    void ConfirmCreation() {
        const driver::MessageBoxSeen question = app.WaitForMessageBox();
        ASSERT_NE(nullptr, question.hwnd);
        // The question names the directory in its recorded form, not as it was typed.
        EXPECT_EQ(std::string("Directory ") + kMod + " does not exist. Create?", question.text);
        ASSERT_NE(nullptr, GetDlgItem(question.hwnd, IDYES));
        ASSERT_NE(nullptr, GetDlgItem(question.hwnd, IDNO));
        driver::Click(question.hwnd, IDYES);
        ASSERT_TRUE(driver::WaitUntilGone(question.hwnd));
        WaitForCommandEnd();
        // Half a second is allowed for a box that must not come; if one does, its text goes into
        // the failure.
        const driver::MessageBoxSeen report = app.WaitForMessageBox(500);
        EXPECT_EQ(nullptr, report.hwnd) << report.text;
    }

    TarnwickProcess app;
    HWND list = nullptr;
    std::vector<std::pair<std::string, std::string>> files;
};

TEST_F(NewMod, MakesACompleteModFromProjectOne) {
    // Row 0 is project 1, the source that the mod is copied from.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    CreateThrough("C:/Quake3/MyMod", "My Mod");

    ConfirmCreation();

    const std::string mod = kMod;
    for (const char* sub : {"\\game", "\\cgame", "\\ui"})
        EXPECT_TRUE(GetFileAttributesA((mod + sub).c_str()) & FILE_ATTRIBUTE_DIRECTORY) << sub;
    for (const auto& f : files) EXPECT_EQ(f.second, ReadBytes(mod + "\\" + f.first)) << f.first;

    // The file is an output line followed by the text of buildui.dat. The game directory keeps the
    // case it has in the registry, while the mod's folder is in lower case.
    EXPECT_EQ("-o \"C:\\Quake3\\mymod\\vm\\ui.qvm\"\r\nui_main\r\n", ReadBytes(mod + "\\ui\\ui.q3asm"));
    EXPECT_EQ("-o \"C:\\Quake3\\mymod\\vm\\cgame.qvm\"\r\ncgame_main\r\n",
              ReadBytes(mod + "\\cgame\\cgame.q3asm"));
    EXPECT_EQ("-o \"C:\\Quake3\\mymod\\vm\\game.qvm\"\r\ngame_main\r\n",
              ReadBytes(mod + "\\game\\game.q3asm"));
    for (const char* sub : {"ui", "cgame", "game"}) {
        const std::string name = sub;
        // The template comes first, and as it already ends its last line, the added line break
        // leaves an empty line before q3asm. The file ends after "cd .." without a line break.
        EXPECT_EQ("@md vm\r\n@cd vm\r\ncall ..\\compile ../" + name + "_main.c\r\n\r\nq3asm -f ../" + name +
                      "\r\n:quit\r\ncd ..",
                  ReadBytes(mod + "\\" + name + "\\" + name + ".bat"));
    }

    ASSERT_EQ(2, driver::ListCount(list));
    EXPECT_EQ("My Mod", driver::ListText(list, 1));
    // The row's item data is the project number, not the row index: row 1 carries 2, which is also
    // the number in the registry key below.
    EXPECT_EQ(2, SendMessageW(list, LB_GETITEMDATA, 1, 0));
    const std::string key = std::string(kRoot) + "\\Project 2";
    EXPECT_EQ(mod, driver::ReadRegistryText(HKEY_LOCAL_MACHINE, key, "SourceDir"));
    EXPECT_EQ("1", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, key, "ParentProj"));
    EXPECT_EQ("My Mod", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, key, "ProjName"));

    EXPECT_NE(std::string::npos, ReadBytes("C:\\Quake3\\mymod.bat").find("set \"map=\"\r\n"));
    // Searched as one string, so the two settings must stand next to each other and in this order.
    EXPECT_NE(std::string::npos,
              ReadBytes("C:\\Quake3\\mymod.bat").find("set \"program=quake3.exe\"\r\nset \"mod=mymod\"\r\n"));

    // Compared whole, licence included. The tab before the value has become a space in this
    // header, while bg_public.h below keeps its tabs and its "-1" and changes just the name before
    // it.
    EXPECT_EQ(Licence() + "#define\tGAMEVERSION \"mymod\"\n#define\tBODY_QUEUE_SIZE\t\t8\n",
              ReadBytes(mod + "\\game\\g_local.h"));
    EXPECT_EQ(Licence() + "#define\tGAME_VERSION\t\t\"mymod-1\"\n#define\tCS_GAME_VERSION\t\t20\n",
              ReadBytes(mod + "\\game\\bg_public.h"));
    // The backups hold both headers as they were copied, before the stamp.
    EXPECT_EQ(kGLocal, ReadBytes(mod + "\\game\\g_local.bak"));
    EXPECT_EQ(kBgPublic, ReadBytes(mod + "\\game\\bg_public.bak"));

    // The source is as it was.
    EXPECT_EQ(kGLocal, ReadBytes(std::string(kSource) + "\\game\\g_local.h"));
    // The backup belongs beside the stamped copy, so none may appear in the source.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesA((std::string(kSource) + "\\game\\g_local.bak").c_str()));
}

// Refusals: one message, then nothing made, recorded or listed.
TEST_F(NewMod, RefusesWithoutASelectionOrIntoTheSourceItself) {
    // The five directories are different spellings of C:\Quake3\source. The last one passes
    // through mymod, which does not exist, and must still be recognised.
    struct Case {
        const char* what;
        int line;               // selected line, -1 for none
        const char* directory;  // typed into Create New Mod; nullptr: it never opens
        const char* message;
    } cases[] = {
        {"no line selected", -1, nullptr, "Select project to create new mod from"},
        {"the source in capitals", 0, "C:\\QUAKE3\\SOURCE",
         "You can't create a mod copy into the same folder as it's source!"},
        {"the source with slashes", 0, "c:/Quake3/Source",
         "You can't create a mod copy into the same folder as it's source!"},
        {"the source without its drive", 0, "Quake3/SOURCE",
         "You can't create a mod copy into the same folder as it's source!"},
        {"the source with a trailing backslash", 0, "C:\\Quake3\\source\\",
         "You can't create a mod copy into the same folder as it's source!"},
        {"the source through ..", 0, "C:\\Quake3\\mymod\\..\\source",
         "You can't create a mod copy into the same folder as it's source!"},
    };
    // Taken once, before the first case: as no refusal may change anything, the same snapshots
    // must still match after each one.
    const std::string registryBefore = driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot);
    const std::string sourceBefore =
        driver::DumpDirectory(kSource) + driver::DumpDirectory(std::string(kSource) + "\\game");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A line of -1 clears the selection, which is how LB_SETCURSEL defines it.
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(c.line), 0);
        if (c.directory) {
            CreateThrough(c.directory, "Again");
        } else {
            // The button is clicked directly, since CreateThrough works through a dialog that must
            // not open here.
            driver::Click(app.main(), IDC_NEW_MOD);
        }
        const driver::MessageBoxSeen box = app.WaitForMessageBox();
        ASSERT_NE(nullptr, box.hwnd);
        EXPECT_EQ(c.message, box.text);
        EXPECT_EQ("Tarnwick", box.caption);
        // The box has to be closed before the wait for the command, which cannot end while its
        // message is still up.
        driver::Click(box.hwnd, IDOK);
        ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
        WaitForCommandEnd();

        EXPECT_EQ(nullptr, app.WaitForMessageBox(300).hwnd);  // neither the dialog nor another box
        EXPECT_EQ(1, driver::ListCount(list));
        EXPECT_EQ(registryBefore, driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot));
        EXPECT_EQ(sourceBefore,
                  driver::DumpDirectory(kSource) + driver::DumpDirectory(std::string(kSource) + "\\game"));
    }
    EXPECT_TRUE(app.Running());
}

// Typed with a trailing backslash, the directory makes the same mod: the
// record, the launcher and the stamp all name "mymod", never "".
TEST_F(NewMod, ATrailingBackslashMakesTheSameModEndToEnd) {
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    CreateThrough("C:\\Quake3\\MyMod\\", "My Mod");
    ConfirmCreation();

    EXPECT_EQ(kMod,
              driver::ReadRegistryText(HKEY_LOCAL_MACHINE, std::string(kRoot) + "\\Project 2", "SourceDir"));
    EXPECT_NE(std::string::npos, ReadBytes("C:\\Quake3\\mymod.bat").find("set \"map=\"\r\n"));
    EXPECT_NE(std::string::npos,
              ReadBytes("C:\\Quake3\\mymod.bat").find("set \"program=quake3.exe\"\r\nset \"mod=mymod\"\r\n"));
    // The launcher takes its name from the mod's folder. Were the text after the last backslash
    // used as it stands, the name would be empty and the launcher would be this file.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Quake3\\.bat"));
    EXPECT_EQ(Licence() + "#define\tGAMEVERSION \"mymod\"\n#define\tBODY_QUEUE_SIZE\t\t8\n",
              ReadBytes(std::string(kMod) + "\\game\\g_local.h"));
}

// A name the project store could not read back is refused in the dialog,
// which stays open with what was typed; nothing is created or recorded.
TEST_F(NewMod, ANameTooLongToReadBackIsRefusedAndNothingIsCreated) {
    const std::string registryBefore = driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot);
    // 300 characters, 45 over the limit of 255 that the message states.
    const std::string name(300, 'n');
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    // The dialog is worked step by step here, because it must still be open after OK for its
    // fields to be looked at.
    driver::Click(app.main(), IDC_NEW_MOD);
    HWND dialog = app.WaitForWindow("Create New Mod");
    ASSERT_NE(nullptr, dialog);
    SetWindowTextA(GetDlgItem(dialog, IDC_MOD_NAME), name.c_str());
    SetWindowTextA(GetDlgItem(dialog, IDC_MOD_DIRECTORY), "C:\\Quake3\\LongName");
    driver::Click(dialog, IDC_CREATE_OK);
    const driver::MessageBoxSeen box = app.WaitForMessageBox(15000, "Tarnwick");
    ASSERT_NE(nullptr, box.hwnd);
    EXPECT_EQ("Your mod name must be at most 255 characters long: Tarnwick could not read a longer one back.",
              box.text);
    driver::Click(box.hwnd, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
    EXPECT_TRUE(IsWindowVisible(dialog));
    // All 300 characters are still there: the field neither cuts the name nor clears it.
    EXPECT_EQ(name, driver::Text(GetDlgItem(dialog, IDC_MOD_NAME)));
    // Cancel ends the command, so the checks below see its final state and not a moment in the
    // middle of it.
    driver::Click(dialog, IDCANCEL);
    ASSERT_TRUE(driver::WaitUntilGone(dialog));
    WaitForCommandEnd();

    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("C:\\Quake3\\LongName"));
    EXPECT_EQ(registryBefore, driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot));
    EXPECT_EQ(1, driver::ListCount(list));
}

// The base game's folder and the game folder itself are refused in the
// dialog, which stays open; nothing is created, changed or recorded.
TEST_F(NewMod, TheBaseGamesFoldersAreRefusedInTheDialog) {
    // The folder exists and holds a file, so that anything written over or added there shows in
    // the directory dumps.
    ASSERT_TRUE(CreateDirectoryA("C:\\Quake3\\baseq3", nullptr));
    WriteBytes("C:\\Quake3\\baseq3\\pak0.pk3", "PK\x05\x06");
    // What is typed, and the whole message expected. The message shows the recorded form, so
    // C:/Quake3/ appears as c:\quake3, and BaseQ3 is refused whatever its case.
    const std::pair<const char*, std::string> cases[] = {
        {"C:\\Quake3\\BaseQ3",
         "Your mod directory c:\\quake3\\baseq3 is named baseq3, as a folder of the base game is: the game "
         "would take the mod for the base game, and its build and release would write over the base game's "
         "own files. Choose a folder with another name."},
        {"C:/Quake3/",
         "Your mod directory c:\\quake3 is the game folder itself, which holds the base game and every mod: "
         "a mod lies in a folder of its own. Choose another folder."},
    };
    const std::string registryBefore = driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot);
    const std::string filesBefore =
        driver::DumpDirectory(kGame) + driver::DumpDirectory("C:\\Quake3\\baseq3");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        driver::Click(app.main(), IDC_NEW_MOD);
        HWND dialog = app.WaitForWindow("Create New Mod");
        ASSERT_NE(nullptr, dialog);
        SetWindowTextA(GetDlgItem(dialog, IDC_MOD_NAME), "Base");
        SetWindowTextA(GetDlgItem(dialog, IDC_MOD_DIRECTORY), c.first);
        driver::Click(dialog, IDC_CREATE_OK);
        const driver::MessageBoxSeen box = app.WaitForMessageBox(15000, "Tarnwick");
        ASSERT_NE(nullptr, box.hwnd);
        EXPECT_EQ(c.second, box.text);
        driver::Click(box.hwnd, IDOK);
        ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
        EXPECT_TRUE(IsWindowVisible(dialog));
        // The field keeps the typed spelling, even though the message showed the converted one.
        EXPECT_EQ(c.first, driver::Text(GetDlgItem(dialog, IDC_MOD_DIRECTORY)));
        // Each round closes its dialog, so that the next one can open New Mod afresh from the main
        // window.
        driver::Click(dialog, IDCANCEL);
        ASSERT_TRUE(driver::WaitUntilGone(dialog));
        WaitForCommandEnd();
        EXPECT_EQ(nullptr, app.WaitForMessageBox(300).hwnd);
        EXPECT_EQ(registryBefore, driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot));
        EXPECT_EQ(filesBefore, driver::DumpDirectory(kGame) + driver::DumpDirectory("C:\\Quake3\\baseq3"));
        EXPECT_EQ(1, driver::ListCount(list));
    }
}

// The replace prompt opens with the focus on Yes, and Enter answers what
// the focus shows.
TEST_F(NewMod, EnterOnTheReplacePromptAnswersYes) {
    // The directory is made beforehand, so the question whether to create it does not come, and
    // compile.bat is the one file in the way: a single prompt is expected.
    ASSERT_TRUE(CreateDirectoryA(kMod, nullptr));
    WriteBytes(std::string(kMod) + "\\compile.bat", "an older build driver\r\n");
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    CreateThrough(kMod, "My Mod");
    HWND prompt = app.WaitForWindow("Replace File");
    ASSERT_NE(nullptr, prompt);
    EXPECT_EQ("File c:\\quake3\\mymod\\compile.bat already exists. Replace?",
              driver::Text(GetDlgItem(prompt, IDC_REPLACE_PROMPT)));
    HWND yes = GetDlgItem(prompt, IDC_REPLACE_YES);
    // Asserted before the key is posted, because Enter proves nothing about the prompt's opening
    // state if the focus was elsewhere.
    ASSERT_EQ(yes, app.Focus());
    driver::PostKey(yes, VK_RETURN);
    ASSERT_TRUE(driver::WaitUntilGone(prompt));
    WaitForCommandEnd();
    EXPECT_EQ(nullptr, app.WaitForMessageBox(500).hwnd);
    // The template's text has taken the place of the older one, so Enter was understood as Yes and
    // not merely as closing the prompt.
    EXPECT_EQ("@echo off\r\n", ReadBytes(std::string(kMod) + "\\compile.bat"));
    EXPECT_EQ("My Mod",
              driver::ReadRegistryText(HKEY_LOCAL_MACHINE, std::string(kRoot) + "\\Project 2", "ProjName"));
}

// DM_SETDEFID (WM_USER + 1), which any program may send to a dialog, is the
// dialog manager's business: the start-up sequence does not run again.
TEST_F(NewMod, TheDialogManagersSetDefIdFromOutsideChangesNothing) {
    const std::string registryBefore = driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot);
    // The reply carries the button's identifier in its low word and a flag in its high word, hence
    // LOWORD below. Setting the identifier that is already the default leaves the dialog as it
    // was, so any change seen afterwards would come from the program's own handling.
    const LRESULT defId = SendMessageA(app.main(), DM_GETDEFID, 0, 0);
    SendMessageA(app.main(), DM_SETDEFID, LOWORD(defId), 0);
    WaitForCommandEnd();
    EXPECT_EQ(nullptr, app.WaitForMessageBox(500).hwnd);
    // A start-up sequence run a second time could show as a box, as more rows or as a changed
    // registry, so all three are checked.
    EXPECT_EQ(1, driver::ListCount(list));
    EXPECT_EQ(registryBefore, driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot));
}

}  // namespace

// File > Add Mod: an existing mod folder goes back into the list, with its
// generated build files made for this machine's game folder.
#include <gtest/gtest.h>

#include <windows.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/Strings.h"
#include "play/Launcher.h"
#include "mod/AddModDlg.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/Registry.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

namespace {

using tarnwick_test::DumpDirectory;
using tarnwick_test::DumpKey;
using tarnwick_test::ModalRun;
using tarnwick_test::ReadBytes;
using tarnwick_test::ScriptedInteraction;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

const char* const kSubs[] = {"ui", "cgame", "game"};

// A game folder holding the installed source as project 1, and a mod folder
// that is not listed, as a backup or another machine left it: its
// templates, and the lists and batches generated for a game folder on
// drive D:.
class AddMod : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        game = tmp / "Quake3";
        source = game + "\\source";
        mod = fw::MakeLower(tmp / "mods\\mymod");
        CreateDirectoryA(game.c_str(), nullptr);
        // The game folder as installed holds the game.
        WriteBytes(game + "\\quake3.exe", "MZ");
        CreateDirectoryA((tmp / "mods").c_str(), nullptr);
        MakeProject(source);
        MakeProject(mod);
        for (const char* sub : kSubs) {
            const std::string s = sub;
            WriteBytes(mod + "\\" + s + "\\" + s + ".q3asm",
                       "-o \"d:\\games\\quake3\\mymod\\vm\\" + s + ".qvm\"\r\n" + s + "_main\r\n");
            WriteBytes(mod + "\\" + s + "\\" + s + ".bat", Batch(s));
        }
        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = source;
        WriteProject(1, source, "Quake III Original Source", 0);
        dlg.LoadProjects();
    }

    // A project folder: the templates and the three subproject folders.
    static void MakeProject(const std::string& directory) {
        CreateDirectoryA(directory.c_str(), nullptr);
        for (const char* sub : kSubs) {
            const std::string s = sub;
            CreateDirectoryA((directory + "\\" + s).c_str(), nullptr);
            WriteBytes(directory + "\\" + s + ".dat",
                       "@md vm\r\n@cd vm\r\ncall ..\\compile ../" + s + "_main.c\r\n");
            WriteBytes(directory + "\\build" + s + ".dat", s + "_main\r\n");
        }
        WriteBytes(directory + "\\compile.bat", "@echo off\r\n");
    }

    // A subproject batch as the templates of MakeProject generate it.
    static std::string Batch(const std::string& s) {
        return "@md vm\r\n@cd vm\r\ncall ..\\compile ../" + s + "_main.c\r\n\r\nq3asm -f ../" + s +
               "\r\n:quit\r\ncd ..";
    }

    // The person fills in Add Mod and presses OK.
    void Fill(const std::string& name, const std::string& directory) {
        person.ExpectModal(IDD_ADD_MOD, [=](ModalRun& run) {
            run.SetText(IDC_MOD_NAME, name);
            run.SetText(IDC_MOD_DIRECTORY, directory);
            run.Click(IDOK);
        });
    }

    TempDir tmp;
    std::string game, source, mod;
};

TEST_F(AddMod, ListsTheFolderWithNoParentAndBuildFilesForThisGame) {
    std::string typed = mod;
    for (char& c : typed) c = c == '\\' ? '/' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
    Fill("  My Mod  ", typed + "/");
    dlg.OnAddModMenu();

    EXPECT_TRUE(person.messages.empty());
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"Quake III Original Source", 1}, {"My Mod", 2}}),
              Lines());
    EXPECT_EQ(mod, ReadValue("Project 2", "SourceDir"));
    EXPECT_EQ("0", ReadValue("Project 2", "ParentProj"));
    EXPECT_EQ("My Mod", ReadValue("Project 2", "ProjName"));
    for (const char* sub : kSubs) {
        const std::string s = sub;
        EXPECT_EQ("-o \"" + game + "\\mymod\\vm\\" + s + ".qvm\"\r\n" + s + "_main\r\n",
                  ReadBytes(mod + "\\" + s + "\\" + s + ".q3asm"));
        EXPECT_EQ(ReadBytes(mod + "\\" + s + ".dat") + "\r\nq3asm -f ../" + s + "\r\n:quit\r\ncd ..",
                  ReadBytes(mod + "\\" + s + "\\" + s + ".bat"));
    }
    EXPECT_EQ(launcher::Text("mymod", "quake3.exe"), ReadBytes(game + "\\mymod.bat"));
}

// A generated batch or list that a person edited is kept beside it before
// it is written anew, under the next free name, and the message names each;
// a list that differs only in its output line, which names the game folder
// of the machine that wrote it, is no edit.
TEST_F(AddMod, KeepsHandEditedBuildFilesBesideThemAndSaysSo) {
    const std::string edits[] = {mod + "\\game\\game.bat", mod + "\\cgame\\cgame.q3asm",
                                 mod + "\\ui\\ui.q3asm"};
    const std::string editedBatch = Batch("game") + "\r\ncopy vm\\*.asm c:\\keep\r\n";
    const std::string editedList =
        "-o \"d:\\games\\quake3\\mymod\\vm\\cgame.qvm\"\r\ncgame_main\r\ncg_mine\r\n";
    // The ui list names its output on this machine already, without the
    // extension, and lists an object of its own.
    const std::string editedUi = "-o \"" + game + "\\mymod\\vm\\ui\"\r\nui_main\r\nui_mine\r\n";
    WriteBytes(edits[0], editedBatch);
    WriteBytes(edits[1], editedList);
    WriteBytes(edits[2], editedUi);
    WriteBytes(edits[1] + ".bak", "an older copy");
    WriteBytes(edits[1] + ".bak1", "another");
    Fill("My Mod", mod);
    person.ExpectMessage(
        "The mod was added. These generated files had been changed by hand; what they held is kept beside "
        "them:\n" +
        edits[2] + " as ui.q3asm.bak\n" + edits[1] + " as cgame.q3asm.bak2\n" + edits[0] +
        " as game.bat.bak");
    dlg.OnAddModMenu();
    EXPECT_EQ(0u, person.Pending());

    EXPECT_EQ(editedBatch, ReadBytes(edits[0] + ".bak"));
    EXPECT_EQ(editedList, ReadBytes(edits[1] + ".bak2"));
    EXPECT_EQ("an older copy", ReadBytes(edits[1] + ".bak"));
    EXPECT_EQ(editedUi, ReadBytes(edits[2] + ".bak"));
    for (const char* sub : kSubs) {
        const std::string s = sub;
        EXPECT_EQ("-o \"" + game + "\\mymod\\vm\\" + s + ".qvm\"\r\n" + s + "_main\r\n",
                  ReadBytes(mod + "\\" + s + "\\" + s + ".q3asm"));
        EXPECT_EQ(Batch(s), ReadBytes(mod + "\\" + s + "\\" + s + ".bat"));
    }
    // Nothing else was kept.
    for (const char* name : {"ui\\ui.bat.bak", "cgame\\cgame.bat.bak", "game\\game.q3asm.bak"})
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((mod + "\\" + name).c_str())) << name;
}

// The game in its default kind of folder, with blanks, and the mod in the
// game's own folder, where the engine looks for it: only the mod's own
// folder name is one word. The lists name the output whole and quoted.
TEST_F(AddMod, AModInAGameFolderWithBlanksIsListedAndBuildsThere) {
    const std::string blankGame = tmp / "Program Files\\Quake III Arena";
    const std::string inGame = fw::MakeLower(blankGame + "\\mymod");
    CreateDirectoryA((tmp / "Program Files").c_str(), nullptr);
    CreateDirectoryA(blankGame.c_str(), nullptr);
    WriteBytes(blankGame + "\\quake3.exe", "MZ");
    MakeProject(inGame);
    dlg.m_strGameDir = blankGame;
    Fill("My Mod", blankGame + "\\MyMod");
    dlg.OnAddModMenu();
    EXPECT_TRUE(person.messages.empty());
    EXPECT_EQ(inGame, ReadValue("Project 2", "SourceDir"));
    for (const char* sub : kSubs) {
        const std::string s = sub;
        EXPECT_EQ("-o \"" + blankGame + "\\mymod\\vm\\" + s + ".qvm\"\r\n" + s + "_main\r\n",
                  ReadBytes(inGame + "\\" + s + "\\" + s + ".q3asm"));
        EXPECT_EQ(Batch(s), ReadBytes(inGame + "\\" + s + "\\" + s + ".bat"));
    }
    EXPECT_EQ(launcher::Text("mymod", "quake3.exe"), ReadBytes(blankGame + "\\mymod.bat"));
    EXPECT_NE(std::string::npos, ReadBytes(inGame + "\\.vscode\\tasks.json").find("${workspaceFolder}"));
}

// A launcher of that name may serve another project with the same last
// folder name: it stays as it is.
TEST_F(AddMod, KeepsALauncherThatIsThere) {
    WriteBytes(game + "\\mymod.bat", "quake3 +set fs_game mymod\r\n");
    Fill("My Mod", mod);
    dlg.OnAddModMenu();
    EXPECT_TRUE(person.messages.empty());
    EXPECT_EQ("quake3 +set fs_game mymod\r\n", ReadBytes(game + "\\mymod.bat"));
    EXPECT_EQ("My Mod", ReadValue("Project 2", "ProjName"));
}

// Each refusal names what is wrong, keeps the dialog open with what was
// typed, and writes no key, no line and no file.
TEST_F(AddMod, RefusesWhatCannotBeListedAndWritesNothing) {
    // A listed mod whose name is too long for 8.3, so that it has a short one.
    const std::string listed = tmp / "mods\\ListedProject";
    MakeProject(listed);
    WriteProject(2, listed, "Listed", 1);
    dlg.AddListItem("Listed", 2);
    char shortName[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameA(listed.c_str(), shortName, MAX_PATH));
    ASSERT_FALSE(fw::EqualNoCase(listed, shortName)) << shortName;
    const std::string lowListed = fw::MakeLower(listed);
    std::string upperListed = listed;
    for (char& c : upperListed)
        c = c == '\\' ? '/' : static_cast<char>(toupper(static_cast<unsigned char>(c)));
    // A folder with only part of a project in it.
    const std::string bare = fw::MakeLower(tmp / "mods\\bare");
    CreateDirectoryA(bare.c_str(), nullptr);
    CreateDirectoryA((bare + "\\game").c_str(), nullptr);
    WriteBytes(bare + "\\compile.bat", "@echo off\r\n");
    WriteBytes(bare + "\\game.dat", "@cd vm\r\n");

    // No game module at all: a folder of maps and headers with a
    // compile.bat; and sources without the build files, which is no
    // project either but says what it lacks.
    const std::string noModule = fw::MakeLower(tmp / "mods\\nomodule");
    CreateDirectoryA(noModule.c_str(), nullptr);
    CreateDirectoryA((noModule + "\\game").c_str(), nullptr);
    CreateDirectoryA((noModule + "\\game\\sub.c").c_str(), nullptr);
    WriteBytes(noModule + "\\game\\g_local.h", "");
    WriteBytes(noModule + "\\compile.bat", "@echo off\r\n");
    WriteBytes(noModule + "\\ui.dat", "@cd vm\r\n");
    const std::string sourcesOnly = fw::MakeLower(tmp / "mods\\sourcesonly");
    CreateDirectoryA(sourcesOnly.c_str(), nullptr);
    CreateDirectoryA((sourcesOnly + "\\game").c_str(), nullptr);
    WriteBytes(sourcesOnly + "\\game\\g_main.c", "");

    const std::string gone = fw::MakeLower(tmp / "mods\\gone");
    const std::string isListed = " is already listed, as ";
    const struct Case {
        std::string name;
        std::string directory;
        std::string message;
    } cases[] = {
        {"Gone", gone,
         "Your mod directory " + gone +
             " does not exist. Add Mod lists a mod folder that is already there; New Mod makes a new one."},
        {"File", mod + "\\compile.bat",
         "Your mod directory " + mod + "\\compile.bat is a file, not a folder."},
        {"Again", upperListed, "Your mod directory " + lowListed + isListed + "Listed in " + listed + "."},
        {"Again", shortName,
         "Your mod directory " + fw::MakeLower(shortName) + isListed + "Listed in " + listed + "."},
        {"Again", listed + ".\\", "Your mod directory " + lowListed + isListed + "Listed in " + listed + "."},
        {"Source", source + "\\..\\source",
         "Your mod directory " + fw::MakeLower(source) + isListed + "Quake III Original Source in " + source +
             "."},
        {"Bare", bare,
         "Your mod directory " + bare +
             " does not hold the build files of a project. Missing: ui.dat, cgame.dat, buildui.dat, "
             "buildcgame.dat, buildgame.dat, ui\\, cgame\\."},
        {"None", noModule,
         "Your mod directory " + noModule +
             " holds no game module: it has no game folder with C files and no game.dat or buildgame.dat. "
             "Add Mod lists a mod folder that New Mod made, here or elsewhere."},
        {"Sources", sourcesOnly,
         "Your mod directory " + sourcesOnly +
             " does not hold the build files of a project. Missing: ui.dat, cgame.dat, game.dat, "
             "buildui.dat, buildcgame.dat, buildgame.dat, compile.bat, ui\\, cgame\\."},
        {std::string(256, 'n'), mod,
         "Your mod name must be at most 255 characters long: Tarnwick could not read a longer one back."},
        {"Long", "c:\\" + std::string(253, 'd'),
         "Your mod directory must be at most 255 characters long: Tarnwick could not read a longer one "
         "back."},
        {"My\tMod", mod, "Your mod name must not contain a tab or any other control character."},
        {"My Mod", mod + "\x01", "Your mod directory must not contain a tab or any other control character."},
        {"My Mod", "my mod", "Your mod directory must be one word, no whitespace"},
        {"", mod, "You must provide both a name and directory for your mod!"},
    };
    const std::string registry = DumpKey(HKEY_LOCAL_MACHINE, TestKeyPath());
    const std::string files = DumpDirectory(tmp.path(), true);
    const auto lines = Lines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.directory);
        person.ExpectModal(IDD_ADD_MOD, [&](ModalRun& run) {
            run.SetText(IDC_MOD_NAME, c.name);
            run.SetText(IDC_MOD_DIRECTORY, c.directory);
            person.ExpectMessage(c.message);
            run.Click(IDOK);
            EXPECT_FALSE(run.Ended());
            EXPECT_EQ(c.name, run.Text(IDC_MOD_NAME));
            EXPECT_EQ(c.directory, run.Text(IDC_MOD_DIRECTORY));
            run.Escape();
        });
        dlg.OnAddModMenu();
        EXPECT_EQ(0u, person.Pending());
        EXPECT_EQ(registry, DumpKey(HKEY_LOCAL_MACHINE, TestKeyPath()));
        EXPECT_EQ(files, DumpDirectory(tmp.path(), true));
        EXPECT_EQ(lines, Lines());
    }
    ASSERT_EQ(std::size(cases), person.messages.size());
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), person.messages[0].type);
}

// Another Tarnwick lists the folder while the dialog is open: OK finds it
// listed, says by whom, and the folder and the store stay as they were.
TEST_F(AddMod, AFolderListedMeanwhileByAnotherProgramIsRefusedAtOk) {
    const std::string files = DumpDirectory(tmp.path(), true);
    person.ExpectModal(IDD_ADD_MOD, [&](ModalRun& run) {
        run.SetText(IDC_MOD_NAME, "My Mod");
        run.SetText(IDC_MOD_DIRECTORY, mod);
        WriteProject(2, mod, "Theirs", 0);  // as the other program records it
        person.ExpectMessage("Your mod directory " + mod + " is already listed, as Theirs in " + mod + ".");
        run.Click(IDOK);
        EXPECT_FALSE(run.Ended());
        run.Click(IDCANCEL);
    });
    dlg.OnAddModMenu();
    EXPECT_FALSE(KeyExists("Project 3"));
    EXPECT_EQ(files, DumpDirectory(tmp.path(), true));
}

// The project is recorded before the folder's build files are written: when
// the record fails, the folder is as it was.
TEST_F(AddMod, ARecordThatFailsLeavesTheFolderAsItWas) {
    WriteProject(2147483647, tmp / "mods\\last", "Last", 0);
    const std::string files = DumpDirectory(tmp.path(), true);
    Fill("My Mod", mod);
    person.ExpectMessage(
        "Error adding Project to registry. There is no project number left above Project 2147483647.");
    dlg.OnAddModMenu();
    EXPECT_EQ(files, DumpDirectory(tmp.path(), true));
    EXPECT_EQ((std::vector<std::pair<std::string, int>>{{"Quake III Original Source", 1}}), Lines());
}

// Cancel, after a Browse that started at the game folder, records nothing.
TEST_F(AddMod, CancelAfterBrowsingRecordsNothing) {
    const std::string registry = DumpKey(HKEY_LOCAL_MACHINE, TestKeyPath());
    const std::string files = DumpDirectory(tmp.path(), true);
    person.ExpectModal(IDD_ADD_MOD, [&](ModalRun& run) {
        run.SetText(IDC_MOD_NAME, "My Mod");
        person.ExpectFolder(mod);
        run.Click(IDC_BROWSE_DIRECTORY);
        EXPECT_EQ(mod, run.Text(IDC_MOD_DIRECTORY));
        person.ExpectFolder("");  // cancelled: what is there stays
        run.Click(IDC_BROWSE_DIRECTORY);
        EXPECT_EQ(mod, run.Text(IDC_MOD_DIRECTORY));
        EXPECT_EQ("My Mod", run.Text(IDC_MOD_NAME));
        run.Click(IDCANCEL);
    });
    dlg.OnAddModMenu();
    EXPECT_EQ(std::vector<std::string>(2, game), person.folderStarts);
    EXPECT_EQ(registry, DumpKey(HKEY_LOCAL_MACHINE, TestKeyPath()));
    EXPECT_EQ(files, DumpDirectory(tmp.path(), true));
}

// The dialog opens empty with the focus on the name; the tab order goes
// name, folder, Browse, OK, Cancel; Enter is OK and Escape is Cancel.
TEST(AddModDlg, TabOrderEnterAndEscape) {
    for (WPARAM key : {VK_RETURN, VK_ESCAPE}) {
        ScriptedInteraction person;
        CAddModDlg dlg;
        TempDir tmp;
        const std::string folder = fw::MakeLower(tmp.path());
        tarnwick_test::WriteBytes(tmp / "game.dat", "");  // a mod's, whose game module it builds
        person.ExpectModal(IDD_ADD_MOD, [&](ModalRun& run) {
            EXPECT_EQ("", run.Text(IDC_MOD_NAME));
            EXPECT_EQ("", run.Text(IDC_MOD_DIRECTORY));
            EXPECT_EQ(run.Item(IDC_MOD_NAME), GetFocus());
            HWND at = run.Item(IDC_MOD_NAME);
            for (int id : {IDC_MOD_DIRECTORY, IDC_BROWSE_DIRECTORY, IDOK, IDCANCEL, IDC_MOD_NAME}) {
                at = GetNextDlgTabItem(run.hwnd(), at, FALSE);
                EXPECT_EQ(run.Item(id), at) << id;
            }
            run.SetText(IDC_MOD_NAME, "Mine");
            run.SetText(IDC_MOD_DIRECTORY, folder);
            SetFocus(run.Item(IDC_MOD_DIRECTORY));
            MSG msg{};
            msg.hwnd = GetFocus();
            msg.message = WM_KEYDOWN;
            msg.wParam = key;
            IsDialogMessageA(run.hwnd(), &msg);
            EXPECT_TRUE(run.Ended());
        });
        EXPECT_EQ(key == VK_RETURN ? IDOK : IDCANCEL, dlg.DoModal());
        if (key == VK_RETURN) {
            EXPECT_EQ("Mine", dlg.m_strName);
            EXPECT_EQ(folder, dlg.m_strDirectory);
        }
    }
}

}  // namespace

// Compile QVM, Play Mod, Add File and Remove Mod, worked on the main dialog
// in-process with the scripted person.
#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/TempDir.h"

namespace {

using tarnwick_test::ModalRun;
using tarnwick_test::ReadBytes;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;
using LineList = std::vector<std::pair<std::string, int>>;

// Expected when the typed path does not lie strictly below the selected project's directory, which
// includes an empty path and the project directory itself.
const char kOutside[] = "File to add must be in same directory as project file is being added to!";
// Begins with the line break that ends the call line and ends with one of its own, so a block can
// be appended straight after a template whose last line is ended. The goto lands on the :quit
// label near the end of the generated batch, which skips the q3asm step after a failed compile.
const char kCompileBlockEnd[] = "\r\n@if errorlevel 1 goto quit\r\n";

// A mod on disk with its three subproject directories and templates, listed
// as project 2 beside project 1.
class Commands : public tarnwick_test::MainDialogTest {
protected:
    // The base fixture is set up first because the steps below use dlg and the project store. The
    // records must be written before LoadProjects, which builds the list from them;
    // SelectProject(2) in the tests relies on that line. The source directory of project 1 is only
    // recorded here, while the mod gets real folders and files.
    void SetUp() override {
        MainDialogTest::SetUp();
        game = root / "Quake3";
        CreateDirectoryA(game.c_str(), nullptr);
        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = game + "\\source";
        // Mixed case on purpose: the tests expect the generated files and some messages to hold
        // the lower-case form, so a mix-up of the two spellings shows.
        mod = game + "\\MyMod";
        MakeProject(mod);
        WriteProject(1, game + "\\source", "Quake III Original Source", 0);
        WriteProject(2, mod, "My Mod", 1);
        dlg.LoadProjects();
    }
    // Doubles as the reset between table cases: CreateDirectoryA fails harmlessly on a folder that
    // is there, and the templates and object lists are written over with their one starting line.
    // It leaves generated files alone, so a reset also needs RemoveGenerated.
    static void MakeProject(const std::string& dir) {
        CreateDirectoryA(dir.c_str(), nullptr);
        for (const char* sub : {"ui", "cgame", "game"}) {
            CreateDirectoryA((dir + "\\" + sub).c_str(), nullptr);
            WriteBytes(dir + "\\" + sub + ".dat", std::string("@rem ") + sub + "\r\n");
            WriteBytes(dir + "\\build" + sub + ".dat", std::string(sub) + "_main\r\n");
        }
    }
    // Add File with the path typed and the boxes ticked as given; `after`
    // are the messages the command then shows.
    void AddFile(const std::string& typed, int game, int cgame, int ui, std::vector<std::string> after = {}) {
        // The dialog and its messages run inside OnAddFile, so the whole script has to be queued
        // before that call: first the modal, then the messages in the order they appear. In this
        // method the int parameter game hides the fixture's path of the same name.
        SelectProject(2);
        person.ExpectModal(IDD_ADD_FILE, [=](ModalRun& run) {
            run.SetText(IDC_FILE_PATH, typed);
            run.SetCheck(IDC_SUB_GAME, game);
            run.SetCheck(IDC_SUB_CGAME, cgame);
            run.SetCheck(IDC_SUB_UI, ui);
            run.Click(IDC_ADD_FILE_OK);
        });
        for (const std::string& message : after) person.ExpectMessage(message);
        dlg.OnAddFile();
    }
    // The file that Add File is to add, there on disk.
    static void Touch(const std::string& path) {
        // CreateDirectoryA makes one level only, so the parent of the file's folder must exist:
        // game\extra works because MakeProject made game. Cutting at either separator lets paths
        // typed with "/" through as well.
        CreateDirectoryA(path.substr(0, path.find_last_of("\\/")).c_str(), nullptr);
        WriteBytes(path, "int x;\n");
    }
    // The .dat beside the subproject folder is the batch template, to which Add File appends
    // compile steps; the generated batch is this text plus a fixed tail.
    std::string Template(const std::string& sub) const { return ReadBytes(mod + "\\" + sub + ".dat"); }
    // A generated file of the mod, "" when there is none.
    std::string Generated(const std::string& sub, const std::string& extension) const {
        const std::string path = mod + "\\" + sub + "\\" + sub + extension;
        return fw::FileFind::Exists(path) ? ReadBytes(path) : "";
    }
    // Run before a table case because generated files left from the last one no longer match the
    // rewritten template and list. Add File would take them for files changed by hand, keep copies
    // and show a message that the case does not script. Files that are not there are passed over,
    // as the result of DeleteFileA is ignored.
    void RemoveGenerated() const {
        for (const char* sub : {"game", "cgame", "ui"})
            for (const char* extension : {".bat", ".q3asm"})
                DeleteFileA((mod + "\\" + sub + "\\" + sub + extension).c_str());
    }
    // The object list, one name without extension per line; the generated .q3asm is an -o line
    // followed by this text.
    std::string List(const std::string& sub) const { return ReadBytes(mod + "\\build" + sub + ".dat"); }
    // Block("../x.c") gives the line "call ..\compile ../x.c" and then the errorlevel check, each
    // ended by \r\n.
    static std::string Block(const std::string& compile) {
        return "call ..\\compile " + compile + kCompileBlockEnd;
    }

    TempDir root;
    std::string game, mod;
};

TEST_F(Commands, AddFileAppendsACompileStepAndAnObjectToEachChosenSubproject) {
    // The first case types the project directory in capitals, with blanks around the path, yet
    // expects "../newfile.c" and the object newfile: the path is trimmed, matched without regard
    // to case and written in lower case.
    const std::string upper = fw::Replace(mod, "MyMod", "MYMOD");
    struct Case {
        std::string typed;
        int game, cgame, ui;
        std::string gameBlock, cgameBlock, uiBlock;  // "" when nothing is appended
        std::string object;
    } cases[] = {
        {"  " + upper + "\\Game\\Newfile.c ", 1, 0, 0, Block("../newfile.c"), "", "", "newfile"},
        {mod + "\\game\\newfile.c", 1, 1, 1, Block("../newfile.c"), Block("../../game/newfile.c"),
         Block("../../game/newfile.c"), "newfile"},
        {mod + "\\common.c", 0, 1, 0, "", Block("../../common.c"), "", "common"},
        {mod + "\\game\\extra\\util.c", 1, 0, 0, Block("../../game\\extra/util.c"), "", "", "util"},
        {mod + "\\ui\\ui_extra.c", 0, 0, 1, "", "", Block("../ui_extra.c"), "ui_extra"},
        // The base game's menus are another directory to the ui batch.
        {mod + "\\q3_ui\\ui_menu2.c", 0, 0, 1, "", "", Block("../../q3_ui/ui_menu2.c"), "ui_menu2"},
        // A shared folder of the project, as ioquake3's qcommon, is another
        // folder to every batch.
        {mod + "\\qcommon\\q_extra.c", 1, 1, 1, Block("../../qcommon/q_extra.c"),
         Block("../../qcommon/q_extra.c"), Block("../../qcommon/q_extra.c"), "q_extra"},
        // "/" separates as "\\" does, in the whole path.
        {fw::Replace(mod, "\\", "/") + "/game/x.c", 1, 0, 0, Block("../x.c"), "", "", "x"},
        {mod + "\\game/slashed.c", 1, 1, 0, Block("../slashed.c"), Block("../../game/slashed.c"), "",
         "slashed"},
        {mod + "\\game/extra/deep.c", 1, 0, 0, Block("../../game\\extra/deep.c"), "", "", "deep"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The cases share one mod directory and Add File appends, so without this reset a case
        // would find the steps and objects of the one before it.
        MakeProject(mod);
        RemoveGenerated();
        // The file must exist under the trimmed path, or Add File would refuse it as missing
        // before it wrote anything.
        Touch(fw::Trim(c.typed));
        AddFile(c.typed, c.game, c.cgame, c.ui);
        const std::string blocks[] = {c.gameBlock, c.cgameBlock, c.uiBlock};
        const char* subs[] = {"game", "cgame", "ui"};
        for (int i = 0; i < 3; ++i) {
            const std::string sub = subs[i];
            // Taken from the expected block, which the table leaves empty exactly where the box is
            // 0. A box and block that disagree in a new case would make this test fail.
            const bool ticked = !blocks[i].empty();
            EXPECT_EQ("@rem " + sub + "\r\n" + blocks[i], Template(sub));
            EXPECT_EQ(sub + "_main\r\n" + (ticked ? c.object + "\r\n" : ""), List(sub));
            // Only the build files of a ticked subproject are written again.
            EXPECT_EQ(ticked ? Template(sub) + "\r\nq3asm -f ../" + sub + "\r\n:quit\r\ncd .." : "",
                      Generated(sub, ".bat"));
            // The -o line joins the game directory as the dialog holds it, Quake3 in mixed case,
            // with the mod's folder in lower case, mymod. This holds even for the case typed in
            // capitals.
            EXPECT_EQ(ticked ? "-o \"" + game + "\\mymod\\vm\\" + sub + ".qvm\"\r\n" + List(sub) : "",
                      Generated(sub, ".q3asm"));
        }
        // A plain add is silent; a message here would mean a refusal or a backup that the case did
        // not expect.
        EXPECT_TRUE(person.messages.empty());
    }
}

// Closed with no box ticked, Add File says that nothing was added, and
// nothing is written.
TEST_F(Commands, AddFileWithNoSubprojectTickedSaysSoAndWritesNothing) {
    // The file is there and its name is usable, so the missing ticks are the one reason left for
    // the message.
    Touch(mod + "\\game\\unticked.c");
    AddFile(
        mod + "\\game\\unticked.c", 0, 0, 0,
        {"No subproject was ticked, so no file was added. Tick Game, Cgame or UI to add the file to their "
         "builds."});
    // The absent batch matters as much as the unchanged template: regenerating without appending
    // would also count as writing.
    for (const char* sub : {"game", "cgame", "ui"}) {
        EXPECT_EQ(std::string("@rem ") + sub + "\r\n", Template(sub));
        EXPECT_FALSE(fw::FileFind::Exists(mod + "\\" + sub + "\\" + sub + ".bat"));
    }
}

// An object already in a ticked subproject's list would be defined twice:
// the whole add is refused, and nothing is written to any subproject.
TEST_F(Commands, AddFileRefusesAnObjectTheBuildHasAlready) {
    // The first add succeeds and puts the object twice into game's list; it is the state that the
    // refused second add must leave as it was.
    Touch(mod + "\\game\\twice.c");
    AddFile(mod + "\\game\\twice.c", 1, 0, 0);
    // Template, list and batch joined into one string, so a change to any of the three shows in a
    // single comparison.
    const std::string once = Template("game") + List("game") + Generated("game", ".bat");
    const std::string twice =
        "The build of game already has an object twice: a second one would define everything in it twice. "
        "No file was added.";
    // cgame is ticked too and does not hold the object yet. That it stays untouched shows that the
    // conflict in game stops the whole add, not just game's part.
    AddFile(mod + "\\game\\twice.c", 1, 1, 0, {twice});
    EXPECT_EQ(once, Template("game") + List("game") + Generated("game", ".bat"));
    EXPECT_EQ("@rem cgame\r\n", Template("cgame"));
    EXPECT_EQ("", Generated("cgame", ".bat"));

    // The same name from another folder, in another letter case, or behind a
    // folder in the list is the same object.
    WriteBytes(mod + "\\buildcgame.dat", "cgame_main\r\n..\\CG_Syscalls\r\n  shared  \r\n");
    // The list just written holds ..\CG_Syscalls and shared with blanks around it. To match
    // cg_syscalls and shared, the comparison has to drop the folder, the letter case and the
    // blanks of a listed line.
    Touch(mod + "\\cgame\\cg_syscalls.c");
    Touch(mod + "\\game\\shared.c");
    AddFile(
        mod + "\\cgame\\cg_syscalls.c", 0, 1, 0,
        {"The build of cgame already has an object cg_syscalls: a second one would define everything in it "
         "twice. No file was added."});
    // Only cgame has the conflict, although game is handled before it. The lists must therefore be
    // checked for each ticked subproject before the first file is written, or game would already
    // hold shared.
    AddFile(mod + "\\game\\shared.c", 1, 1, 1,
            {"The build of cgame already has an object shared: a second one would define everything in it "
             "twice. No file was added."});
    // The one object beyond game_main is from the first, accepted add.
    EXPECT_EQ("game_main\r\ntwice\r\n", List("game"));
    EXPECT_EQ("ui_main\r\n", List("ui"));
    EXPECT_EQ("@rem cgame\r\n", Template("cgame"));
}

// Add File against build files edited by hand, for each combination of
// boxes: only the ticked subprojects' files change; a generated file that
// differs from what its template and list made is kept first as .bak, or
// the next free .bak<N>, and the message names it; an edited file of an
// unticked subproject stays as it is, with no copy.
TEST_F(Commands, AddFileKeepsHandEditedBuildFilesOfTheSubprojectsItChanges) {
    // The spelling that the generated files are written under and that the backup message uses for
    // their paths.
    const std::string lower = fw::MakeLower(mod);
    // The fourth case, for example, ticks cgame and ui: cgame.bat has a .bak already, so its copy
    // goes to cgame.bat.bak1, while ui.q3asm gets a plain .bak. In the sixth case the older backup
    // belongs to cgame and the edited file to game, which shows that the numbers are counted per
    // file.
    struct Case {
        int game, cgame, ui;
        std::vector<std::string> edited;   // generated files changed by hand
        std::vector<std::string> backups;  // backups there already, of the first edited file
    } cases[] = {
        {1, 0, 0, {"cgame\\cgame.bat"}, {}},
        {0, 1, 0, {"cgame\\cgame.bat"}, {}},
        {1, 1, 1, {"game\\game.q3asm", "cgame\\cgame.bat", "ui\\ui.bat"}, {}},
        {0, 1, 1, {"cgame\\cgame.bat", "ui\\ui.q3asm"}, {"cgame\\cgame.bat.bak"}},
        {0, 1, 0, {"cgame\\cgame.bat"}, {"cgame\\cgame.bat.bak", "cgame\\cgame.bat.bak1"}},
        {1, 0, 1, {"game\\game.bat"}, {"cgame\\cgame.bat.bak"}},
        {1, 0, 1, {}, {}},
        {0, 1, 1, {"game\\game.bat", "game\\game.q3asm"}, {}},
    };
    const char* subs[] = {"game", "cgame", "ui"};
    Touch(mod + "\\game\\added.c");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.game) + std::to_string(c.cgame) + std::to_string(c.ui) + " " +
                     std::to_string(c.edited.size()) + " " + std::to_string(c.backups.size()));
        MakeProject(mod);
        RemoveGenerated();
        // Copies from an earlier case would take the free names and shift the numbers expected
        // below. With at most two older backups in a case, .bak2 is the highest name that can
        // arise.
        for (const char* sub : subs)
            for (const char* name : {".bat", ".q3asm"})
                for (const char* n : {"", "1", "2"})
                    DeleteFileA((mod + "\\" + sub + "\\" + sub + name + ".bak" + n).c_str());
        // As New Mod wrote them, for the canonical (lower-case) directory.
        ASSERT_TRUE(dlg.WriteAssemblerFiles(lower) && dlg.WriteSubprojectBatches(lower));
        // Appending to what was just generated makes the file differ from what its template and
        // list give, which is how Add File can tell a changed file.
        for (const std::string& e : c.edited)
            WriteBytes(mod + "\\" + e, ReadBytes(mod + "\\" + e) + "\r\necho my own line\r\n");
        // The marker text lets the last loop prove that an older backup was not written over.
        for (const std::string& b : c.backups) WriteBytes(mod + "\\" + b, "an older copy");
        // Taken after the hand edits, so it serves two checks: files of unticked subprojects must
        // still equal it, and a backup must hold the edited text rather than the generated one.
        std::map<std::string, std::string> before;
        for (const char* sub : subs)
            for (const std::string& name :
                 {std::string(sub) + ".dat", "build" + std::string(sub) + ".dat",
                  std::string(sub) + "\\" + sub + ".bat", std::string(sub) + "\\" + sub + ".q3asm"})
                before[name] = ReadBytes(mod + "\\" + name);

        const int ticks[] = {c.game, c.cgame, c.ui};
        // Compares the folder with its backslash from the start of the name. "game\" therefore
        // does not match cgame\cgame.bat, although "game" occurs in it.
        const auto ticked = [&](const std::string& file) {
            for (int i = 0; i < 3; ++i)
                if (ticks[i] && file.compare(0, strlen(subs[i]) + 1, std::string(subs[i]) + "\\") == 0)
                    return true;
            return false;
        };
        // The backup each edited file of a ticked subproject gets, in the
        // order Add File writes them: game, cgame, ui; batch, then list.
        std::map<std::string, std::string> backupOf;
        // Follows the write order because the message lists the files in that order, one line
        // each; another order would fail the exact comparison of the text.
        std::string kept;
        for (const char* sub : subs) {
            for (const std::string& e :
                 {std::string(sub) + "\\" + sub + ".bat", std::string(sub) + "\\" + sub + ".q3asm"}) {
                if (!ticked(e) || std::find(c.edited.begin(), c.edited.end(), e) == c.edited.end()) continue;
                // Counting gives the next free name because the table lists older backups without
                // gaps: none gives .bak, one gives .bak1, and .bak with .bak1 gives 2, so .bak2. A
                // case with a gap would need a real search here.
                int taken = 0;
                for (const std::string& b : c.backups) taken += b.compare(0, e.size(), e) == 0;
                backupOf[e] = e + ".bak" + (taken ? std::to_string(taken) : "");
                // The path is written in full, but the backup only by its file name, as it lies in
                // the same folder: "...\cgame\cgame.bat as cgame.bat.bak1".
                kept += "\n" + lower + "\\" + e + " as " + backupOf[e].substr(backupOf[e].find('\\') + 1);
            }
        }
        std::vector<std::string> after;
        // Stays empty when nothing was edited or when the edits are in unticked subprojects; the
        // add is then silent.
        if (!kept.empty())
            after.push_back(
                "The file was added. These generated files had been changed by hand; what they held is kept "
                "beside them:" +
                kept);
        AddFile(mod + "\\game\\added.c", c.game, c.cgame, c.ui, after);

        for (int i = 0; i < 3; ++i) {
            const std::string sub = subs[i];
            SCOPED_TRACE(sub);
            if (!ticks[i]) {
                // find(...) == 0 ties the match to the start of the key. For game it picks
                // game.dat, buildgame.dat and the two files in game\, and leaves out cgame.dat,
                // which has "game" one place further on.
                for (const auto& file : before) {
                    if (file.first.find(sub) == 0 || file.first.find("build" + sub) == 0) {
                        EXPECT_EQ(file.second, ReadBytes(mod + "\\" + file.first)) << file.first;
                    }
                }
                continue;
            }
            EXPECT_EQ("@rem " + sub + "\r\n" + Block(sub == "game" ? "../added.c" : "../../game/added.c"),
                      Template(sub));
            EXPECT_EQ(sub + "_main\r\nadded\r\n", List(sub));
            // The batch is made whole from the template again, so the line added by hand is gone
            // from it and lives on in the backup only.
            EXPECT_EQ(Template(sub) + "\r\nq3asm -f ../" + sub + "\r\n:quit\r\ncd ..",
                      Generated(sub, ".bat"));
            EXPECT_EQ("-o \"" + game + "\\mymod\\vm\\" + sub + ".qvm\"\r\n" + List(sub),
                      Generated(sub, ".q3asm"));
        }
        for (const std::string& e : c.edited) {
            const auto backup = backupOf.find(e);
            // The other branch can look for a plain .bak because no case gives an older backup to
            // an edited file whose subproject is unticked.
            if (backup != backupOf.end()) {
                EXPECT_EQ(before[e], ReadBytes(mod + "\\" + backup->second)) << e;
            } else {
                EXPECT_FALSE(fw::FileFind::Exists(mod + "\\" + e + ".bak")) << e;
            }
        }
        for (const std::string& b : c.backups) EXPECT_EQ("an older copy", ReadBytes(mod + "\\" + b)) << b;
    }
}

// A last line without its line end gets one first: no object already in
// the build is joined to the new one.
TEST_F(Commands, AddFileEndsALastLineWithoutLineBreakBeforeItsOwn) {
    Touch(mod + "\\game\\x.c");
    // Pairs of template and object list with the same ending: no line end, a lone \n, an empty
    // file and a lone \r. The \n is enough as an end, the \r is not, and an empty file has no line
    // to end.
    const std::pair<const char*, const char*> lists[] = {
        {"@rem game", "g_main"}, {"@rem game\n", "g_main\n"}, {"", ""}, {"@rem game\r", "g_main\r"}};
    for (const auto& list : lists) {
        WriteBytes(mod + "\\game.dat", list.first);
        WriteBytes(mod + "\\buildgame.dat", list.second);
        // Both inputs were just replaced, so files generated in the round before would look
        // changed by hand and bring up a message that is not scripted here.
        RemoveGenerated();
        AddFile(mod + "\\game\\x.c", 1, 0, 0);
        // Worked out from the template alone, which is enough because both files of a pair end
        // alike. "g_main" must become "g_main\r\nx\r\n", while "g_main\n" gets just "x\r\n";
        // without the break the list would name one object, g_mainx.
        const bool ended = list.first[0] == '\0' || fw::Right(list.first, 1) == "\n";
        EXPECT_EQ(list.first + std::string(ended ? "" : "\r\n") + Block("../x.c"), Template("game"));
        EXPECT_EQ(list.second + std::string(ended ? "" : "\r\n") + "x\r\n", List("game"));
    }
}

TEST_F(Commands, AddFileRefusesPathsOutsideTheProjectAndWritesNothing) {
    // Guards the prefix comparison: MyModToo begins with MyMod, so the match has to end at a
    // separator to keep this folder out.
    const std::string sibling = game + "\\MyModToo";
    const std::string special =
        "The file name game\\a&b.c contains a character that the build batches cannot use "
        "(& | < > ^ % \"). Rename the file and add it again.";
    // A path that climbs out with ".." is refused even if it leads back into the mod. The names
    // with "&" are not created on disk, yet get the message about the character, so that check
    // comes before the one for existence. The message for a missing file keeps the typed letter
    // case but drops the blanks around the path.
    struct Case {
        std::string typed;
        std::string message;
    } cases[] = {
        {"Z:\\Quake3\\MyMod\\game\\x.c", kOutside},  // another drive
        {"", kOutside},
        {mod, kOutside},                                  // the project directory itself
        {sibling + "\\x.c", kOutside},                    // a sibling that begins with its name
        {mod + "\\game\\..\\..\\elsewhere.c", kOutside},  // climbs out again
        {mod + "\\..\\MyMod\\game\\x.c", kOutside},
        {mod + "\\game\\a&b.c", special},
        {mod + "\\game\\", "Name a file to add, not a directory."},
        {mod + "\\game", "Name a file to add, not a directory."},
        {mod + "\\game\\missing.c",
         "The file " + mod + "\\game\\missing.c does not exist. No file was added."},
        {" " + mod + "\\Game\\Missing.c ",
         "The file " + mod + "\\Game\\Missing.c does not exist. No file was added."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        AddFile(c.typed, 1, 1, 1, {c.message});
        for (const char* sub : {"game", "cgame", "ui"}) {
            EXPECT_EQ(std::string("@rem ") + sub + "\r\n", Template(sub));
            EXPECT_FALSE(fw::FileFind::Exists(mod + "\\" + sub + "\\" + sub + ".bat"));
        }
    }
    // Windows allows no file name with | < > or a quotation mark, so these files could not be
    // created for the test; the refusal has to come from the typed text alone.
    for (const char* special_char : {"|", "<", ">", "^", "%", "\""}) {
        const std::string name = std::string("game\\a") + special_char + "b.c";
        AddFile(mod + "\\" + name, 1, 0, 0,
                {"The file name " + name +
                 " contains a character that the build batches cannot use (& | < > ^ % \"). Rename the file "
                 "and add it again."});
    }
    EXPECT_EQ("@rem game\r\n", Template("game"));
}

// Names that the build cannot use are refused where they are typed, with
// the reason, even though the file is there: nothing is appended.
TEST_F(Commands, AddFileRefusesNamesTheBuildCannotUse) {
    const std::string rename = " Rename the file and add it again.";
    // The second argument is what the message says the name contains: the words "a blank", or the
    // character in quotation marks.
    const auto splits = [&](const std::string& name, const std::string& what) {
        return "The file name " + name + " contains " + what +
               ", which would split it in the compile step or the q3asm list." + rename;
    };
    const auto notC = [&](const std::string& name) {
        return "The file name " + name +
               " is not a .c file: the build compiles only C files, and a header is compiled with the files "
               "that include it. Add a .c file.";
    };
    // The message names the path below the project, not the full one. A blank in a folder, as in
    // my dir\x.c, is refused like one in the file name, since the compile step holds both.
    struct Case {
        std::string below;  // the path below the project directory
        std::string message;
    } cases[] = {
        {"game\\notes",
         "The file name game\\notes has no extension, so the build would make no object of it." + rename},
        {"game\\notes.",
         "The file name game\\notes. has no extension, so the build would make no object of it." + rename},
        {"game\\.c",
         "The file name game\\.c has nothing before its \".\", so the build would make no object of "
         "it." +
             rename},
        {"game\\q_shared.v2.c",
         "The file name game\\q_shared.v2.c has more than one \".\": the compiler would write "
         "q_shared.v2.asm, but "
         "q3asm would look for q_shared.asm." +
             rename},
        {"game\\g_local.h", notC("game\\g_local.h")},
        {"game\\notes.txt", notC("game\\notes.txt")},
        {"game\\a b.c", splits("game\\a b.c", "a blank")},
        {"my dir\\x.c", splits("my dir\\x.c", "a blank")},
        {"game\\a:b.c", splits("game\\a:b.c", "\":\"")},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // These characters are legal in Windows file names, so the files exist and only the check of
    // the name can refuse them.
    for (const char* c : {",", ";", "=", "(", ")", "'", "{", "}"})
        all.push_back({std::string("game\\a") + c + "b.c",
                       splits(std::string("game\\a") + c + "b.c", std::string("\"") + c + "\"")});
    for (const Case& c : all) {
        SCOPED_TRACE(c.below);
        const std::string path = mod + "\\" + c.below;
        // A colon in a file name does not name an ordinary file on Windows, so that one is not
        // created; its message shows that the name is checked before the file is looked for.
        if (c.below.find(':') == std::string::npos) Touch(path);
        AddFile(path, 1, 1, 1, {c.message});
        for (const char* sub : {"game", "cgame", "ui"}) {
            EXPECT_EQ(std::string("@rem ") + sub + "\r\n", Template(sub));
            EXPECT_EQ(std::string(sub) + "_main\r\n", List(sub));
            EXPECT_FALSE(fw::FileFind::Exists(mod + "\\" + sub + "\\" + sub + ".bat"));
        }
    }
}

TEST_F(Commands, AMissingTemplateSkipsOnlyItsSubproject) {
    Touch(mod + "\\game\\x.c");
    DeleteFileA((mod + "\\cgame.dat").c_str());
    // The missing template is named under the lower-case project directory, unlike the refusals of
    // a typed path, which keep its spelling.
    const std::string missing = fw::MakeLower(mod) + "\\cgame.dat was not found.";
    // One message for cgame and no refusal of the whole add: game, ticked beside it, is still
    // written, unlike with an object that is there already.
    AddFile(mod + "\\game\\x.c", 1, 1, 0, {missing});
    EXPECT_EQ("@rem game\r\n" + Block("../x.c"), Template("game"));
    EXPECT_EQ("cgame_main\r\n", List("cgame"));  // untouched: its template could not be read
    EXPECT_EQ("-o \"" + game + "\\mymod\\vm\\game.qvm\"\r\ngame_main\r\nx\r\n", Generated("game", ".q3asm"));
    EXPECT_EQ("", Generated("cgame", ".bat"));
}

// The first two calls script a message and no modal, so the selection has to be checked before the
// dialog opens.
TEST_F(Commands, AddFileNeedsAModSelected) {
    person.ExpectMessage("Select project to add a file to");
    dlg.OnAddFile();
    SelectProject(1);
    person.ExpectMessage("Cannot add files to original Quake Source! Make a new mod and add files to that.");
    dlg.OnAddFile();
    // Cancelling the dialog changes nothing.
    SelectProject(2);
    // "whatever" would be refused as a path outside the project; that no message is scripted shows
    // that Escape leaves without checking the text.
    person.ExpectModal(IDD_ADD_FILE, [](ModalRun& run) {
        run.SetText(IDC_FILE_PATH, "whatever");
        run.Escape();
    });
    dlg.OnAddFile();
    EXPECT_FALSE(fw::FileFind::Exists(mod + "\\game\\game.bat"));
}

// The game source is known by its folder, whatever number the store holds
// it under: recorded as project 4, in another spelling, it takes no file and
// stays listed; a mod recorded as project 1 takes files and can be removed.
TEST_F(Commands, TheSourceIsKnownByItsFolderNotByItsNumber) {
    // Clears the records that SetUp wrote, so the same two folders can be stored under other
    // numbers.
    RegDeleteKeyA(g_hAppKey, "Project 1");
    RegDeleteKeyA(g_hAppKey, "Project 2");
    WriteProject(1, mod, "My Mod", 0);
    // Differs from the dialog's source directory in letter case and by a trailing backslash, so a
    // plain string comparison would miss it.
    WriteProject(4, fw::Replace(game, "Quake3", "QUAKE3") + "\\Source\\", "Quake III Original Source", 0);
    // The list still holds what SetUp loaded; the restart and the second LoadProjects build it
    // from the changed records.
    Restart();
    dlg.LoadProjects();
    ASSERT_EQ((LineList{{"My Mod", 1}, {"Quake III Original Source", 4}}), Lines());

    SelectProject(4);
    person.ExpectMessage("Cannot add files to original Quake Source! Make a new mod and add files to that.");
    dlg.OnAddFile();
    person.ExpectMessage("Cannot remove original Quake III source from project!");
    dlg.OnRemoveMod();
    EXPECT_TRUE(KeyExists("Project 4"));

    Touch(mod + "\\game\\one.c");
    SelectProject(1);
    // Scripted by hand because the AddFile helper selects project 2, and the mod is project 1
    // here.
    person.ExpectModal(IDD_ADD_FILE, [this](ModalRun& run) {
        run.SetText(IDC_FILE_PATH, mod + "\\game\\one.c");
        run.SetCheck(IDC_SUB_GAME, 1);
        run.Click(IDC_ADD_FILE_OK);
    });
    dlg.OnAddFile();
    EXPECT_EQ("@rem game\r\n" + Block("../one.c"), Template("game"));
    SelectProject(1);
    person.ExpectMessage("Project code must be removed manually. Delete directory " + mod);
    dlg.OnRemoveMod();
    EXPECT_FALSE(KeyExists("Project 1"));
    EXPECT_EQ((LineList{{"Quake III Original Source", 4}}), Lines());
}

// Browse keeps what the person entered: the ticks, and the typed path
// when the browser is cancelled; it asks again until the file exists.
TEST_F(Commands, BrowsingKeepsTicksAndTypedPathAndRepeatsUntilTheFileExists) {
    // found.c is the only one of the three paths below that exists, so it is the one at which the
    // browser stops asking.
    WriteBytes(mod + "\\game\\found.c", "int x;");
    char before[MAX_PATH] = {}, after[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, before);
    SelectProject(2);
    person.ExpectModal(IDD_ADD_FILE, [this](ModalRun& run) {
        run.SetText(IDC_FILE_PATH, mod + "\\game\\typed.c");
        run.SetCheck(IDC_SUB_GAME, 1);
        // Queued inside the modal's script, just before the click that opens the browser; an empty
        // answer stands for Cancel.
        person.ExpectOpenFile("");  // cancelled
        run.Click(IDC_BROWSE_FILE);
        EXPECT_EQ(mod + "\\game\\typed.c", run.Text(IDC_FILE_PATH));
        EXPECT_EQ(BST_CHECKED, run.Check(IDC_SUB_GAME));

        // Two answers for a single click: the missing file makes the browser open again, and the
        // second answer ends it.
        person.ExpectOpenFile(mod + "\\game\\missing.c").ExpectOpenFile(mod + "\\game\\found.c");
        run.SetCheck(IDC_SUB_CGAME, 1);
        run.Click(IDC_BROWSE_FILE);
        EXPECT_EQ(mod + "\\game\\found.c", run.Text(IDC_FILE_PATH));
        EXPECT_EQ(BST_CHECKED, run.Check(IDC_SUB_GAME));
        EXPECT_EQ(BST_CHECKED, run.Check(IDC_SUB_CGAME));
        run.Click(IDC_ADD_FILE_OK);
    });
    dlg.OnAddFile();
    // One request from the cancelled browse and two from the one that repeated.
    ASSERT_EQ(3u, person.fileRequests.size());
    EXPECT_EQ("*.c", person.fileRequests[0].fileName);
    EXPECT_EQ("*.c|*.c||", person.fileRequests[0].filter);
    // The dialog starts in the project, and leaves the current directory be.
    EXPECT_EQ(mod, person.fileRequests[0].initialDirectory);
    EXPECT_NE(0u, person.fileRequests[0].flags & OFN_NOCHANGEDIR);
    EXPECT_EQ("@rem game\r\n" + Block("../found.c"), Template("game"));
    EXPECT_EQ("@rem cgame\r\n" + Block("../../game/found.c"), Template("cgame"));
    // The dialog leaves the working folder where it was.
    GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(before, after);
}

TEST_F(Commands, CompileOpensTheProjectsBuildDriverInItsDirectory) {
    person.ExpectMessage("Select project to compile");
    dlg.OnCompileQvm();
    EXPECT_TRUE(person.launches.empty());

    // Both projects compile, the original source included, though it takes no added files. No
    // compile.bat exists on disk here, so the command hands the path to the shell without looking
    // for it first.
    for (int number : {1, 2}) {
        SelectProject(number);
        person.ExpectLaunch();
        dlg.OnCompileQvm();
    }
    ASSERT_EQ(2u, person.launches.size());
    EXPECT_EQ(game + "\\source\\compile.bat", person.launches[0].file);
    EXPECT_EQ(game + "\\source", person.launches[0].directory);
    EXPECT_EQ(mod + "\\compile.bat", person.launches[1].file);
    EXPECT_EQ(mod, person.launches[1].directory);
    EXPECT_EQ("open", person.launches[1].verb);
    EXPECT_EQ("", person.launches[1].parameters);
    EXPECT_EQ(SW_SHOW, person.launches[1].show);
}

// The launcher lies in the game directory, not in the mod, and is named after the last folder of
// the project's path: ...\MyMod gives MyMod.bat. Unlike compiling, playing looks for the file
// first and reports it missing without a launch.
TEST_F(Commands, PlayOpensTheLauncherInTheGameDirectoryWhenItExists) {
    person.ExpectMessage("Please select a project to play!");
    dlg.OnPlayMod();
    SelectProject(2);
    person.ExpectMessage("Batch file not found! " +
                         fw::CouldNot("find", game + "\\MyMod.bat", ERROR_FILE_NOT_FOUND));
    dlg.OnPlayMod();

    WriteBytes(game + "\\MyMod.bat", "quake3 +set fs_game mymod");
    person.ExpectLaunch();
    dlg.OnPlayMod();
    // Counts the whole test so far, so the two refused attempts cannot have launched anything
    // unnoticed.
    ASSERT_EQ(1u, person.launches.size());
    EXPECT_EQ(game + "\\MyMod.bat", person.launches[0].file);
    EXPECT_EQ(game, person.launches[0].directory);
    EXPECT_EQ("open", person.launches[0].verb);

    // A directory ending in a backslash names the launcher "<game>\.bat".
    WriteProject(3, mod + "\\", "Trailing", 1);
    // Puts the line in the list directly, without loading the projects again. What follows the
    // last backslash of this path is empty, which leaves ".bat" as the name.
    dlg.AddListItem("Trailing", 3);
    SelectProject(3);
    person.ExpectMessage("Batch file not found! " +
                         fw::CouldNot("find", game + "\\.bat", ERROR_FILE_NOT_FOUND));
    dlg.OnPlayMod();
    WriteBytes(game + "\\.bat", "x");
    person.ExpectLaunch();
    dlg.OnPlayMod();
    EXPECT_EQ(game + "\\.bat", person.launches.back().file);
}

TEST_F(Commands, ALaunchTheShellRefusesIsReported) {
    SelectProject(2);
    // The error comes from the script, so the test covers how a refused launch is reported and not
    // what Windows does with the path.
    person.ExpectLaunch(ERROR_FILE_NOT_FOUND);  // what the shell answers for a missing file
    person.ExpectMessage("Windows could not start " + mod + "\\compile.bat. The file was not found.");
    dlg.OnCompileQvm();
}

TEST_F(Commands, AnUnreadableRecordStopsEveryCommandThatNeedsItsDirectory) {
    // The line is added by hand with number 4, so it can be selected although its record lacks the
    // name; each command then fails when it reads the record.
    WriteProjectKey("Project 4", "c:\\x", "1", nullptr);  // no name: unreadable
    dlg.AddListItem("Broken", 4);
    SelectProject(4);
    // The commands share this sentence and add what did not happen, so the person knows that
    // nothing was half done.
    const std::string prefix = "The selected project's record could not be read from the registry. ";
    person.ExpectMessage(prefix + "Nothing was compiled.");
    dlg.OnCompileQvm();
    person.ExpectMessage(prefix + "The game was not started.");
    dlg.OnPlayMod();
    person.ExpectMessage(prefix + "No file was added.");
    dlg.OnAddFile();
    person.ExpectMessage(prefix + "Nothing was built.");
    dlg.OnDebugMod();
    EXPECT_TRUE(person.launches.empty());
}

// Removing works on the store and the list, so these projects are only records: their c:\quake3
// folders are never created.
class Remove : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        WriteProject(1, "c:\\quake3\\source", "Quake III Original Source", 0);
        WriteProject(2, "c:\\quake3\\first", "First", 1);
        WriteProject(3, "c:\\quake3\\mymod", "My Mod", 2);
        // Spelled in another letter case than the record of project 1, which must still be known
        // as the source and refused for removal.
        dlg.m_strSourceDir = "C:\\Quake3\\Source";
        dlg.LoadProjects();
    }
};

TEST_F(Remove, TheHighestProjectGoesAndItsNumberIsGivenAgain) {
    SelectProject(3);
    person.ExpectMessage("Project code must be removed manually. Delete directory c:\\quake3\\mymod");
    dlg.OnRemoveMod();
    EXPECT_FALSE(KeyExists("Project 3"));
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}, {"First", 2}}), Lines());
    // Falls from 3 to 2 with the removal, so the project added next gets number 3 again. Were it
    // left at 3, the new record would go to Project 4.
    EXPECT_EQ(2, dlg.m_nHighestProject);
    // No line stays selected, so a second Remove cannot hit a neighbour by accident.
    EXPECT_EQ(LB_ERR, dlg.m_ProjectList.GetCurSel());
    dlg.AddProject("c:\\quake3\\again", "Again", 1);
    EXPECT_EQ("Again", ReadValue("Project 3", "ProjName"));
}

// Project 3 keeps its number when 2 goes, as the number names its registry key. The highest number
// is still 3 after the restart, so the next project becomes 4 and the gap at 2 is not filled.
TEST_F(Remove, AProjectBelowTheHighestLeavesAGapThatRestartsKeep) {
    SelectProject(2);
    person.ExpectMessage("Project code must be removed manually. Delete directory c:\\quake3\\first");
    dlg.OnRemoveMod();
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}, {"My Mod", 3}}), Lines());
    Restart();
    dlg.LoadProjects();
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}, {"My Mod", 3}}), Lines());
    dlg.AddProject("c:\\quake3\\next", "Next", 3);
    EXPECT_EQ("Next", ReadValue("Project 4", "ProjName"));
    EXPECT_FALSE(KeyExists("Project 2"));
}

TEST_F(Remove, ProjectOneAndNoSelectionAreRefused) {
    person.ExpectMessage("Select project to remove from Tarnwick");
    dlg.OnRemoveMod();
    SelectProject(1);
    person.ExpectMessage("Cannot remove original Quake III source from project!");
    dlg.OnRemoveMod();
    // The refusal has to leave the key as well as the three lines.
    EXPECT_TRUE(KeyExists("Project 1"));
    EXPECT_EQ(3u, Lines().size());
}

TEST_F(Remove, AKeyAlreadyGoneIsReportedAndTheLineStays) {
    // Deletes the key behind the dialog's back, so that Remove finds nothing to delete while the
    // line is still listed.
    RegDeleteKeyA(g_hAppKey, "Project 2");
    SelectProject(2);
    person.ExpectMessage("Project was not successfully removed!");
    dlg.OnRemoveMod();
    EXPECT_EQ(3u, Lines().size());
    // Neither the list nor the count may move on a failed removal, or the dialog would no longer
    // agree with what it reported.
    EXPECT_EQ(3, dlg.m_nHighestProject);
}

TEST_F(Remove, FilesOnDiskStay) {
    TempDir game;
    WriteBytes(game / "mymod.bat", "quake3 +set fs_game mymod");
    // Replaces the full record by a bare key. Removal needs only the key, but the closing message
    // normally names the directory, so another text has to say that it is not known.
    RegDeleteKeyA(g_hAppKey, "Project 3");
    WriteProjectKey("Project 3", nullptr, nullptr, nullptr);  // values gone: still removed
    SelectProject(3);
    person.ExpectMessage(
        "The project was removed from the list. Its directory could not be read from its record, so Tarnwick "
        "cannot name it: delete the project's directory manually if you no longer need it.");
    dlg.OnRemoveMod();
    EXPECT_FALSE(KeyExists("Project 3"));
    EXPECT_TRUE(fw::FileFind::Exists(game / "mymod.bat"));
}

}  // namespace

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/ReplaceFileDlg.h"
#include "res/resource.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

namespace {

using tarnwick_test::ModalRun;
using tarnwick_test::ReadBytes;
using tarnwick_test::ScriptedInteraction;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// The prompt on its own: each button's answer, and Escape as No.
TEST(ReplaceFileDlg, ButtonsGiveTheirAnswersAndEscapeCountsAsNo) {
    struct Case {
        int button;  // 0: the Escape key
        int choice;
    } cases[] = {
        {IDC_REPLACE_YES, 0},
        {IDC_REPLACE_YES_TO_ALL, 1},
        {IDC_REPLACE_NO, -1},
        {0, -1},
    };
    for (const Case& c : cases) {
        ScriptedInteraction person;
        CReplaceFileDlg prompt;
        EXPECT_EQ(-1, prompt.m_nChoice);  // defined before the prompt opens
        prompt.m_strPrompt = "File c:\\quake3\\mymod\\game.dat already exists. Replace?";
        person.ExpectModal(IDD_REPLACE_FILE, [&c](ModalRun& run) {
            EXPECT_EQ("File c:\\quake3\\mymod\\game.dat already exists. Replace?",
                      run.Text(IDC_REPLACE_PROMPT));
            EXPECT_EQ(run.Item(IDC_REPLACE_YES), GetFocus());
            if (c.button)
                run.Click(c.button);
            else
                run.Escape();
        });
        prompt.DoModal();
        EXPECT_EQ(c.choice, prompt.m_nChoice) << c.button;
    }
}

// A project shaped like the game source: top-level files, the three
// subproject directories, the base game's menus in q3_ui, and directories
// the copy must leave alone.
class SourceCopy : public ::testing::Test {
protected:
    SourceCopy() : from(tmp / "src"), to(tmp / "dst") {
        for (const std::string& d :
             {from, from + "\\game", from + "\\game\\extra", from + "\\cgame", from + "\\ui", from + "\\docs",
              from + "\\q3_ui", from + "\\q3_ui\\extra", to, to + "\\game", to + "\\cgame", to + "\\ui"})
            CreateDirectoryA(d.c_str(), nullptr);
        for (const char* name : {"compile.bat", "game.dat", "buildgame.dat", "ui.dat", "game\\g_main.c",
                                 "game\\g_local.h", "game\\bg_public.h", "cgame\\cg_main.c", "ui\\ui_main.c",
                                 "ui\\ui_local.h", "q3_ui\\ui_menu.c", "q3_ui\\ui_local.h"})
            files[name] = std::string("source of ") + name + "\r\n";
        for (const auto& f : files) WriteBytes(from + "\\" + f.first, f.second);
        WriteBytes(from + "\\game\\extra\\deep.c", "below game");
        WriteBytes(from + "\\docs\\readme.txt", "below the top");
        WriteBytes(from + "\\q3_ui\\extra\\deep.c", "below q3_ui");
    }

    void ExpectCopied() const {
        for (const auto& f : files) EXPECT_EQ(f.second, ReadBytes(to + "\\" + f.first)) << f.first;
    }

    // Answers each prompt with `button`, noting the file it names.
    std::function<void(ModalRun&)> Answer(int button) {
        return [this, button](ModalRun& run) {
            prompts.push_back(run.Text(IDC_REPLACE_PROMPT));
            run.Click(button);
        };
    }

    std::string Prompt(const std::string& relative) const {
        return "File " + to + "\\" + relative + " already exists. Replace?";
    }

    // A target as New Mod makes it before the copy.
    static void MakeTarget(const std::string& dir) {
        for (const char* sub : {"", "\\game", "\\cgame", "\\ui"})
            CreateDirectoryA((dir + sub).c_str(), nullptr);
    }

    // The game source as published, with menudef.h (when given) in the ui
    // folder beside it; the source of the program's settings.
    void InstallSource(const char* menudef) {
        const std::string install = tmp / "install";
        for (const std::string& d : {install, install + "\\source", install + "\\ui"})
            CreateDirectoryA(d.c_str(), nullptr);
        dlg.m_strSourceDir = install + "\\source";
        if (menudef)
            WriteBytes(install + "\\ui\\menudef.h", menudef);
        else
            DeleteFileA((install + "\\ui\\menudef.h").c_str());
    }

    TempDir tmp;
    std::string from;
    std::string to;
    std::map<std::string, std::string> files;
    std::vector<std::string> prompts;
    CTarnwickDlg dlg;
};

TEST_F(SourceCopy, AnEmptyTargetGetsEveryFileOfTheFiveDirectoriesWithoutPrompt) {
    ScriptedInteraction person;
    ASSERT_TRUE(dlg.CopySourceTree(from, to));
    ExpectCopied();
    EXPECT_TRUE(person.messages.empty());
    for (const char* below : {"\\game\\extra", "\\docs", "\\q3_ui\\extra"})
        EXPECT_FALSE(fw::FileFind::Exists(to + below)) << below;
}

// Yes replaces one file and asks again at the next existing one.
TEST_F(SourceCopy, YesReplacesThatFileAndTheNextExistingFileAsksAgain) {
    WriteBytes(to + "\\game.dat", "older");
    WriteBytes(to + "\\ui.dat", "older");
    ScriptedInteraction person;
    person.ExpectModal(IDD_REPLACE_FILE, Answer(IDC_REPLACE_YES))
        .ExpectModal(IDD_REPLACE_FILE, Answer(IDC_REPLACE_YES));
    ASSERT_TRUE(dlg.CopySourceTree(from, to));
    std::sort(prompts.begin(), prompts.end());
    EXPECT_EQ((std::vector<std::string>{Prompt("game.dat"), Prompt("ui.dat")}), prompts);
    ExpectCopied();
}

// Yes to All lasts to the end of its directory: the top level goes through,
// but the first existing file of game asks again.
TEST_F(SourceCopy, YesToAllLastsToTheEndOfItsDirectoryOnly) {
    WriteBytes(to + "\\game.dat", "older");
    WriteBytes(to + "\\ui.dat", "older");
    WriteBytes(to + "\\compile.bat", "older");
    WriteBytes(to + "\\game\\g_main.c", "older");
    WriteBytes(to + "\\game\\g_local.h", "older");
    ScriptedInteraction person;
    person.ExpectModal(IDD_REPLACE_FILE, Answer(IDC_REPLACE_YES_TO_ALL))
        .ExpectModal(IDD_REPLACE_FILE, Answer(IDC_REPLACE_YES_TO_ALL));
    ASSERT_TRUE(dlg.CopySourceTree(from, to));
    ASSERT_EQ(2u, prompts.size());
    EXPECT_EQ(std::string::npos, prompts[0].find("\\game\\")) << prompts[0];
    EXPECT_NE(std::string::npos, prompts[1].find(to + "\\game\\")) << prompts[1];
    ExpectCopied();
}

// No, and Escape which counts as No: the copy ends, what was copied stays,
// the existing file is kept, and later directories are not copied.
TEST_F(SourceCopy, NoOrEscapeEndsTheCopyAndKeepsTheExistingFile) {
    for (bool escape : {false, true}) {
        TempDir target;
        MakeTarget(target.path());
        WriteBytes(target / "game\\g_main.c", "older");
        ScriptedInteraction person;
        person.ExpectModal(IDD_REPLACE_FILE, [escape](ModalRun& run) {
            if (escape)
                run.Escape();
            else
                run.Click(IDC_REPLACE_NO);
        });
        person.ExpectMessage("Mod creating failed");
        EXPECT_FALSE(dlg.CopySourceTree(from, target.path()));
        EXPECT_EQ("older", ReadBytes(target / "game\\g_main.c"));
        EXPECT_EQ(files["compile.bat"], ReadBytes(target / "compile.bat"));
        EXPECT_FALSE(fw::FileFind::Exists(target / "cgame\\cg_main.c"));
        EXPECT_FALSE(fw::FileFind::Exists(target / "ui\\ui_main.c"));
    }
}

// A target that cannot be replaced, played by a file that the test holds
// open without sharing (Wine running as root writes over read-only files).
TEST_F(SourceCopy, ATargetThatCannotBeReplacedGivesFileCopyingFailed) {
    WriteBytes(to + "\\game\\g_local.h", "held");
    HANDLE held =
        CreateFileA((to + "\\game\\g_local.h").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ScriptedInteraction person;
    person.ExpectModal(IDD_REPLACE_FILE, Answer(IDC_REPLACE_YES));
    person.ExpectMessage("File copying failed. " + fw::CouldNot("copy " + from + "\\game\\g_local.h to",
                                                                to + "\\game\\g_local.h",
                                                                ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(dlg.CopySourceTree(from, to));
    CloseHandle(held);
    EXPECT_EQ((std::vector<std::string>{Prompt("game\\g_local.h")}), prompts);
    EXPECT_EQ("held", ReadBytes(to + "\\game\\g_local.h"));
    EXPECT_FALSE(fw::FileFind::Exists(to + "\\cgame\\cg_main.c"));
}

TEST_F(SourceCopy, AMissingSubprojectDirectoryStopsTheCopyThere) {
    tarnwick_test::RemoveTree(from + "\\ui");
    ScriptedInteraction person;
    person.ExpectMessage("Source directory does not exist. Mod can not be properly created. " +
                         fw::CouldNot("read", from + "\\ui", ERROR_PATH_NOT_FOUND));
    EXPECT_FALSE(dlg.CopySourceTree(from, to));
    for (const char* copied : {"compile.bat", "game\\g_main.c", "cgame\\cg_main.c"})
        EXPECT_TRUE(fw::FileFind::Exists(to + "\\" + copied)) << copied;
    EXPECT_FALSE(fw::FileFind::Exists(to + "\\q3_ui"));
}

// q3_ui goes along only when the project has it: a project without it
// (an older mod, a source without the base game's menus) still makes a mod,
// and an existing file in the mod's q3_ui asks like any other.
TEST_F(SourceCopy, TheBaseGamesMenusGoAlongWhenTheProjectHasThem) {
    {
        TempDir target;
        MakeTarget(target.path());
        tarnwick_test::RemoveTree(from + "\\q3_ui");
        ScriptedInteraction person;
        EXPECT_TRUE(dlg.CopySourceTree(from, target.path()));
        EXPECT_TRUE(person.messages.empty());
        EXPECT_TRUE(fw::FileFind::Exists(target / "ui\\ui_main.c"));
        EXPECT_FALSE(fw::FileFind::Exists(target / "q3_ui"));
    }
    CreateDirectoryA((from + "\\q3_ui").c_str(), nullptr);
    WriteBytes(from + "\\q3_ui\\ui_menu.c", files["q3_ui\\ui_menu.c"]);
    CreateDirectoryA((to + "\\q3_ui").c_str(), nullptr);
    WriteBytes(to + "\\q3_ui\\ui_menu.c", "older");
    ScriptedInteraction person;
    person.ExpectModal(IDD_REPLACE_FILE, Answer(IDC_REPLACE_NO));
    person.ExpectMessage("Mod creating failed");
    EXPECT_FALSE(dlg.CopySourceTree(from, to));
    EXPECT_EQ((std::vector<std::string>{Prompt("q3_ui\\ui_menu.c")}), prompts);
    EXPECT_EQ("older", ReadBytes(to + "\\q3_ui\\ui_menu.c"));
}

// menudef.h, which the bots and Team Arena's menus include from a ui folder
// beside the source folder, goes into the mod's own ui folder: the project's
// own when it keeps one, else the one beside the game source. Neither is no
// fault: nothing is copied and nothing said.
TEST_F(SourceCopy, MenudefComesFromTheProjectOrFromBesideTheSource) {
    struct Case {
        const char* project;
        const char* beside;
        const char* copied;
    } cases[] = {
        {"the project's", "beside the source", "the project's"},
        {nullptr, "beside the source", "beside the source"},
        {nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        if (c.project)
            WriteBytes(from + "\\ui\\menudef.h", c.project);
        else
            DeleteFileA((from + "\\ui\\menudef.h").c_str());
        InstallSource(c.beside);
        TempDir target;
        MakeTarget(target.path());
        ScriptedInteraction person;
        EXPECT_TRUE(dlg.CopySourceTree(from, target.path()));
        if (c.copied)
            EXPECT_EQ(c.copied, ReadBytes(target / "ui\\menudef.h"));
        else
            EXPECT_FALSE(fw::FileFind::Exists(target / "ui\\menudef.h"));
        EXPECT_TRUE(fw::FileFind::Exists(target / "q3_ui\\ui_menu.c"));
    }
}

// An existing menudef.h in the mod asks like any other file: Yes replaces
// it, No ends the copy there.
TEST_F(SourceCopy, AnExistingMenudefAsksLikeAnyOtherFile) {
    InstallSource("beside the source");
    for (int button : {IDC_REPLACE_YES, IDC_REPLACE_NO}) {
        const bool yes = button == IDC_REPLACE_YES;
        TempDir target;
        MakeTarget(target.path());
        WriteBytes(target / "ui\\menudef.h", "older");
        prompts.clear();
        ScriptedInteraction person;
        person.ExpectModal(IDD_REPLACE_FILE, Answer(button));
        if (!yes) person.ExpectMessage("Mod creating failed");
        EXPECT_EQ(yes, dlg.CopySourceTree(from, target.path()));
        EXPECT_EQ(std::vector<std::string>{"File " + target / "ui\\menudef.h" + " already exists. Replace?"},
                  prompts);
        EXPECT_EQ(yes ? "beside the source" : "older", ReadBytes(target / "ui\\menudef.h"));
        EXPECT_EQ(yes, fw::FileFind::Exists(target / "q3_ui"));
    }
}

// Nothing is taken from a path built from an empty source directory, nor
// from above a drive root, even with the working folder at the root of C:;
// a source just below the root has its ui folder at the root.
TEST_F(SourceCopy, NothingComesFromAboveAnEmptyOrRootSourceDirectory) {
    ASSERT_FALSE(fw::FileFind::Exists("C:\\ui"));
    ASSERT_TRUE(CreateDirectoryA("C:\\ui", nullptr));
    WriteBytes("C:\\ui\\menudef.h", "at the root");
    char working[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, working);
    SetCurrentDirectoryA("C:\\");
    struct Case {
        const char* sourceDir;
        bool copied;
    } cases[] = {{"", false}, {"C:", false}, {"C:\\", false}, {"C:\\TwSource", true}};
    for (const Case& c : cases) {
        dlg.m_strSourceDir = c.sourceDir;
        TempDir target;
        MakeTarget(target.path());
        ScriptedInteraction person;
        EXPECT_TRUE(dlg.CopySourceTree(from, target.path()));
        EXPECT_EQ(c.copied, fw::FileFind::Exists(target / "ui\\menudef.h")) << c.sourceDir;
    }
    SetCurrentDirectoryA(working);
    tarnwick_test::RemoveTree("C:\\ui");
}

}  // namespace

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
#include "gamecode/GameCode.h"
#include "gamecode/Includes.h"
#include "mod/ReplaceFileDlg.h"
#include "res/resource.h"
#include "support/GameCodes.h"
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

// Writes `bytes` at `relative` below `root`, making the folders on the way.
void Put(const std::string& root, const std::string& relative, const std::string& bytes) {
    for (size_t slash = relative.find('\\'); slash != std::string::npos;
         slash = relative.find('\\', slash + 1))
        CreateDirectoryA((root + "\\" + relative.substr(0, slash)).c_str(), nullptr);
    WriteBytes(root + "\\" + relative, bytes);
}

// Every file below `dir`, as its path below it in lower case, sorted.
std::vector<std::string> FilesBelow(const std::string& dir, const std::string& prefix = "") {
    std::vector<std::string> files;
    fw::FileFind find;
    for (bool more = find.FindFile(dir + "\\*"); more; more = find.FindNextFile()) {
        if (find.IsDots()) continue;
        const std::string name = prefix + fw::MakeLower(find.GetFileName());
        if (!find.IsDirectory()) {
            files.push_back(name);
            continue;
        }
        for (const std::string& below : FilesBelow(find.GetFilePath(), name + "\\")) files.push_back(below);
    }
    std::sort(files.begin(), files.end());
    return files;
}

// A project shaped like ioquake3's code folder: the modules compile shared
// files from qcommon and include headers from qcommon, renderercommon,
// client and botlib, beside which lies the engine's own code; menudef.h in
// a ui folder beside the code folder, as the published trees keep it. The
// templates and gamecode.dat are those setup writes for it.
class SharedCodeCopy : public ::testing::Test {
protected:
    SharedCodeCopy() : code(tmp / "ioq3\\code"), to(tmp / "mods\\mymod") {
        const std::string compileEnd = "\r\n@if errorlevel 1 goto quit\r\n";
        auto batch = [&](std::vector<std::string> compiled) {
            std::string text = "@echo off\r\nif not exist vm md vm\r\ncd vm\r\n";
            for (const std::string& c : compiled) text += "call ..\\compile " + c + compileEnd;
            return text;
        };
        files = {
            {"compile.bat", "@echo off\r\n"},
            {"game.dat", batch({"../g_main.c", "../ai_main.c", "../bg_misc.c", "../../qcommon/q_math.c",
                                "../../qcommon/q_shared.c"})},
            {"cgame.dat", batch({"../cg_main.c", "../../game/bg_misc.c", "../../qcommon/q_math.c"})},
            {"ui.dat", batch({"../../q3_ui/ui_main.c", "../../game/bg_misc.c", "../../qcommon/q_shared.c"})},
            {"gamecode.dat", "kind=ioq3\r\ngame=-DQ3_VM -DQAGAME\r\nincludes=-I..\\..\\qcommon\r\n"},
            {"game\\g_main.c", "#include \"g_local.h\"\n"},
            {"game\\g_local.h", "#include \"../qcommon/q_shared.h\"\n#include \"bg_public.h\"\n"},
            {"game\\bg_public.h", "#define GAME_VERSION \"baseq3-1\"\n"},
            {"game\\bg_misc.c", "#include \"../qcommon/q_shared.h\"\n#include \"bg_public.h\"\n"},
            {"game\\bg_lib.h", "size_t strlen(const char*);\n"},
            {"game\\ai_main.c",
             "#include \"g_local.h\"\n#include \"../botlib/botlib.h\"\n#include \"../botlib/be_aas.h\"\n"
             "#include \"../../ui/menudef.h\"\n#include \"ai_extra.h\"\n"},
            // Native builds only: not compiled, so nothing it includes counts.
            {"game\\g_syscalls.c", "#include \"g_local.h\"\n#include \"../qcommon/qcommon.h\"\n"},
            {"cgame\\cg_main.c", "#include \"cg_local.h\"\n"},
            {"cgame\\cg_local.h",
             "#include \"../qcommon/q_shared.h\"\n#include \"../renderercommon/tr_types.h\"\n"
             "#include \"../game/bg_public.h\"\n#include \"cg_public.h\"\n#include \"fx/cg_fx.h\"\n"},
            {"cgame\\cg_public.h", ""},
            {"cgame\\fx\\cg_fx.h", ""},
            {"q3_ui\\ui_main.c", "#include \"ui_local.h\"\n"},
            {"q3_ui\\ui_local.h",
             "#include \"../qcommon/q_shared.h\"\n#include \"../renderercommon/tr_types.h\"\n"
             "#include \"../client/keycodes.h\"\n"},
            {"ui\\ui_shared.h", "#include \"../../ui/menudef.h\"\n"},
            {"qcommon\\q_shared.c", "#include \"q_shared.h\"\n"},
            {"qcommon\\q_math.c", "#include \"q_shared.h\"\n"},
            // q_platform.h and surfaceflags.h come in through q_shared.h
            // alone, by their bare names.
            {"qcommon\\q_shared.h",
             "#include \"q_platform.h\"\n#ifdef Q3_VM\n#include \"../game/bg_lib.h\"\n#else\n#include "
             "<stdio.h>\n#endif\n#include \"surfaceflags.h\"\n"},
            {"qcommon\\q_platform.h", "#define ID_INLINE\n"},
            {"qcommon\\surfaceflags.h", "#define CONTENTS_SOLID 1\n"},
            {"renderercommon\\tr_types.h", ""},
            {"client\\keycodes.h", ""},
            {"botlib\\botlib.h", ""},
            {"botlib\\be_aas.h", ""},
        };
        CreateDirectoryA((tmp / "ioq3").c_str(), nullptr);
        CreateDirectoryA(code.c_str(), nullptr);
        for (const auto& f : files) Put(code, f.first, "source of " + f.first + "\n" + f.second);
        // The engine's code beside the shared files, which no module reads.
        for (const char* engine : {"qcommon\\common.c", "qcommon\\qcommon.h", "qcommon\\cm_public.h",
                                   "botlib\\be_aas_main.c", "botlib\\l_memory.h", "client\\client.h",
                                   "renderercommon\\tr_common.h", "sys\\sys_main.c", "game\\extra\\deep.c"})
            Put(code, engine, "#include \"q_shared.h\"\n#include \"qcommon.h\"\n");
        Put(tmp / "ioq3", "ui\\menudef.h", "#define ITEM_TYPE_TEXT 0\n");
        dlg.m_strSourceDir = code;
        MakeTarget(to);
    }

    // A target as New Mod makes it before the copy.
    static void MakeTarget(const std::string& dir) {
        CreateDirectoryA(fw::ParentFolder(dir).c_str(), nullptr);
        for (const char* sub : {"", "\\game", "\\cgame", "\\ui"})
            CreateDirectoryA((dir + sub).c_str(), nullptr);
    }

    // What the mod holds: the project's top, its module folders one level,
    // menudef.h in ui, and of the rest what the modules compile or include.
    static std::vector<std::string> Expected() {
        std::vector<std::string> expected = {"botlib\\be_aas.h",
                                             "botlib\\botlib.h",
                                             "cgame.dat",
                                             "cgame\\cg_local.h",
                                             "cgame\\cg_main.c",
                                             "cgame\\cg_public.h",
                                             "cgame\\fx\\cg_fx.h",
                                             "client\\keycodes.h",
                                             "compile.bat",
                                             "game.dat",
                                             "game\\ai_main.c",
                                             "game\\bg_lib.h",
                                             "game\\bg_misc.c",
                                             "game\\bg_public.h",
                                             "game\\g_local.h",
                                             "game\\g_main.c",
                                             "game\\g_syscalls.c",
                                             "gamecode.dat",
                                             "q3_ui\\ui_local.h",
                                             "q3_ui\\ui_main.c",
                                             "qcommon\\q_math.c",
                                             "qcommon\\q_platform.h",
                                             "qcommon\\q_shared.c",
                                             "qcommon\\q_shared.h",
                                             "qcommon\\surfaceflags.h",
                                             "renderercommon\\tr_types.h",
                                             "ui.dat",
                                             "ui\\menudef.h",
                                             "ui\\ui_shared.h"};
        std::sort(expected.begin(), expected.end());
        return expected;
    }

    std::string Prompt(const std::string& relative) const {
        return "File " + to + "\\" + relative + " already exists. Replace?";
    }

    TempDir tmp;
    std::string code, to;
    std::map<std::string, std::string> files;
    CTarnwickDlg dlg;
};

// The mod holds exactly the closure: the shared files and headers the
// modules read, at their places, and none of the engine's files beside
// them. A mod made from that mod copies the same.
TEST_F(SharedCodeCopy, TheModHoldsWhatTheModulesReadAndNoneOfTheEnginesCode) {
    ScriptedInteraction person;
    ASSERT_TRUE(dlg.CopySourceTree(code, to));
    EXPECT_TRUE(person.messages.empty());
    EXPECT_EQ(Expected(), FilesBelow(to));
    for (const auto& f : files)
        EXPECT_EQ(ReadBytes(code + "\\" + f.first), ReadBytes(to + "\\" + f.first)) << f.first;
    EXPECT_EQ("#define ITEM_TYPE_TEXT 0\n", ReadBytes(to + "\\ui\\menudef.h"));

    const std::string again = tmp / "mods\\again";
    MakeTarget(again);
    ASSERT_TRUE(dlg.CopySourceTree(to, again));
    EXPECT_TRUE(person.messages.empty());
    EXPECT_EQ(Expected(), FilesBelow(again));
    for (const std::string& f : Expected())
        EXPECT_EQ(ReadBytes(to + "\\" + f), ReadBytes(again + "\\" + f)) << f;
}

// What setup is told of the same tree: menudef.h found beside the code
// folder, and the include that nothing gives, named with its file.
TEST_F(SharedCodeCopy, TheFollowerNamesTheIncludeNothingGives) {
    const gamecode::IncludeClosure closure =
        gamecode::FollowIncludes(code, gamecode::TemplateCompiles(code), {"..\\..\\qcommon"});
    ASSERT_EQ(1u, closure.missing.size());
    EXPECT_EQ("ai_extra.h", closure.missing[0].name);
    EXPECT_TRUE(fw::EqualNoCase(code + "\\game\\ai_main.c", closure.missing[0].includer))
        << closure.missing[0].includer;
    EXPECT_TRUE(closure.absentSources.empty());
    EXPECT_EQ(1, std::count_if(closure.files.begin(), closure.files.end(), [&](const std::string& f) {
                  return fw::EqualNoCase(f, tmp / "ioq3\\ui\\menudef.h");
              }));
    for (const std::string& f : closure.files) EXPECT_EQ(std::string::npos, f.find("common.c")) << f;
}

// The shared folders ask like the others, and Yes to All lasts to the end
// of a folder: botlib's second file goes without asking, qcommon's first
// asks again, and No there ends the copy before the folders after it.
TEST_F(SharedCodeCopy, ExistingSharedFilesAskAndYesToAllLastsToTheEndOfTheirFolder) {
    for (const char* existing : {"botlib\\botlib.h", "botlib\\be_aas.h", "qcommon\\q_shared.h"})
        Put(to, existing, "older");
    std::vector<std::string> prompts;
    ScriptedInteraction person;
    for (int button : {IDC_REPLACE_YES_TO_ALL, IDC_REPLACE_NO})
        person.ExpectModal(IDD_REPLACE_FILE, [&prompts, button](ModalRun& run) {
            prompts.push_back(run.Text(IDC_REPLACE_PROMPT));
            run.Click(button);
        });
    person.ExpectMessage("Mod creating failed");
    EXPECT_FALSE(dlg.CopySourceTree(code, to));
    EXPECT_EQ((std::vector<std::string>{Prompt("botlib\\botlib.h"), Prompt("qcommon\\q_shared.h")}), prompts);
    EXPECT_EQ(ReadBytes(code + "\\botlib\\be_aas.h"), ReadBytes(to + "\\botlib\\be_aas.h"));
    EXPECT_EQ(ReadBytes(code + "\\client\\keycodes.h"), ReadBytes(to + "\\client\\keycodes.h"));
    EXPECT_EQ("older", ReadBytes(to + "\\qcommon\\q_shared.h"));
    EXPECT_FALSE(fw::FileFind::Exists(to + "\\renderercommon"));
}

// The four codes authors start from, with the templates and gamecode.dat
// that setup writes from each one's own lists: the mod holds the module
// folders, and of everything else exactly the shared files the modules
// read, never the engine's beside them.
TEST(SourceCopyOfEachCode, TheModHoldsTheSharedFilesAndNoneOfTheEngines) {
    using tarnwick_test::CodeKind;
    for (CodeKind kind :
         {CodeKind::IoQuake3, CodeKind::IoQuake3Makefile, CodeKind::OpenArena, CodeKind::Baseq3a}) {
        SCOPED_TRACE(static_cast<int>(kind));
        TempDir root, mods;
        const std::string code = tarnwick_test::WriteGameCode(kind, root.path());
        gamecode::GameCode gameCode;
        std::string problem;
        ASSERT_TRUE(gamecode::ReadGameCode(code, gameCode, problem)) << problem;
        for (const gamecode::Module& module : gameCode.modules)
            WriteBytes(code + "\\" + module.sub + ".dat", gamecode::BatchTemplate(module));
        WriteBytes(code + "\\gamecode.dat", gamecode::GameCodeRecord(gameCode));
        const std::string to = mods / "mymod";
        for (const char* sub : {"", "\\game", "\\cgame", "\\ui"})
            CreateDirectoryA((to + sub).c_str(), nullptr);
        CTarnwickDlg dlg;
        dlg.m_strSourceDir = code;
        ScriptedInteraction person;
        ASSERT_TRUE(dlg.CopySourceTree(code, to));
        EXPECT_TRUE(person.messages.empty());

        std::vector<std::string> elsewhere;
        for (const std::string& file : FilesBelow(to)) {
            const size_t slash = file.find('\\');
            const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash);
            const bool oneLevel = file.find('\\', slash + 1) == std::string::npos;
            if (slash == std::string::npos ||
                (oneLevel && (folder == "game" || folder == "cgame" || folder == "ui" || folder == "q3_ui")))
                continue;
            elsewhere.push_back(file);
            EXPECT_EQ(ReadBytes(code + "\\" + file), ReadBytes(to + "\\" + file)) << file;
        }
        std::vector<std::string> shared;
        for (const std::string& file : tarnwick_test::SharedFiles(kind))
            shared.push_back(fw::MakeLower(file));
        std::sort(shared.begin(), shared.end());
        EXPECT_EQ(shared, elsewhere);
        for (const std::string& file : tarnwick_test::EngineFiles(kind))
            EXPECT_FALSE(fw::FileFind::Exists(to + "\\" + file)) << file;
        // The bots' menudef.h from beside the code folder, where the kind's
        // bots include it from.
        EXPECT_EQ(fw::FileFind::Exists(root / "ui\\menudef.h"), fw::FileFind::Exists(to + "\\ui\\menudef.h"));
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "res/resource.h"
#include "setup/Setup.h"
#include "setup/SetupDlg.h"
#include "setup/SetupDlg2.h"
#include "mod/ModDirectory.h"
#include "support/Holder.h"
#include "support/MainDialogFixture.h"
#include "support/GameCodes.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/SetupTexts.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::kNoMsvcDir;
using tarnwick_test::kNotice;
using tarnwick_test::kNoVcVars;
using tarnwick_test::kReboot;
using tarnwick_test::kTemplates;
using tarnwick_test::ModalRun;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::ScriptedInteraction;
using tarnwick_test::SystemText;
using tarnwick_test::TempDir;
using tarnwick_test::TemplatesNotInstalled;
using tarnwick_test::WriteBytes;

const char kPrefilled[] = "C:\\Program Files\\Microsoft Visual Studio\\VC98\\bin\\VCVARS32.bat";
const char kAppended[] = "\r\n\r\necho off\r\n\r\nPATH=\"%PATH%\";C:\\Quake3\\bin_nt";

TEST(UninstallString, GivesTheSourceFolderBesideTheUninstallLog) {
    struct Case {
        const char* value;
        const char* source;
    } cases[] = {
        {"\"C:\\Program Files\\Quake III Arena\\uninst.exe\" -y -c\"D:\\Games\\Quake3\\uninst.log\"",
         "D:\\Games\\Quake3\\source"},
        {"\"C:\\Program Files\\Quake III Arena\\uninst.exe\" -y -c\"D:\\Games\\Quake3\\uninst.log",
         "D:\\Games\\Quake3\\source"},
        {"D:\\Games\\Quake3\\uninst.log", "D:\\Games\\Quake3\\source"},
        {"\\Games\\Quake3\\uninst.log", "\\Games\\Quake3\\source"},  // no colon
        {"uninst.log", "\\source"},                                  // no backslash
        {"C:uninst.log", "\\source"},
        {"", "\\source"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.source, SourceDirFromUninstallString(c.value)) << c.value;
}

// C:\Autoexec.bat and its backup in the test prefix's C: drive, gone before
// and after each test; the toolchain's C:\Quake3\bin_nt beside the source.
class Autoexec : public ::testing::Test {
protected:
    void SetUp() override {
        Clean();
        MakeFolder("C:\\Quake3");
        MakeFolder("C:\\Quake3\\bin_nt");
    }
    void TearDown() override {
        Clean();
        for (auto it = made.rbegin(); it != made.rend(); ++it) RemoveDirectoryA(it->c_str());
    }
    static void Clean() {
        DeleteFileA("C:\\Autoexec.bat");
        DeleteFileA("C:\\Autoexec.cps");
    }
    // A folder the test removes again, when it made it.
    void MakeFolder(const std::string& path) {
        if (CreateDirectoryA(path.c_str(), nullptr)) made.push_back(path);
    }
    // The second setup page, closed by `close`, with the source directory
    // and the environment file given.
    void RunPage(const std::string& vcvars, std::function<void(ModalRun&)> close,
                 std::initializer_list<const char*> messages,
                 const std::string& source = "C:\\Quake3\\source") {
        CSetupDlg2 page;
        page.m_strSource = source;
        page.m_strVcVarsPath = vcvars;
        person.ExpectModal(IDD_SETUP2, std::move(close));
        for (const char* message : messages) person.ExpectMessage(message);
        page.DoModal();
        resolved = page.m_strVcVarsPath;
    }
    static void Finish(ModalRun& run) { run.Click(IDOK); }

    ScriptedInteraction person;
    TempDir dir;
    std::string resolved;
    std::vector<std::string> made;
};

TEST_F(Autoexec, CreatedWithThePathAndTheEnvironmentLine) {
    WriteBytes(dir / "VCVARS32.BAT", "@echo off\r\nset MSVCDir=D:\\VC98\r\nset VcOsDir=WIN95\r\n");
    RunPage(dir / "VCVARS32.BAT", Finish, {kNotice, kReboot});
    EXPECT_EQ(std::string(kAppended) + "\r\n\r\nD:\\VC98\\bin\\vcvars32.bat", ReadBytes("C:\\Autoexec.bat"));
    EXPECT_FALSE(fw::FileFind::Exists("C:\\Autoexec.cps"));
    EXPECT_EQ("D:\\VC98\\bin\\vcvars32.bat", resolved);
}

TEST_F(Autoexec, AnExistingFileIsAppendedToAndAnEarlierBackupKept) {
    const std::string old = "@ECHO OFF\r\nPROMPT $P$G\r\n";
    WriteBytes("C:\\Autoexec.bat", old);
    // The backup of the file as it was before setup first changed it.
    WriteBytes("C:\\Autoexec.cps", "an older backup");
    // The value runs to the end of the text when its line has no line end.
    WriteBytes(dir / "vcvars32.bat", "rem\r\nset MSVCDir=E:\\Tools\\VC98  ");
    RunPage(dir / "vcvars32.bat", [](ModalRun& run) { run.Escape(); }, {kNotice, kReboot});
    EXPECT_EQ("an older backup", ReadBytes("C:\\Autoexec.cps"));
    EXPECT_EQ(old + kAppended + "\r\n\r\nE:\\Tools\\VC98\\bin\\vcvars32.bat", ReadBytes("C:\\Autoexec.bat"));
}

TEST_F(Autoexec, WithoutAnEnvironmentFileOnlyThePathIsAppended) {
    // Typed into the page, then Escape: the typed path is not the one used.
    RunPage(kPrefilled,
            [](ModalRun& run) {
                run.SetText(IDC_VCVARS_PATH, "typed but not taken");
                run.Escape();
            },
            {kNotice, kNoVcVars});
    EXPECT_EQ(kAppended, ReadBytes("C:\\Autoexec.bat"));
    EXPECT_EQ(kPrefilled, resolved);
}

TEST_F(Autoexec, AnEnvironmentFileThatSetsNoMsvcDirAddsNothingWrong) {
    // The value must lie wholly in the first 1024 bytes.
    WriteBytes(dir / "vcvars32.bat", std::string(1020, ' ') + "set MSVCDir=D:\\VC98\r\n");
    RunPage(dir / "vcvars32.bat", Finish, {kNotice, kNoMsvcDir});
    EXPECT_EQ(kAppended, ReadBytes("C:\\Autoexec.bat"));
    EXPECT_EQ(dir / "vcvars32.bat", resolved);
}

// bin_nt lies in the folder above the source; with no such folder there is
// no PATH entry, rather than one at the root of the current drive, and a
// bin_nt that is not there (today's game code ships its toolchain
// elsewhere) is not put on PATH either, without a word.
TEST_F(Autoexec, APathEntryOnlyForABinNtBesideAGivenSource) {
    MakeFolder("C:\\bin_nt");
    MakeFolder("C:\\Quake3\\ioq3");
    WriteBytes("C:\\Quake3\\ioq3\\bin_nt", "a file, not the folder");
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Quake3\\source\\", kAppended},
        {"C:\\source", "\r\n\r\necho off\r\n\r\nPATH=\"%PATH%\";C:\\bin_nt"},
        {"C:\\Quake3\\baseq3a\\code", "\r\n\r\necho off"},
        {"C:\\Quake3\\ioq3\\code", "\r\n\r\necho off"},
        {"", "\r\n\r\necho off"},
        {"Quake3", "\r\n\r\necho off"},
    };
    for (const auto& c : cases) {
        Clean();
        RunPage(kPrefilled, Finish, {kNotice, kNoVcVars}, c.first);
        EXPECT_EQ(c.second, ReadBytes("C:\\Autoexec.bat")) << c.first;
    }
    DeleteFileA("C:\\Quake3\\ioq3\\bin_nt");
}

// A file that is there but cannot be read is told apart from a missing one,
// with the system's reason.
TEST_F(Autoexec, AnEnvironmentFileThatCannotBeReadSaysWhy) {
    WriteBytes(dir / "vcvars32.bat", "MSVCDir=D:\\VC98\n");
    tarnwick_test::HeldFile held(dir / "vcvars32.bat");
    ASSERT_TRUE(held.held());
    const std::string unreadable =
        "Specified VcVars32.bat file could not be read: " + fw::SystemMessage(ERROR_SHARING_VIOLATION) +
        " Tarnwick will not work properly without the correct path to the file";
    RunPage(dir / "vcvars32.bat", Finish, {kNotice, unreadable.c_str()});
    EXPECT_EQ(kAppended, ReadBytes("C:\\Autoexec.bat"));
    EXPECT_EQ(dir / "vcvars32.bat", resolved);
}

// A second setup keeps the first backup, of the file as it was, and adds
// only the lines that are not there yet, each compared whole.
TEST_F(Autoexec, RunningSetupTwiceKeepsTheFirstBackupAndAddsNoLineTwice) {
    const std::string original = "@echo off\r\nSET BLASTER=A220 I5 D1\r\n";
    WriteBytes("C:\\Autoexec.bat", original);
    WriteBytes(dir / "vcvars32.bat", "MSVCDir=D:\\VC98\n");
    RunPage(dir / "vcvars32.bat", Finish, {kNotice, kReboot});
    const std::string once = original + kAppended + "\r\n\r\nD:\\VC98\\bin\\vcvars32.bat";
    EXPECT_EQ(once, ReadBytes("C:\\Autoexec.bat"));
    RunPage(dir / "vcvars32.bat", Finish, {kNotice, kReboot});
    EXPECT_EQ(original, ReadBytes("C:\\Autoexec.cps"));
    EXPECT_EQ(once, ReadBytes("C:\\Autoexec.bat"));

    // Another compiler's line is a line of its own; lines already there in
    // another place, or with their own line end, count as there.
    WriteBytes(dir / "vcvars32.bat", "MSVCDir=E:\\VC98\n");
    RunPage(dir / "vcvars32.bat", Finish, {kNotice, kReboot});
    EXPECT_EQ(once + "\r\n\r\nE:\\VC98\\bin\\vcvars32.bat", ReadBytes("C:\\Autoexec.bat"));
    const std::string mine = "PATH=\"%PATH%\";C:\\Quake3\\bin_nt\r\necho off\n";
    WriteBytes("C:\\Autoexec.bat", mine);
    RunPage(kPrefilled, Finish, {kNotice, kNoVcVars});
    EXPECT_EQ(mine, ReadBytes("C:\\Autoexec.bat"));
    EXPECT_EQ(original, ReadBytes("C:\\Autoexec.cps"));
}

// A backup that cannot be made is told with the system's reason, and the
// file is left as it is; a file that cannot be written is told too.
TEST_F(Autoexec, AFailedBackupOrAFileThatCannotBeWrittenIsReported) {
    CreateDirectoryA("C:\\Autoexec.bat", nullptr);  // a folder stands where the file would be
    const std::string noBackup =
        fw::CouldNot("back up C:\\Autoexec.bat to", "C:\\Autoexec.cps", ERROR_ACCESS_DENIED) +
        " Autoexec.bat was not changed.";
    RunPage(kPrefilled, Finish, {kNotice, noBackup.c_str()});
    EXPECT_FALSE(fw::FileFind::Exists("C:\\Autoexec.cps"));

    WriteBytes("C:\\Autoexec.cps", "the first backup");
    const std::string reported = "A file exception was thrown when trying to setup Autoexec.bat. " +
                                 fw::CouldNot("write", "C:\\Autoexec.bat", ERROR_ACCESS_DENIED);
    RunPage(kPrefilled, Finish, {kNotice, reported.c_str()});
    RemoveDirectoryA("C:\\Autoexec.bat");
    EXPECT_EQ("the first backup", ReadBytes("C:\\Autoexec.cps"));
}

TEST(SetupPages, BrowsingForTheEnvironmentFileRepeatsUntilItExists) {
    ScriptedInteraction person;
    TempDir dir;
    WriteBytes(dir / "vcvars32.bat", "x");
    CSetupDlg2 page;
    page.m_strVcVarsPath = kPrefilled;
    person.ExpectModal(IDD_SETUP2, [&](ModalRun& run) {
        // A name that does not exist opens the dialog again; cancelling then
        // leaves that name in the box.
        person.ExpectOpenFile(dir / "missing.bat").ExpectOpenFile("");
        run.Click(IDC_BROWSE_VCVARS);
        EXPECT_EQ(dir / "missing.bat", run.Text(IDC_VCVARS_PATH));
        person.ExpectOpenFile(dir / "vcvars32.bat");
        run.Click(IDC_BROWSE_VCVARS);
        EXPECT_EQ(dir / "vcvars32.bat", run.Text(IDC_VCVARS_PATH));
        person.ExpectMessage(kNotice).ExpectMessage(kNoMsvcDir);
        run.Escape();
    });
    page.DoModal();
    ASSERT_EQ(3u, person.fileRequests.size());
    const fw::OpenFileRequest& request = person.fileRequests[0];
    EXPECT_EQ("*.bat", request.fileName);
    EXPECT_EQ("*.bat|*.bat||", request.filter);
    EXPECT_EQ("", request.defaultExtension);
    // The current directory stays where it was.
    EXPECT_EQ(DWORD(OFN_HIDEREADONLY | OFN_NOCHANGEDIR), request.flags);
    // Each dialog starts in the folder of the file the box names.
    EXPECT_EQ("C:\\Program Files\\Microsoft Visual Studio\\VC98\\bin", request.initialDirectory);
    EXPECT_EQ(dir.path(), person.fileRequests[2].initialDirectory);
    DeleteFileA("C:\\Autoexec.bat");
    DeleteFileA("C:\\Autoexec.cps");
}

// A Browse keeps what was typed into the other box, and a cancelled one
// what was typed into its own.
TEST(SetupPages, BrowseForAFolderKeepsWhatWasTyped) {
    ScriptedInteraction person;
    CSetupDlg page;
    page.m_strGame = "c:\\Quake3";
    page.m_strSource = "c:\\Quake3\\source";
    person.ExpectModal(IDD_SETUP, [&](ModalRun& run) {
        EXPECT_EQ("c:\\Quake3", run.Text(IDC_GAME_DIR));
        run.SetText(IDC_GAME_DIR, "e:\\typed");
        run.SetText(IDC_SOURCE_DIR, "e:\\typed\\source");
        person.ExpectFolder("");  // cancelled
        run.Click(IDC_BROWSE_SOURCE);
        EXPECT_EQ("e:\\typed", run.Text(IDC_GAME_DIR));
        EXPECT_EQ("e:\\typed\\source", run.Text(IDC_SOURCE_DIR));
        person.ExpectFolder("D:\\Games\\Quake III Arena");
        run.Click(IDC_BROWSE_GAME);
        EXPECT_EQ("D:\\Games\\Quake III Arena", run.Text(IDC_GAME_DIR));
        EXPECT_EQ("e:\\typed\\source", run.Text(IDC_SOURCE_DIR));
        run.Click(IDOK);
    });
    page.DoModal();
    EXPECT_EQ("D:\\Games\\Quake III Arena", page.m_strGame);
    EXPECT_EQ("e:\\typed\\source", page.m_strSource);
    EXPECT_EQ((std::vector<std::string>{"Select Directory Where Quake III Arena Source is Installed",
                                        "Select Directory Where Quake III Arena is Installed"}),
              person.folderTitles);
    // Each browser starts at what its box holds.
    EXPECT_EQ((std::vector<std::string>{"e:\\typed\\source", "e:\\typed"}), person.folderStarts);
}

// Without a game directory the first page does not go on, by Next or by
// Escape; Escape with none found takes what was typed, as Next does.
TEST(SetupPages, TheFirstPageNeedsAGameDirectory) {
    struct Case {
        const char* found;  // what the lookup gave
        const char* typed;
        bool escape;
    } cases[] = {{"", "", false}, {"", "  ", false}, {"", "", true}, {"c:\\Quake3", "", false}};
    for (const Case& c : cases) {
        ScriptedInteraction person;
        CSetupDlg page;
        page.m_strGame = c.found;
        person.ExpectModal(IDD_SETUP, [&](ModalRun& run) {
            run.SetText(IDC_GAME_DIR, c.typed);
            person.ExpectMessage(tarnwick_test::kNoGameDirectory);
            if (c.escape)
                run.Escape();
            else
                run.Click(IDOK);
            EXPECT_FALSE(run.Ended()) << c.found << "|" << c.typed;
            run.SetText(IDC_GAME_DIR, "d:\\games\\q3");
            if (c.escape)
                run.Escape();
            else
                run.Click(IDOK);
        });
        page.DoModal();
        EXPECT_EQ("d:\\games\\q3", page.m_strGame);
    }
}

// A directory longer than the project store can read back is refused on
// the page, which stays open with what was typed.
TEST(SetupPages, ADirectoryTooLongToReadBackIsRefusedOnTheFirstPage) {
    ScriptedInteraction person;
    CSetupDlg page;
    const std::string longSource = "c:\\" + std::string(253, 's');
    person.ExpectModal(IDD_SETUP, [&](ModalRun& run) {
        run.SetText(IDC_GAME_DIR, "c:\\Quake3");
        run.SetText(IDC_SOURCE_DIR, longSource);
        person.ExpectMessage(
            "A directory must be at most 255 characters long: Tarnwick could not read a longer one back.");
        run.Click(IDOK);
        EXPECT_FALSE(run.Ended());
        EXPECT_EQ(longSource, run.Text(IDC_SOURCE_DIR));
        run.SetText(IDC_SOURCE_DIR, longSource.substr(0, 255));
        run.Click(IDOK);
    });
    EXPECT_EQ(IDOK, page.DoModal());
    EXPECT_EQ(longSource.substr(0, 255), page.m_strSource);
}

// A game or source folder whose name the console would spell as another is
// refused on the page, which names the character and keeps what was typed.
TEST(SetupPages, AFolderTheConsoleWouldSpellAsAnotherIsRefusedOnTheFirstPage) {
    ScriptedInteraction person;
    CSetupDlg page;
    const std::string game = "C:\\Users\\Jos\xE9\\Quake3", source = "C:\\Users\\Jos\xE9\\Quake3\\source";
    auto refusal = [](const std::string& subject, const std::string& folder) {
        return subject + " " + folder +
               " holds the character \xE9, which Windows and the command prompt spell differently: the "
               "build batches would name another folder. Choose a folder whose name does not hold it.";
    };
    person.ExpectModal(IDD_SETUP, [&](ModalRun& run) {
        run.SetText(IDC_GAME_DIR, game);
        run.SetText(IDC_SOURCE_DIR, "C:\\Program Files\\Quake III Arena\\source");
        person.ExpectMessage(refusal("The game directory", game));
        run.Click(IDOK);
        EXPECT_FALSE(run.Ended());
        EXPECT_EQ(game, run.Text(IDC_GAME_DIR));
        run.SetText(IDC_GAME_DIR, "C:\\Program Files\\Quake III Arena");
        run.SetText(IDC_SOURCE_DIR, source);
        person.ExpectMessage(refusal("The source directory", source));
        run.Click(IDOK);
        EXPECT_FALSE(run.Ended());
        run.SetText(IDC_SOURCE_DIR, "C:\\Program Files\\Quake III Arena\\source");
        run.Click(IDOK);
    });
    EXPECT_EQ(IDOK, page.DoModal());
    EXPECT_EQ("C:\\Program Files\\Quake III Arena", page.m_strGame);
    EXPECT_EQ("C:\\Program Files\\Quake III Arena\\source", page.m_strSource);
}

class Templates : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        char cwd[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, cwd);
        saved = cwd;
    }
    void TearDown() override {
        SetCurrentDirectoryA(saved.c_str());
        MainDialogTest::TearDown();
    }
    // Templates of other content in the working folder, which setup must
    // pass over while the program's own are there.
    void WriteDecoys() {
        for (const std::string& name : kTemplates) WriteBytes(from / name, "decoy " + name);
        ASSERT_TRUE(SetCurrentDirectoryA(from.path().c_str()));
    }
    // The templates are written from the game code in the source: id's, in
    // miniature, gives those beside the program.
    static void WriteSource(const std::string& source) {
        for (const char* d : {"", "\\game", "\\cgame", "\\ui", "\\q3_ui"})
            CreateDirectoryA((source + d).c_str(), nullptr);
        tarnwick_test::WriteMiniSource(source, "#include \"q_shared.h\"\n#include \"bg_public.h\"\n",
                                       "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
        // It writes menudef.h into a ui folder beside the source, here the
        // temporary folder shared by every test: the source keeps it in its
        // own ui folder instead, where the bots find it as well.
        const std::string beside = fw::ParentFolder(source) + "\\ui";
        MoveFileExA((beside + "\\menudef.h").c_str(), (source + "\\ui\\menudef.h").c_str(),
                    MOVEFILE_REPLACE_EXISTING);
        RemoveDirectoryA(beside.c_str());
    }
    void ExpectInstalled(const std::string& source) {
        for (const std::string& name : kTemplates)
            EXPECT_EQ(ReadBytes(ProgramDirectory() + "\\" + name), ReadBytes(source + "\\" + name)) << name;
    }
    std::string saved;
    TempDir from, to;
};

TEST_F(Templates, TheSevenTemplatesComeFromBesideTheProgramWhateverTheWorkingFolder) {
    WriteDecoys();
    WriteSource(to.path());
    WriteBytes(to / "game.dat", "edited by the user");
    dlg.m_strSourceDir = to.path();
    EXPECT_TRUE(dlg.DeployTemplates());
    ExpectInstalled(to.path());

    // A working folder deeper than the old limit of 256 characters makes no
    // difference either.
    std::string deep = from.path();
    while (deep.size() < 257) {
        const size_t room = 257 - deep.size() - 1;
        deep += "\\" + std::string(room < 40 ? room : 40, 'd');
        CreateDirectoryA(deep.c_str(), nullptr);
    }
    ASSERT_TRUE(SetCurrentDirectoryA(deep.c_str())) << deep.size();
    WriteBytes(to / "game.dat", "edited again");
    EXPECT_TRUE(dlg.DeployTemplates());
    ExpectInstalled(to.path());

    // With the program in the source directory compile.bat and qvmbuild.exe
    // are in place already; a folder without game code gets no lists.
    dlg.m_strSourceDir = ProgramDirectory();
    person.ExpectMessage(TemplatesNotInstalled(
        ProgramDirectory(),
        {{"ui.dat, cgame.dat, game.dat, buildui.dat, buildcgame.dat, buildgame.dat, gamecode.dat",
          ProgramDirectory() +
              " holds no game module that Tarnwick can build: it has no game\\game.q3asm (id's game source), "
              "and the folder above it has no cmake\\basegame.cmake or Makefile (ioquake3's, OpenArena's) "
              "and "
              "no build\\win32-qvm (baseq3a's). Choose the code folder of the game source, the one that "
              "holds "
              "game, cgame and q3_ui."}}));
    EXPECT_FALSE(dlg.DeployTemplates());
}

// The lists and batches come from the code's own description: ioquake3's
// menus compile its extra files and the shared ones from qcommon, and
// gamecode.dat tells compile.bat its defines, in the console's code page.
TEST_F(Templates, TheListsOfTheGameCodeInTheSourceAreWritten) {
    const std::string source = tarnwick_test::WriteGameCode(tarnwick_test::CodeKind::IoQuake3, to.path());
    dlg.m_strSourceDir = source;
    EXPECT_TRUE(dlg.DeployTemplates());
    EXPECT_EQ("ui_main\r\nbg_misc\r\nui_loadconfig\r\nq_math\r\nq_shared\r\n..\\..\\ui\\ui_syscalls\r\n",
              ReadBytes(source + "\\buildui.dat"));
    EXPECT_NE(std::string::npos,
              ReadBytes(source + "\\cgame.dat").find("call ..\\compile ../../qcommon/q_math.c\r\n"));
    EXPECT_NE(std::string::npos, ReadBytes(source + "\\gamecode.dat").find("game=-DQ3_VM -DQAGAME\r\n"));
    EXPECT_EQ(ReadBytes(ProgramDirectory() + "\\compile.bat"), ReadBytes(source + "\\compile.bat"));

    // A header the bots include from beside the code folder, not there: it
    // is named, and the templates are written all the same.
    DeleteFileA((to / "ui\\menudef.h").c_str());
    DeleteFileA((source + "\\buildui.dat").c_str());
    person.ExpectMessage(
        "The modules of " + source +
        " include files that neither it nor the folder beside it holds:\n../../ui/menudef.h, "
        "included by game\\ai_main.c\n\nThey will not compile until these files are there. The "
        "game code's own repository has them (menudef.h lies in a ui folder beside the code "
        "folder).");
    EXPECT_TRUE(dlg.DeployTemplates());
    EXPECT_TRUE(fw::FileFind::Exists(source + "\\buildui.dat"));
}

// Every template that cannot be installed is named, with the system's
// reason, in one message; the others are installed, and nothing is written
// for a source directory that is not given.
TEST_F(Templates, TemplatesThatCannotBeInstalledAreNamedWithTheReason) {
    WriteDecoys();
    WriteSource(to.path());
    CreateDirectoryA((to / "compile.bat").c_str(), nullptr);  // a folder where the file goes
    CreateDirectoryA((to / "buildui.dat").c_str(), nullptr);
    struct Case {
        std::string source;
        std::vector<std::pair<std::string, std::string>> failures;
    } cases[] = {
        {to.path(), {{"compile.bat, buildui.dat", SystemText(ERROR_ACCESS_DENIED)}}},
        {to / "missing", {{tarnwick_test::kAllTemplates, SystemText(ERROR_PATH_NOT_FOUND)}}},
        {"", {{tarnwick_test::kAllTemplates, "No source directory was given."}}},
    };
    for (const Case& c : cases) {
        person.ExpectMessage(TemplatesNotInstalled(c.source, c.failures));
        dlg.m_strSourceDir = c.source;
        EXPECT_FALSE(dlg.DeployTemplates()) << c.source;
    }
    for (const char* name : {"ui.dat", "cgame.dat", "game.dat", "buildcgame.dat", "buildgame.dat"})
        EXPECT_EQ(ReadBytes(ProgramDirectory() + "\\" + name), ReadBytes(to / name)) << name;
    EXPECT_FALSE(fw::FileFind::Exists(to / "missing"));
    EXPECT_FALSE(fw::FileFind::Exists("\\ui.dat"));
}

// A Browse on the second page, whose dialog would move the working folder to
// the chosen file's: setup still installs all seven templates, and the
// working folder stays where it was.
TEST_F(Templates, SetupAfterABrowseOnTheSecondPageInstallsEveryTemplate) {
    WriteDecoys();
    WriteSource(to.path());
    const std::string before = from.path();
    TempDir vc98;
    WriteBytes(vc98 / "VCVARS32.BAT", "set MSVCDir=D:\\VC98\r\n");
    tarnwick_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, "Software\\Id\\Quake III Arena");
    tarnwick_test::DeleteKeyTree(
        HKEY_LOCAL_MACHINE,
        "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quake 3 Arena Game Source");
    person.ExpectMessage(tarnwick_test::kNoGame).ExpectMessage(tarnwick_test::kNoSource);
    person.ExpectModal(IDD_SETUP, [&](ModalRun& run) {
        run.SetText(IDC_GAME_DIR, "C:\\Quake3");
        run.SetText(IDC_SOURCE_DIR, to.path());
        run.Click(IDOK);
    });
    person.ExpectModal(IDD_SETUP2, [&](ModalRun& run) {
        person.ExpectOpenFile(vc98 / "VCVARS32.BAT");
        run.Click(IDC_BROWSE_VCVARS);
        person.ExpectMessage(kNotice).ExpectMessage(kReboot);
        run.Click(IDOK);
    });
    dlg.RunSetup();
    ExpectInstalled(to.path());
    char cwd[MAX_PATH] = {};
    GetCurrentDirectoryA(MAX_PATH, cwd);
    EXPECT_EQ(before, cwd);
    EXPECT_EQ(to.path(), ReadValue("", "SourceDir"));
    DeleteFileA("C:\\Autoexec.bat");
    DeleteFileA("C:\\Autoexec.cps");
}

// qvmbuild.exe held by a build that still runs cannot be replaced: setup
// says so, and still marks the source as the game source (in the console's
// code page, in which cmd reads it), so that its build never runs or
// rewrites the published batches, or sends Team Arena's menus to \\quake3.
TEST_F(Templates, AHeldQvmbuildStillLeavesTheSourceMarkedAndItsBuildFilesAlone) {
    const std::string source = to / "source";
    for (const std::string& d :
         {source, source + "\\game", source + "\\cgame", source + "\\ui", source + "\\q3_ui", to / "bin_nt"})
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    tarnwick_test::WriteMiniSource(source, "#include \"q_shared.h\"\n#include \"bg_public.h\"\n",
                                   "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
    std::string why;
    ASSERT_TRUE(tarnwick_test::PlaceToolchain(to / "bin_nt", why)) << why;
    ASSERT_TRUE(
        tarnwick_test::PlaceProgram(ProgramDirectory() + "\\qvmbuild.exe", source + "\\qvmbuild.exe", why))
        << why;
    auto published = [&] {
        std::string files;
        for (const std::string& name : tarnwick_test::kPublishedBuildFiles)
            files += name + "\n" + ReadBytes(source + "\\" + name) + "\n";
        return files;
    };
    const std::string before = published();

    dlg.m_strSourceDir = source;
    {
        tarnwick_test::HeldFile held(source + "\\qvmbuild.exe");
        ASSERT_TRUE(held.held());
        person.ExpectMessage(
            TemplatesNotInstalled(source, {{"qvmbuild.exe", SystemText(ERROR_SHARING_VIOLATION)}}));
        EXPECT_FALSE(dlg.DeployTemplates());
    }
    EXPECT_EQ(ConsoleText(source) + "\r\n", ReadBytes(source + "\\gamesource.dat"));
    EXPECT_EQ(ReadBytes(ProgramDirectory() + "\\compile.bat"), ReadBytes(source + "\\compile.bat"));

    // Its build, by the qvmbuild that stayed, goes to the source's vm.
    const tarnwick_test::Captured run =
        tarnwick_test::RunCaptured("", "cmd.exe /c \"" + source + "\\compile.bat\"", source, 120000);
    ASSERT_TRUE(run.started) << run.why;
    EXPECT_EQ(0u, run.code) << run.output;
    EXPECT_TRUE(fw::FileFind::Exists(source + "\\vm\\qagame.qvm")) << run.output;
    EXPECT_EQ(before, published());
    EXPECT_FALSE(fw::FileFind::Exists("C:\\quake3")) << run.output;
}

TEST_F(Templates, SettingsShowTheDirectoriesAndChangeNothing) {
    dlg.m_strGameDir = "C:\\Quake3";
    dlg.m_strSourceDir = "C:\\Quake3\\source";
    person.ExpectModal(IDD_SETTINGS, [](ModalRun& run) {
        EXPECT_EQ("C:\\Quake3", run.Text(IDC_GAME_DIR));
        EXPECT_EQ("C:\\Quake3\\source", run.Text(IDC_SOURCE_DIR));
        // Nothing typed there could be kept, so nothing can be typed.
        for (const int id : {IDC_GAME_DIR, IDC_SOURCE_DIR})
            EXPECT_NE(0, GetWindowLongA(run.Item(id), GWL_STYLE) & ES_READONLY) << id;
        run.SetText(IDC_GAME_DIR, "D:\\elsewhere");
        run.Click(IDOK);
    });
    dlg.OnSettings();
    EXPECT_EQ("C:\\Quake3", dlg.m_strGameDir);
    EXPECT_EQ("<missing>", ReadValue("", "GameDir"));
}

}  // namespace

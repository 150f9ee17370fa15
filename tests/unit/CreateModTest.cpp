#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "play/Launcher.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

namespace {

using tarnwick_test::ModalRun;
using tarnwick_test::ReadBytes;
using tarnwick_test::ScriptedInteraction;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// The message for a directory that cannot be made, with the path and the
// system's reason.
std::string CannotCreate(const std::string& path, DWORD error = ERROR_PATH_NOT_FOUND) {
    return "Unable to create the directory! Tarnwick creation failed. " + fw::CouldNot("create", path, error);
}
const char kGLocal[] = "#define\tGAMEVERSION\t\"baseq3\"\n";
const char kBgPublic[] = "#define\tGAME_VERSION\t\t\"baseq3-1\"\n#define\tCS_GAME_VERSION 20\n";

// A game directory Quake3 holding the installed source as project 1, with
// the templates, the two headers and a file in each subproject.
class CreateMod : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        game = tmp / "Quake3";
        source = game + "\\source";
        for (const std::string& d :
             {game, source, source + "\\game", source + "\\cgame", source + "\\ui", source + "\\q3_ui"})
            CreateDirectoryA(d.c_str(), nullptr);
        for (const char* sub : {"ui", "cgame", "game"}) {
            files.emplace_back(std::string(sub) + ".dat", "@md vm\r\n@cd vm\r\n");
            files.emplace_back(std::string("build") + sub + ".dat", std::string(sub) + "_main\r\n");
        }
        files.emplace_back("compile.bat", "@echo off\r\n");
        files.emplace_back("game\\g_local.h", kGLocal);
        files.emplace_back("game\\bg_public.h", kBgPublic);
        files.emplace_back("cgame\\cg_main.c", "int cg;\n");
        files.emplace_back("ui\\ui_main.c", "int ui;\n");
        files.emplace_back("q3_ui\\ui_menu.c", "int menu;\n");
        for (const auto& f : files) WriteBytes(source + "\\" + f.first, f.second);
        // The game folder as installed holds the game.
        WriteBytes(game + "\\quake3.exe", "MZ");

        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = source;
        WriteProject(1, source, "Quake III Original Source", 0);
        dlg.LoadProjects();
        SelectProject(1);
    }

    // The person fills in Create New Mod and presses OK.
    void Fill(const std::string& directory, const std::string& name = "My Mod", int check = BST_CHECKED) {
        person.ExpectModal(IDD_CREATE_MOD, [=](ModalRun& run) {
            run.SetText(IDC_MOD_NAME, name);
            run.SetText(IDC_MOD_DIRECTORY, directory);
            run.SetCheck(IDC_ALTER_VERSION, check);
            run.Click(IDC_CREATE_OK);
        });
    }

    static std::string Slashes(std::string path) {
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }

    bool Exists(const std::string& path) const { return fw::FileFind::Exists(path); }

    TempDir tmp;
    std::string game;
    std::string source;
    std::vector<std::pair<std::string, std::string>> files;
};

TEST_F(CreateMod, MakesACompleteModFromProjectOne) {
    // Typed with forward slashes and capitals; handed on lower-cased.
    const std::string mod = fw::MakeLower(game) + "\\mymod";
    Fill(Slashes(game) + "/MyMod");
    person.ExpectMessage("Directory " + mod + " does not exist. Create?", IDYES);
    dlg.OnCreateMod();

    for (const auto& f : files) {
        if (f.second == kGLocal || f.second == kBgPublic) continue;  // stamped, below
        EXPECT_EQ(f.second, ReadBytes(mod + "\\" + f.first)) << f.first;
    }
    EXPECT_EQ("-o \"" + game + "\\mymod\\vm\\ui.qvm\"\r\nui_main\r\n", ReadBytes(mod + "\\ui\\ui.q3asm"));
    EXPECT_EQ("-o \"" + game + "\\mymod\\vm\\game.qvm\"\r\ngame_main\r\n",
              ReadBytes(mod + "\\game\\game.q3asm"));
    EXPECT_EQ("@md vm\r\n@cd vm\r\n\r\nq3asm -f ../cgame\r\n:quit\r\ncd ..",
              ReadBytes(mod + "\\cgame\\cgame.bat"));

    EXPECT_EQ((std::pair<std::string, int>("My Mod", 2)), Lines().back());
    EXPECT_EQ(mod, ReadValue("Project 2", "SourceDir"));
    EXPECT_EQ("1", ReadValue("Project 2", "ParentProj"));
    EXPECT_EQ("My Mod", ReadValue("Project 2", "ProjName"));
    EXPECT_EQ(launcher::Text("mymod", "quake3.exe"), ReadBytes(game + "\\mymod.bat"));

    EXPECT_EQ("#define\tGAMEVERSION \"mymod\"\n", ReadBytes(mod + "\\game\\g_local.h"));
    EXPECT_EQ("#define\tGAME_VERSION\t\t\"mymod-1\"\n#define\tCS_GAME_VERSION 20\n",
              ReadBytes(mod + "\\game\\bg_public.h"));
    EXPECT_EQ(kGLocal, ReadBytes(mod + "\\game\\g_local.bak"));
    EXPECT_EQ(kBgPublic, ReadBytes(mod + "\\game\\bg_public.bak"));
    EXPECT_EQ(1u, person.messages.size());
}

TEST_F(CreateMod, WithTheBoxClearedTheHeadersStayAsCopied) {
    const std::string mod = game + "\\plain";
    CreateDirectoryA(mod.c_str(), nullptr);  // an existing directory: no question
    Fill(mod, "Plain", BST_UNCHECKED);
    dlg.OnCreateMod();
    EXPECT_EQ(kGLocal, ReadBytes(mod + "\\game\\g_local.h"));
    EXPECT_FALSE(Exists(mod + "\\game\\g_local.bak"));
    EXPECT_EQ(launcher::Text("plain", "quake3.exe"), ReadBytes(game + "\\plain.bat"));
    EXPECT_EQ((std::pair<std::string, int>("Plain", 2)), Lines().back());
    EXPECT_TRUE(person.messages.empty());
}

// A project without the base game's menus, such as a mod made before they
// were copied, still makes a mod, without a word; nor has the mod a q3_ui.
TEST_F(CreateMod, AProjectWithoutQ3UiStillMakesAMod) {
    tarnwick_test::RemoveTree(source + "\\q3_ui");
    const std::string mod = game + "\\older";
    CreateDirectoryA(mod.c_str(), nullptr);
    Fill(mod, "Older", BST_UNCHECKED);
    dlg.OnCreateMod();
    EXPECT_TRUE(person.messages.empty());
    EXPECT_EQ("int ui;\n", ReadBytes(mod + "\\ui\\ui_main.c"));
    EXPECT_FALSE(Exists(mod + "\\q3_ui"));
    EXPECT_EQ((std::pair<std::string, int>("Older", 2)), Lines().back());
}

TEST_F(CreateMod, WithoutASelectedLineNothingIsAsked) {
    dlg.m_ProjectList.SetCurSel(-1);
    person.ExpectMessage("Select project to create new mod from");
    dlg.OnCreateMod();
}

// A listed project whose record is gone or has no directory: nothing is
// copied from the root of the drive.
TEST_F(CreateMod, AProjectWhoseRecordCannotBeReadIsRefused) {
    for (const char* directory : {static_cast<const char*>(nullptr), ""}) {
        tarnwick_test::DeleteKeyTree(g_hAppKey, "Project 5");
        if (directory) WriteProjectKey("Project 5", directory, "1", "Broken");
        dlg.AddListItem("Broken", 5);
        SelectProject(5);
        person.ExpectMessage(
            "The selected project's record could not be read from the registry. Mod can not be created");
        dlg.OnCreateMod();
    }
    EXPECT_FALSE(KeyExists("Project 6"));
}

// The same folder, typed in any letter case, with forward slashes, with or
// without its drive, with a trailing backslash, "." or "..", with dots at
// the end of a part, or by its short name, is refused before anything is
// created.
TEST_F(CreateMod, TheSourceFolderItselfIsRefusedWhateverItsSpelling) {
    // A source whose name is too long for 8.3, so that it has a short one.
    const std::string longSource = tmp / "Quake3LongSource";
    ASSERT_TRUE(CreateDirectoryA(longSource.c_str(), nullptr));
    WriteProject(2, longSource, "Long Source", 1);
    dlg.AddListItem("Long Source", 2);
    char shortName[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameA(longSource.c_str(), shortName, MAX_PATH));
    ASSERT_FALSE(fw::EqualNoCase(longSource, shortName)) << shortName;

    std::string upper = source;
    for (char& c : upper) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    const std::string last = fw::Mid(source, fw::ReverseFind(source, '\\') + 1);
    const std::pair<int, std::string> cases[] = {
        {1, upper},
        {1, Slashes(source)},
        {1, fw::Mid(source, 3)},
        {1, fw::Mid(source, 2)},
        {1, source + "\\"},
        {1, source + "\\."},
        {1, source + "\\..\\" + last},
        {1, source + "."},
        {1, source + "...\\"},
        {2, shortName},
        {2, fw::ParentFolder(shortName) + "\\Quake3LongSource."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        SelectProject(c.first);
        Fill(c.second);
        person.ExpectMessage("You can't create a mod copy into the same folder as it's source!");
        dlg.OnCreateMod();
    }
    EXPECT_FALSE(KeyExists("Project 3"));
    EXPECT_FALSE(Exists(source + "\\game\\g_local.bak"));
    EXPECT_FALSE(Exists(longSource + "\\game"));
}

// A directory typed with a trailing backslash makes the same mod as without
// it: the record, the launcher, the output lines and the stamp all name it.
TEST_F(CreateMod, ATrailingBackslashStillNamesTheMod) {
    Fill(game + "\\NewMod\\");
    const std::string mod = fw::MakeLower(game) + "\\newmod";
    person.ExpectMessage("Directory " + mod + " does not exist. Create?", IDYES);
    dlg.OnCreateMod();
    EXPECT_EQ(mod, ReadValue("Project 2", "SourceDir"));
    EXPECT_EQ(launcher::Text("newmod", "quake3.exe"), ReadBytes(game + "\\newmod.bat"));
    EXPECT_FALSE(Exists(game + "\\.bat"));
    EXPECT_EQ("#define\tGAMEVERSION \"newmod\"\n", ReadBytes(mod + "\\game\\g_local.h"));
    const std::string output = ReadBytes(mod + "\\ui\\ui.q3asm");
    EXPECT_NE(std::string::npos, output.find("\\newmod\\vm\\ui.qvm\"")) << output;
    EXPECT_EQ(std::string::npos, output.find("\\\\")) << output;
}

// The question names the directory as the command made it; No ends it.
TEST_F(CreateMod, TheDirectoryIsLowerCasedAndGetsTheDrivePrefixWhenItHasNone) {
    const std::pair<const char*, const char*> cases[] = {
        {"Tarnwick-No-Such-Mod", "c:\\tarnwick-no-such-mod"},
        {"\\Tarnwick-No-Such\\Mod\\", "c:\\tarnwick-no-such\\mod"},
        {"D:/Tarnwick-No-Such/Mod", "d:\\tarnwick-no-such\\mod"},
    };
    for (const auto& c : cases) {
        Fill(c.first);
        person.ExpectMessage(std::string("Directory ") + c.second + " does not exist. Create?", IDNO);
        dlg.OnCreateMod();
    }
    EXPECT_FALSE(KeyExists("Project 2"));
}

// Yes to the question makes the folders above the mod directory too.
TEST_F(CreateMod, TheMissingFoldersAboveTheModAreMadeToo) {
    const std::string mod = fw::MakeLower(tmp / "missing\\deeper\\mymod");
    Fill(mod, "Deep", BST_UNCHECKED);
    person.ExpectMessage("Directory " + mod + " does not exist. Create?", IDYES);
    dlg.OnCreateMod();
    EXPECT_EQ("int cg;\n", ReadBytes(mod + "\\cgame\\cg_main.c"));
    EXPECT_EQ(mod, ReadValue("Project 2", "SourceDir"));
    EXPECT_EQ(1u, person.messages.size());
}

TEST_F(CreateMod, ADirectoryThatCannotBeCreatedEndsTheCommand) {
    // The folder above is made first, then the mod directory fails: the
    // folder made for it goes again. (The dialog refuses a name with a
    // wildcard; the creation itself must still leave nothing behind.)
    const std::string mod = fw::MakeLower(tmp / "missing\\my*mod");
    person.ExpectMessage("Directory " + mod + " does not exist. Create?", IDYES);
    person.ExpectMessage(CannotCreate(mod, ERROR_INVALID_NAME));
    EXPECT_FALSE(dlg.EnsureDirectory(mod, true));

    // A file standing where the mod directory is counts as existing, and
    // its subproject directories cannot be made.
    WriteBytes(tmp / "afile", "x");
    Fill(fw::MakeLower(tmp / "afile"));
    person.ExpectMessage(CannotCreate(fw::MakeLower(tmp / "afile\\game")));
    dlg.OnCreateMod();

    EXPECT_FALSE(Exists(tmp / "missing"));
    EXPECT_FALSE(KeyExists("Project 2"));
}

// Steps after the recording go on whatever happens to the launcher; steps
// before it end the command without a project.
TEST_F(CreateMod, TheProjectIsRecordedOnlyOnceTheBuildFilesAreWritten) {
    const std::string broken = fw::MakeLower(game + "\\broken");
    CreateDirectoryA(broken.c_str(), nullptr);
    DeleteFileA((source + "\\buildcgame.dat").c_str());
    Fill(broken);
    person.ExpectMessage(broken + "\\buildcgame.dat was not found.");
    dlg.OnCreateMod();
    EXPECT_FALSE(KeyExists("Project 2"));

    WriteBytes(source + "\\buildcgame.dat", "cgame_main\r\n");
    dlg.m_strGameDir = tmp / "nogame";
    const std::string mod = fw::MakeLower(game + "\\mymod");
    CreateDirectoryA(mod.c_str(), nullptr);
    Fill(mod);
    person.ExpectMessage(tmp / "nogame\\mymod.bat contains an invalid path.");
    dlg.OnCreateMod();
    EXPECT_EQ(mod, ReadValue("Project 2", "SourceDir"));
    EXPECT_EQ("#define\tGAMEVERSION \"mymod\"\n", ReadBytes(mod + "\\game\\g_local.h"));
}

// EnsureDirectory on its own, for the cases the command does not reach.
TEST_F(CreateMod, EnsureDirectoryAsksOnlyWhenTold) {
    const std::string fresh = tmp / "fresh";
    EXPECT_TRUE(dlg.EnsureDirectory(fresh, false));
    EXPECT_TRUE(Exists(fresh));
    EXPECT_TRUE(dlg.EnsureDirectory(fresh, true));  // exists: no question

    person.ExpectMessage("Directory " + tmp / "other" + " does not exist. Create?", IDNO);
    EXPECT_FALSE(dlg.EnsureDirectory(tmp / "other", true));
    EXPECT_FALSE(Exists(tmp / "other"));
    EXPECT_EQ(UINT(MB_YESNO | MB_ICONEXCLAMATION), person.messages.back().type);

    // A drive root is never found, and cannot be created.
    person.ExpectMessage("Directory c:\\ does not exist. Create?", IDYES)
        .ExpectMessage(CannotCreate("c:\\", ERROR_ALREADY_EXISTS));
    EXPECT_FALSE(dlg.EnsureDirectory("c:\\", true));
}

}  // namespace

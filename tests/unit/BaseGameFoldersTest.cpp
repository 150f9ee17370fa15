// The base game's folders are never a mod: New Mod and Add Mod refuse them
// where they are typed, and the commands refuse a project listed there.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/Strings.h"
#include "mod/ModDirectory.h"
#include "play/Launcher.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/Registry.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

namespace {

using tarnwick_test::DumpDirectory;
using tarnwick_test::DumpKey;
using tarnwick_test::ModalRun;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

const char kNamed[] =
    ", as a folder of the base game is: the game would take the mod for the base game, and its build and "
    "release would write over the base game's own files. Choose a folder with another name.";
const char kGameItself[] =
    " is the game folder itself, which holds the base game and every mod: a mod lies in a folder of its "
    "own. Choose another folder.";

// A game folder as installed, with the source as project 1, the base game's
// baseq3 and missionpack, and two launchers that start the game on another
// base folder: one of Tarnwick's, whose further arguments set Quake3e's
// fs_basegame, and one a person wrote for ioquake3's com_basegame.
class BaseGameFolders : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        game = tmp / "Quake3";
        source = game + "\\source";
        CreateDirectoryA(game.c_str(), nullptr);
        WriteBytes(game + "\\quake3.exe", "MZ");
        MakeProject(source);
        // Each base folder holds what a mod does too, so that only its name
        // can refuse it.
        for (const char* base : {"baseq3", "missionpack", "baseoa"}) {
            MakeProject(game + "\\" + base);
            WriteBytes(game + "\\" + base + "\\pak0.pk3", "PK\x05\x06");
        }
        launcher::Settings openArena;
        openArena.more = "+set fs_basegame baseoa";
        WriteBytes(game + "\\oamod.bat", launcher::Text("oamod", "quake3e.exe", openArena));
        WriteBytes(
            game + "\\own.bat",
            "@echo off\r\nrem +set com_basegame notthis\r\nioquake3.exe +set com_basegame \"BaseMine\" "
            "+set fs_game own\r\n");
        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = source;
        WriteProject(1, source, "Quake III Original Source", 0);
        dlg.LoadProjects();
    }

    // A project folder: the templates, compile.bat and the three subproject
    // folders with a C file in game.
    static void MakeProject(const std::string& directory) {
        CreateDirectoryA(directory.c_str(), nullptr);
        for (const char* sub : {"ui", "cgame", "game"}) {
            const std::string s = sub;
            CreateDirectoryA((directory + "\\" + s).c_str(), nullptr);
            WriteBytes(directory + "\\" + s + ".dat",
                       "@md vm\r\n@cd vm\r\ncall ..\\compile ../" + s + "_main.c\r\n");
            WriteBytes(directory + "\\build" + s + ".dat", s + "_main\r\n");
        }
        WriteBytes(directory + "\\game\\game_main.c", "int game_main;\n");
        WriteBytes(directory + "\\compile.bat", "@echo off\r\n");
    }

    TempDir tmp;
    std::string game, source;
};

TEST_F(BaseGameFolders, AreRefusedWhereAModFolderIsTypedAndNothingIsWritten) {
    char shortName[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameA((game + "\\missionpack").c_str(), shortName, MAX_PATH));
    ASSERT_FALSE(fw::EqualNoCase(fw::LastPathComponent(shortName), "missionpack")) << shortName;
    const std::string lowGame = fw::MakeLower(game);
    const std::string elsewhere = fw::MakeLower(tmp / "basemine");
    MakeProject(elsewhere);
    const struct Case {
        std::string typed;
        std::string message;
    } cases[] = {
        {game + "\\baseq3", "Your mod directory " + lowGame + "\\baseq3 is named baseq3" + kNamed},
        {game + "\\MissionPack\\",
         "Your mod directory " + lowGame + "\\missionpack is named missionpack" + kNamed},
        {shortName, "Your mod directory " + fw::MakeLower(shortName) + " is named missionpack" + kNamed},
        // Named by a launcher of the game folder; not there yet for New Mod.
        {game + "\\BaseOA", "Your mod directory " + lowGame + "\\baseoa is named baseoa" + kNamed},
        {game + "\\baseoa\\..\\BASEOA",
         "Your mod directory " + lowGame + "\\baseoa is named baseoa" + kNamed},
        {elsewhere, "Your mod directory " + elsewhere + " is named basemine" + kNamed},
        {game + "\\", "Your mod directory " + lowGame + kGameItself},
        {source + "\\..", "Your mod directory " + lowGame + kGameItself},
    };
    const std::string registry = DumpKey(HKEY_LOCAL_MACHINE, TestKeyPath());
    const std::string files = DumpDirectory(tmp.path(), true);
    for (const int dialog : {IDD_CREATE_MOD, IDD_ADD_MOD}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.typed);
            SelectProject(1);
            person.ExpectModal(dialog, [&](ModalRun& run) {
                run.SetText(IDC_MOD_NAME, "Again");
                run.SetText(IDC_MOD_DIRECTORY, c.typed);
                person.ExpectMessage(c.message);
                run.Click(IDOK);
                EXPECT_FALSE(run.Ended());
                EXPECT_EQ(c.typed, run.Text(IDC_MOD_DIRECTORY));
                run.Escape();
            });
            if (dialog == IDD_CREATE_MOD)
                dlg.OnCreateMod();
            else
                dlg.OnAddModMenu();
            EXPECT_EQ(0u, person.Pending());
            EXPECT_EQ(registry, DumpKey(HKEY_LOCAL_MACHINE, TestKeyPath()));
            EXPECT_EQ(files, DumpDirectory(tmp.path(), true));
        }
    }
}

// A mod may ship a pak of its own named pak0.pk3, and its name may hold a
// base folder's: neither makes it a base.
TEST_F(BaseGameFolders, AModWithAPak0OfItsOwnIsListed) {
    const std::string mod = fw::MakeLower(game + "\\baseq3plus");
    MakeProject(mod);
    WriteBytes(mod + "\\pak0.pk3", "PK\x05\x06");
    person.ExpectModal(IDD_ADD_MOD, [&](ModalRun& run) {
        run.SetText(IDC_MOD_NAME, "Plus");
        run.SetText(IDC_MOD_DIRECTORY, mod);
        run.Click(IDOK);
    });
    dlg.OnAddModMenu();
    EXPECT_EQ(mod, ReadValue("Project 2", "SourceDir"));
}

// A project listed there before (or by hand in the registry) is refused by
// every command that builds, starts or releases it, and nothing is written
// or started.
TEST_F(BaseGameFolders, ACommandRefusesAListedProjectThere) {
    WriteProject(2, game + "\\BaseQ3\\", "Listed Before", 1);
    WriteProject(3, game, "The Game Folder", 1);
    dlg.LoadProjects();
    const std::string lowGame = fw::MakeLower(game);
    const struct Command {
        std::function<void()> run;
        const char* consequence;
    } commands[] = {
        {[&] { dlg.OnCompileQvm(); }, "Nothing was compiled."},
        {[&] { dlg.OnPlayMod(); }, "The game was not started."},
        {[&] { dlg.OnPlaySettings(); }, "No settings were changed."},
        {[&] { dlg.OnPackageMod(); }, "Nothing was packaged."},
        {[&] { dlg.OnDebugMod(); }, "Nothing was built."},
    };
    const std::string registry = DumpKey(HKEY_LOCAL_MACHINE, TestKeyPath());
    const std::string files = DumpDirectory(tmp.path(), true);
    for (const Command& command : commands) {
        SCOPED_TRACE(command.consequence);
        SelectProject(2);
        person.ExpectMessage("The project's directory " + game + "\\BaseQ3\\ is named baseq3" + kNamed + " " +
                             command.consequence);
        command.run();
        SelectProject(3);
        person.ExpectMessage("The project's directory " + game + kGameItself + " " + command.consequence);
        command.run();
        EXPECT_EQ(0u, person.Pending());
        EXPECT_TRUE(person.launches.empty());
        EXPECT_EQ(registry, DumpKey(HKEY_LOCAL_MACHINE, TestKeyPath()));
        EXPECT_EQ(files, DumpDirectory(tmp.path(), true));
    }
}

TEST(BaseGameFolder, TheLaunchersOfTheGameFolderNameTheirBaseFolders) {
    TempDir tmp;
    EXPECT_TRUE(LauncherBaseFolders(tmp.path()).empty());
    launcher::Settings settings;
    settings.more = "+set com_basegame BaseOA +set fs_basegame baseoa +set fs_basegame %base%";
    WriteBytes(tmp / "one.bat", launcher::Text("one", "ioquake3.exe", settings));
    WriteBytes(tmp / "two.bat", "quake3e.exe +set fs_basegame=q3ut4\r\n:: +set fs_basegame no\r\n");
    WriteBytes(tmp / "notes.txt", "+set fs_basegame notalauncher\r\n");
    std::vector<std::string> named = LauncherBaseFolders(tmp.path());
    std::sort(named.begin(), named.end());
    EXPECT_EQ((std::vector<std::string>{"baseoa", "q3ut4"}), named);
}

}  // namespace

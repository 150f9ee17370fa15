// The launcher and Play Mod: which game program of the game folder the
// launcher starts, how it starts it (run by Wine's cmd, with the stand-in
// game under the programs' file names), the modules it gives Quake3e, and
// Play's question when ioquake3's home folder would run other modules.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "play/Launcher.h"
#include "support/Holder.h"
#include "support/MainDialogFixture.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// Handed to RunCaptured as the limit of one batch run. Play then expects the run to have ended, so
// a launcher that hangs fails its test.
const DWORD kRunLimitMs = 60000;

// A folder counts as existing too: the tests ask this about the dev pk3dir as well as about files.
// Whatever makes the attributes unreadable counts as absent.
bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// The names of the files in a folder, sorted.
std::vector<std::string> FileNames(const std::string& folder) {
    // A folder that is missing or cannot be read gives an empty list, which then differs from the
    // expected names and so fails the comparison.
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        // Leaves out subfolders, and with them the entries "." and "..".
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileA(find, &found));
    FindClose(find);
    // The order in which Windows hands out names depends on the file system, and the callers
    // compare with lists written in sorted order.
    std::sort(names.begin(), names.end());
    return names;
}

// Runs a batch with Wine's cmd from `directory`, with no console input.
tarnwick_test::Captured RunBatch(const std::string& batch, const std::string& directory) {
    // cmd is started by its full path. The switch /d keeps AutoRun commands of the registry out of
    // the run. With /c, cmd strips the outermost pair of quotes, so the doubled ones leave a
    // quoted path, which the blanks and parentheses of the game folder's name need.
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    return tarnwick_test::RunCaptured(std::string(system) + "\\cmd.exe", "cmd /d /c \"\"" + batch + "\"\"",
                                      directory, kRunLimitMs);
}

// A game folder (with blanks, parentheses and a dot in its name, as the
// game's own default folder has) beside another folder, and a mod.
class Launcher : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        game = tmp / "Quake III Arena (1.32)";
        elsewhere = tmp / "elsewhere";
        mod = game + "\\mymod";
        // Parents come before children, since CreateDirectoryA makes just the last folder of a
        // path.
        for (const std::string& d : {game, elsewhere, mod, mod + "\\vm"})
            CreateDirectoryA(d.c_str(), nullptr);
        dlg.m_strGameDir = game;
    }

    // The stand-in game under each of `names` in the game folder.
    void PlaceGame(const std::vector<std::string>& names) {
        // A failed ASSERT leaves this helper but not the test that called it: the test goes on and
        // fails again where the program is needed.
        std::string why;
        for (const std::string& name : names)
            ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\quake3.exe", game + "\\" + name, why)) << why;
    }

    // Runs the launcher from elsewhere: what the stand-in game recorded, or
    // "" when no game started.
    std::string Play(tarnwick_test::Captured* run = nullptr) {
        // Removes the record of an earlier start, which would otherwise be read below as if this
        // run had started the game.
        DeleteFileA((game + "\\quake3.log").c_str());
        const tarnwick_test::Captured result = RunBatch(game + "\\mymod.bat", elsewhere);
        EXPECT_TRUE(result.started) << result.why;
        EXPECT_TRUE(result.ended) << result.output;
        if (run) *run = result;
        return Exists(game + "\\quake3.log") ? ReadBytes(game + "\\quake3.log") : "";
    }

    // Runs the launcher, which must start no game and say `why`, waiting
    // for a key so that its console stays open for the person to read it.
    void ExpectNoStart(const std::string& why) {
        tarnwick_test::Captured run;
        EXPECT_EQ("", Play(&run));
        // The launcher's branches for a missing program and for modules that could not be copied
        // both end in "exit /b 1".
        EXPECT_EQ(1u, run.code);
        EXPECT_NE(std::string::npos, run.output.find(why)) << run.output;
    }

    std::string Log(const std::string& program) const {
        return "+set fs_game mymod +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set "
               "g_gametype 0 +set bot_minplayers 0 +set g_spSkill "
               "2\n" +
               game + "\n" + game + "\\" + program + "\n";
    }

    TempDir tmp;
    std::string game, elsewhere, mod;
};

// Each case fills the folder afresh and asks for both kinds of Windows. With quake3.exe and
// ioquake3.x86_64.exe there, 64-bit Windows gets the second, which stands earlier in the table,
// while 32-bit Windows passes over the x86_64 name and falls back to quake3.exe. The order in
// which a case lists its files plays no part.
TEST_F(Launcher, TheProgramIsTheFirstOfTheGameFolderInTheOrderOfTheTable) {
    const struct Case {
        std::vector<std::string> files;  // in the game folder
        const char* on64;                // the program found on 64-bit Windows ("": none)
        const char* on32;                // and on 32-bit Windows
    } cases[] = {
        {{}, "", ""},
        {{"quake3.exe"}, "quake3.exe", "quake3.exe"},
        {{"ioquake3.exe"}, "ioquake3.exe", "ioquake3.exe"},
        {{"ioquake3.x86_64.exe"}, "ioquake3.x86_64.exe", ""},
        {{"ioquake3.x86.exe", "quake3.exe"}, "ioquake3.x86.exe", "ioquake3.x86.exe"},
        {{"quake3.exe", "ioquake3.x86_64.exe"}, "ioquake3.x86_64.exe", "quake3.exe"},
        {{"quake3.exe", "ioquake3.x86.exe", "ioquake3.x86_64.exe", "ioquake3.exe"},
         "ioquake3.exe",
         "ioquake3.exe"},
        {{"quake3.exe", "ioquake3.x86.exe", "ioquake3.x86_64.exe"},
         "ioquake3.x86_64.exe",
         "ioquake3.x86.exe"},
        {{"quake3.exe", "quake3e.exe", "quake3e.x64.exe"}, "quake3e.x64.exe", "quake3e.exe"},
        {{"quake3.exe", "quake3e-vulkan.exe", "quake3e-vulkan.x64.exe"},
         "quake3e-vulkan.x64.exe",
         "quake3e-vulkan.exe"},
        {{"quake3e-vulkan.x64.exe", "quake3e.exe"}, "quake3e.exe", "quake3e.exe"},
        {{"quake3e.x64.exe", "ioquake3.x86.exe"}, "ioquake3.x86.exe", "ioquake3.x86.exe"},
        // Dedicated servers never start a game; a folder is no program.
        {{"ioq3ded.x86_64.exe", "ioq3ded.x86.exe", "quake3e.ded.x64.exe", "quake3e.ded.exe"}, "", ""},
        {{"quake3.exe", "ioq3ded.x86_64.exe", "quake3e.ded.x64.exe"}, "quake3.exe", "quake3.exe"},
        {{"ioquake3.exe\\"}, "", ""},
    };
    // WriteLauncher picks the program for the Windows it runs on, and the loop compares its result
    // with the on64 column, so the expectations hold on 64-bit Windows alone.
    const bool windows64 = launcher::Windows64();
    ASSERT_TRUE(windows64) << "the tests run on 64-bit Windows";
    for (const Case& c : cases) {
        std::string listed;
        for (const std::string& file : c.files) listed += file + " ";
        SCOPED_TRACE(listed);
        // Takes away the files and launcher of the case before. The mod's folder goes with them,
        // so WriteLauncher has to work from the mod's path alone.
        RemoveTree(game);
        CreateDirectoryA(game.c_str(), nullptr);
        for (const std::string& file : c.files) {
            // A trailing backslash in the table marks a name to be made as a folder, which
            // FindProgram must pass over.
            if (file.back() == '\\')
                CreateDirectoryA((game + "\\" + file).c_str(), nullptr);
            else
                WriteBytes(game + "\\" + file, "MZ");
        }
        EXPECT_EQ(c.on64, launcher::FindProgram(game, true));
        EXPECT_EQ(c.on32, launcher::FindProgram(game, false));

        // New Mod and Add Mod write it with the program of this Windows;
        // with none, quake3.exe, and a message that names what was looked
        // for.
        const std::string program = *c.on64 ? c.on64 : "quake3.exe";
        // The message has to be announced before WriteLauncher runs, and only for a case without a
        // program. Its list follows the order of the search, so a change to that table changes
        // this text too.
        if (!*c.on64)
            person.ExpectMessage(
                "No game program was found in " + game +
                ". Tarnwick looked for these files:\r\nioquake3.exe\r\nioquake3.x86_64.exe\r\n"
                "ioquake3.x86.exe\r\nquake3e.x64.exe\r\nquake3e.exe\r\nquake3e-vulkan.x64.exe\r\n"
                "quake3e-vulkan.exe\r\nquake3.exe\r\n\r\nThe launcher " +
                game +
                "\\mymod.bat starts quake3.exe; edit its \"program\" line to start "
                "another program.");
        dlg.WriteLauncher(mod);
        EXPECT_EQ(launcher::Text("mymod", program), ReadBytes(game + "\\mymod.bat"));
        // Reads the program back from the file just written, so that the writer and the reader of
        // launchers stay in step.
        EXPECT_EQ(program, launcher::ProgramOf(ReadBytes(game + "\\mymod.bat")));
    }
}

// The launcher is compared as a whole, so a change of one character in launcher::Text shows here.
// Each setting has a value, so that none of the optional arguments is left out of the options.
TEST(LauncherText, IsABatchThatStartsTheProgramOfItsOwnFolderWithTheSettings) {
    launcher::Settings settings;
    settings.map = "q3dm17";
    settings.gametype = "3";
    settings.bots = "5";
    settings.skill = "4";
    settings.more = "+set timelimit 10";
    // How a port is checked: "set" prints TARNWICK_GAME_PORT=27963, and with digits and "=" as
    // delimiters that line has one token, the name, so the for body does not run. For 27963x the
    // second token is "x" and the port stays empty. A number outside the ten, such as 27970,
    // passes this step but equals none of them. The lines stand in a string of their own because
    // the older form is made below by cutting them out.
    const std::string portLines =
        "rem The game port that Tarnwick gives this start is passed only as one of\r\n"
        "rem the ten game ports; the game moves on from it when it is taken.\r\n"
        "set \"port=\"\r\n"
        "if not defined TARNWICK_GAME_PORT goto ported\r\n"
        "for /f \"tokens=2 delims=0123456789=\" %%x in ('set TARNWICK_GAME_PORT') do goto ported\r\n"
        "for %%p in (27960 27961 27962 27963 27964 27965 27966 27967 27968 27969) do if "
        "\"%TARNWICK_GAME_PORT%\"==\"%%p\" set \"port= +set net_port %%p\"\r\n"
        ":ported\r\n"
        "set \"TARNWICK_GAME_PORT=\"\r\n";
    // cmd expands the variables of a whole line before it runs any of it. So %rcon% is already
    // among the game's arguments when the first command clears the variable, and the game does not
    // inherit it.
    const std::string startLine =
        "set \"rcon=\" & \"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0 +set vm_game 2 +set "
        "vm_cgame 2 +set vm_ui 2%rcon%%port%%options%& exit /b\r\n";
    // How the password is checked: with hexadecimal digits and "=" as delimiters, the name
    // TARNWICK_CONSOLE_PASSWORD alone falls into six tokens (T, RNWI, K_, ONSOL, _P, SSWOR), so a
    // seventh means that the value holds some other character. An "=" between digits gives a third
    // token in the next loop. A leading "=" merges with the one after the name, so it has its own
    // test. The last two tests want a character at index 31 and none from index 32 on: exactly 32.
    const std::string today =
        "@echo off\r\n"
        "rem Starts the game with the mod mymod: the game program of the folder this file lies in,\r\n"
        "rem with the play settings below (Tarnwick's Play Settings writes them).\r\n"
        "rem map: the map to start, empty for the game's menu. gametype: 0 free for all,\r\n"
        "rem 1 tournament, 3 team deathmatch, 4 capture the flag. bots: the players that\r\n"
        "rem bots fill up to. skill: the bots' skill, 1 to 5. more: further arguments.\r\n"
        "setlocal\r\n"
        "set \"map=q3dm17\"\r\n"
        "set \"gametype=3\"\r\n"
        "set \"bots=5\"\r\n"
        "set \"skill=4\"\r\n"
        "set \"more=+set timelimit 10\"\r\n"
        "rem To play on another game program of that folder, put the program's file\r\n"
        "rem name in the line that sets \"program\".\r\n"
        "set \"program=quake3e.x64.exe\"\r\n"
        "set \"mod=mymod\"\r\n"
        "set \"folder=%~dp0\"\r\n"
        "set \"folder=%folder:~0,-1%\"\r\n"
        "cd /d \"%folder%\"\r\n"
        "if not exist \"%folder%\\%program%\" goto missing\r\n"
        "rem The console password that Tarnwick gives this start lets a build ask the\r\n"
        "rem running game to load its map again; only 32 hexadecimal digits are passed.\r\n"
        "rem The value is looked at through the lines that \"set\" prints, never put into\r\n"
        "rem a command before it is known to hold only those digits.\r\n"
        "set \"rcon=\"\r\n"
        "if not defined TARNWICK_CONSOLE_PASSWORD goto settings\r\n"
        "for /f \"tokens=7 delims=0123456789abcdefABCDEF=\" %%x in ('set TARNWICK_CONSOLE_PASSWORD') do goto "
        "settings\r\n"
        "for /f \"tokens=3 delims==\" %%x in ('set TARNWICK_CONSOLE_PASSWORD') do goto settings\r\n"
        "set \"pw=%TARNWICK_CONSOLE_PASSWORD%\"\r\n"
        "if \"%pw:~0,1%\"==\"=\" goto settings\r\n"
        "if \"%pw:~31,1%\"==\"\" goto settings\r\n"
        "if not \"%pw:~32%\"==\"\" goto settings\r\n"
        "set \"rcon= +set rconPassword %pw%\"\r\n"
        ":settings\r\n"
        "set \"pw=\"\r\n"
        "set \"TARNWICK_CONSOLE_PASSWORD=\"\r\n" +
        portLines +
        "set \"options=\"\r\n"
        "if defined gametype set \"options=%options% +set g_gametype %gametype%\"\r\n"
        "if defined bots set \"options=%options% +set bot_minplayers %bots%\"\r\n"
        "if defined skill set \"options=%options% +set g_spSkill %skill%\"\r\n"
        "if defined more set \"options=%options% %more%\"\r\n"
        "if defined map set \"options=%options% +devmap %map%\"\r\n"
        "if /i not \"%program:~0,7%\"==\"quake3e\" goto start\r\n"
        "rem Quake3e reads every pk3 and pk3dir before any plain folder, so the base\r\n"
        "rem game's modules would run in place of the mod's: the mod's own go into a\r\n"
        "rem pk3dir of the mod, which comes first.\r\n"
        "set \"built=%folder%\\%mod%\\vm\"\r\n"
        "set \"dev=%folder%\\%mod%\\zz-%mod%-dev.pk3dir\\vm\"\r\n"
        "set \"failed=\"\r\n"
        "if not exist \"%dev%\" md \"%dev%\"\r\n"
        "for %%m in (qagame cgame ui) do call :module %%m\r\n"
        "if defined failed goto notcopied\r\n"
        ":start\r\n"
        "rem One line starts the game and ends this file, read whole before the game\r\n"
        "rem starts: a launcher rewritten while the game runs is not read on. The\r\n"
        "rem game keeps vm_game, vm_cgame and vm_ui in its configuration: 2 runs the\r\n"
        "rem mod's bytecode again after a start with its native modules.\r\n" +
        startLine +
        ":missing\r\n"
        "echo \"%folder%\\%program%\" was not found: put the game program's file name in \"%~f0\".\r\n"
        "pause\r\n"
        "exit /b 1\r\n"
        ":module\r\n"
        "if not exist \"%built%\\%1.qvm\" goto removed\r\n"
        "copy /y \"%built%\\%1.qvm\" \"%dev%\\%1.qvm\" >nul\r\n"
        "if errorlevel 1 set \"failed=1\"\r\n"
        "exit /b\r\n"
        ":removed\r\n"
        "if exist \"%dev%\\%1.qvm\" del \"%dev%\\%1.qvm\"\r\n"
        "if exist \"%dev%\\%1.qvm\" set \"failed=1\"\r\n"
        "exit /b\r\n"
        ":notcopied\r\n"
        "echo The mod's modules could not be put into \"%dev%\": the game was not started.\r\n"
        "pause\r\n"
        "exit /b 1\r\n";
    EXPECT_EQ(today, launcher::Text("mymod", "quake3e.x64.exe", settings));

    // The form before the game port was passed is Tarnwick's own too, and
    // not today's.
    std::string before = today;
    // The older form is derived from today's text. Both pieces must occur in it word for word: if
    // find gave npos, erase and replace would throw std::out_of_range.
    before.erase(before.find(portLines), portLines.size());
    // The older start line neither clears rcon first nor passes %port%.
    before.replace(before.find(startLine), startLine.size(),
                   "\"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 "
                   "+set vm_ui 2%rcon%%options%& exit /b\r\n");
    std::string program;
    launcher::Settings read;
    // Read must still recognise the older form and get the program and all settings out of it,
    // while IsCurrentForm tells it apart from today's. Play relies on this pair to renew a
    // launcher without losing its settings.
    ASSERT_TRUE(launcher::Read(before, "mymod", program, read));
    EXPECT_EQ("quake3e.x64.exe", program);
    EXPECT_TRUE(settings == read);
    EXPECT_FALSE(launcher::IsCurrentForm(before, "mymod"));
}

// ProgramOf gives the name in lower case and without its folder, and keeps a missing ".exe"
// missing. Names in rem, :: and echo lines do not count, dedicated servers give an empty string,
// and a mod that is itself called quake3e is not mistaken for the program.
TEST(LauncherText, TheProgramIsReadFromALauncherAsWrittenOrEdited) {
    const struct Case {
        std::string text;
        const char* program;
    } cases[] = {
        {"quake3 +set fs_game mymod", "quake3"},
        {"quake3 +set fs_game mymod +set sv_pure 0", "quake3"},
        {"IOQuake3.x86_64.exe +set fs_game mymod", "ioquake3.x86_64.exe"},
        {"\"C:\\Games\\Quake III\\quake3e.x64.exe\" +set fs_game mymod", "quake3e.x64.exe"},
        {"@rem was quake3.exe\r\n:: and quake3e.exe\r\necho ioquake3.exe\r\nioquake3.exe +set fs_game m",
         "ioquake3.exe"},
        {"start \"\" /d C:\\q3 quake3e-vulkan.exe +set fs_game m", "quake3e-vulkan.exe"},
        {"ioq3ded.x86_64.exe +set dedicated 1 +set fs_game m", ""},
        {"quake3e.ded.x64.exe +set fs_game m", ""},
        {"", ""},
        {launcher::Text("m", "ioquake3.x86.exe"), "ioquake3.x86.exe"},
        {launcher::Text("quake3e", "quake3.exe"), "quake3.exe"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.program, launcher::ProgramOf(c.text)) << c.text;
        // The expected answer is worked out from the first eight characters, the length of
        // "ioquake3". An empty program compares unequal, so it is expected not to be ioquake3.
        EXPECT_EQ(std::string(c.program).compare(0, 8, "ioquake3") == 0, launcher::IsIoquake3(c.program))
            << c.text;
    }
}

TEST_F(Launcher, RunFromAnotherFolderItStartsItsProgramInTheGameFolder) {
    const struct Case {
        std::vector<std::string> programs;
        const char* started;
    } cases[] = {
        {{"quake3.exe"}, "quake3.exe"},
        {{"quake3.exe", "ioquake3.x86_64.exe"}, "ioquake3.x86_64.exe"},
        {{"quake3.exe", "quake3e.x64.exe"}, "quake3e.x64.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.started);
        // Clears the programs of the case before. A leftover ioquake3.x86_64.exe would be found
        // ahead of quake3e.x64.exe in the last case.
        for (const char* name : {"quake3.exe", "ioquake3.x86_64.exe", "quake3e.x64.exe"})
            DeleteFileA((game + "\\" + name).c_str());
        PlaceGame(c.programs);
        // Comes after PlaceGame, because the launcher is written with the program found in the
        // folder at that moment.
        dlg.WriteLauncher(mod);
        tarnwick_test::Captured run;
        EXPECT_EQ(Log(c.started), Play(&run)) << run.output;
        // The launcher's closing "exit /b" gives no number, so the code seen here is the one the
        // game left behind.
        EXPECT_EQ(0u, run.code) << run.output;
    }

    // A launcher whose program is gone says so.
    DeleteFileA((game + "\\quake3e.x64.exe").c_str());
    // The launcher on disk is that of the last case and still names quake3e.x64.exe. It is not
    // written again here, and quake3.exe, which is still in the folder, must not be started in its
    // place.
    ExpectNoStart("\"" + game + "\\quake3e.x64.exe\" was not found: put the game program's file name in");
}

// The launcher takes this path when the first seven characters of its program are "quake3e":
// quake3e.x64.exe qualifies, while quake3.exe gives "quake3." and skips the copying.
TEST_F(Launcher, ForQuake3eTheDevPk3dirHoldsExactlyTheModsModules) {
    PlaceGame({"quake3.exe", "quake3e.x64.exe"});
    dlg.WriteLauncher(mod);
    const std::string vm = mod + "\\vm\\", dev = mod + "\\zz-mymod-dev.pk3dir\\vm\\";
    // game.qvm is missing on purpose: the launcher copies qagame, cgame and ui and no other
    // module. The names are sorted, as FileNames returns them.
    const std::vector<std::string> all{"cgame.qvm", "qagame.qvm", "ui.qvm"};

    // The steps build on each other, since neither folder is emptied in between. After the failed
    // build, <mod>\vm holds cgame.qvm and ui.qvm, so the qagame.qvm copied by the earlier starts
    // has to disappear from the dev pk3dir.
    const struct Step {
        const char* what;
        std::vector<std::string> write;   // into <mod>\vm, with new bytes
        std::vector<std::string> remove;  // from <mod>\vm
        std::vector<std::string> dev;     // what the dev pk3dir then holds
    } steps[] = {
        // compile.bat leaves game.qvm and its copy qagame.qvm.
        {"a build", {"game.qvm", "qagame.qvm", "cgame.qvm", "ui.qvm"}, {}, all},
        {"a build of one module", {"cgame.qvm"}, {}, all},
        // A failed build leaves neither the module nor its copy.
        {"a failed build", {"cgame.qvm"}, {"game.qvm", "qagame.qvm"}, {"cgame.qvm", "ui.qvm"}},
        {"a module removed", {}, {"ui.qvm"}, {"cgame.qvm"}},
        {"a build again", {"game.qvm", "qagame.qvm", "ui.qvm"}, {}, all},
    };
    int generation = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // The number goes into the bytes of each module written, so that a copy left over from an
        // earlier step differs from the new one and fails the comparison below.
        ++generation;
        for (const std::string& name : step.write)
            WriteBytes(vm + name, "; module " + name + " of build " + std::to_string(generation));
        for (const std::string& name : step.remove) DeleteFileA((vm + name).c_str());
        EXPECT_EQ(Log("quake3e.x64.exe"), Play());
        EXPECT_EQ(step.dev, FileNames(dev));
        for (const std::string& name : step.dev)
            EXPECT_EQ(ReadBytes(vm + name), ReadBytes(dev + name)) << name;
    }

    // A module that cannot be put there starts no game with the old one.
    WriteBytes(vm + "cgame.qvm", "; a newer cgame");
    {
        // While this object lives, the launcher's copy onto cgame.qvm fails, which sets "failed"
        // and leads to the message. The block ends its life, so the next Play can copy the newer
        // module.
        tarnwick_test::HeldFile held(dev + "cgame.qvm");
        ASSERT_TRUE(held.held());
        ExpectNoStart("The mod's modules could not be put into \"" + mod +
                      "\\zz-mymod-dev.pk3dir\\vm\": the game was not started.");
    }
    EXPECT_EQ(Log("quake3e.x64.exe"), Play());
    EXPECT_EQ("; a newer cgame", ReadBytes(dev + "cgame.qvm"));

    // Other programs get no pk3dir.
    RemoveTree(mod + "\\zz-mymod-dev.pk3dir");
    DeleteFileA((game + "\\quake3e.x64.exe").c_str());
    // Written again after quake3e.x64.exe is deleted, so that it names quake3.exe. The pk3dir was
    // removed first, so finding one afterwards would mean that this launcher had made it.
    dlg.WriteLauncher(mod);
    EXPECT_EQ(Log("quake3.exe"), Play());
    EXPECT_FALSE(Exists(mod + "\\zz-mymod-dev.pk3dir"));
}

// A pk3 as the game reads it: a zip of stored entries with its central
// directory.
std::string Pk3(const std::vector<std::pair<std::string, std::string>>& entries) {
    // Appends the lowest `size` bytes of a value, least significant first, as zip wants them:
    // 0x04034b50 in 4 bytes becomes 50 4b 03 04.
    auto put = [](std::string& out, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    auto crc32 = [](const std::string& bytes) {
        uint32_t crc = 0xffffffffu;
        for (unsigned char c : bytes) {
            crc ^= c;
            // One bit of the usual CRC-32 at a time. 0 - (crc & 1) is all ones when the lowest bit
            // is set and zero otherwise, so the polynomial is applied just when it is due.
            for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
        }
        return ~crc;
    };
    std::string local, central;
    for (const auto& entry : entries) {
        // Must be taken before the header is appended, because the central record names the place
        // where the local header starts. A first entry maps/x.bsp holding IBSP takes 30 + 10 + 4 =
        // 44 bytes, so the second one starts at 44.
        const uint32_t offset = static_cast<uint32_t>(local.size());
        const uint32_t crc = crc32(entry.second), size = static_cast<uint32_t>(entry.second.size());
        const uint32_t nameSize = static_cast<uint32_t>(entry.first.size());
        put(local, 0x04034b50, 4);
        // The third field is the method, 0 for stored, which is why the size is written twice
        // below: packed and unpacked are the same. 0x21 is the earliest date the format can hold,
        // with month and day both 1.
        put(local, 20, 2), put(local, 0, 2), put(local, 0, 2), put(local, 0, 2), put(local, 0x21, 2);
        put(local, crc, 4), put(local, size, 4), put(local, size, 4), put(local, nameSize, 2),
            put(local, 0, 2);
        local += entry.first + entry.second;
        put(central, 0x02014b50, 4);
        put(central, 20, 2), put(central, 20, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 2);
        put(central, 0x21, 2), put(central, crc, 4), put(central, size, 4), put(central, size, 4);
        put(central, nameSize, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 2),
            put(central, 0, 2);
        put(central, 0, 4), put(central, offset, 4);
        central += entry.first;
    }
    std::string end;
    put(end, 0x06054b50, 4), put(end, 0, 2), put(end, 0, 2);
    put(end, static_cast<uint32_t>(entries.size()), 2), put(end, static_cast<uint32_t>(entries.size()), 2);
    // The directory follows the local part directly, so the size of that part is also the
    // directory's offset. The order of the three parts in the return value must stay as it is for
    // that to hold.
    put(end, static_cast<uint32_t>(central.size()), 4), put(end, static_cast<uint32_t>(local.size()), 4);
    put(end, 0, 2);
    return local + central + end;
}

// ioquake3's home folder for the test's mod, %APPDATA%\Quake3\<mod>, in
// the prefix's real profile.
class PlayMod : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        game = tmp / "Quake3";
        // The home folder lies outside the temporary folder, so the process number in the mod's
        // name keeps test processes running at the same time out of each other's files.
        modName = "launchertest" + std::to_string(GetCurrentProcessId());
        mod = game + "\\" + modName;
        for (const std::string& d : {game, mod}) CreateDirectoryA(d.c_str(), nullptr);
        dlg.m_strGameDir = game;
        WriteProject(2, mod, "My Mod", 1);
        dlg.LoadProjects();
        SelectProject(2);
        char appData[MAX_PATH] = {};
        ASSERT_TRUE(SUCCEEDED(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData)));
        // Just the parent is made here. The mod's own home folder is left for the tests to create,
        // as the first Play needs it absent.
        CreateDirectoryA((std::string(appData) + "\\Quake3").c_str(), nullptr);
        home = std::string(appData) + "\\Quake3\\" + modName;
    }
    void TearDown() override {
        // The temporary folder does not cover this one, so it has to be removed by hand. The
        // Quake3 folder above it stays, since it may hold a real player's files.
        RemoveTree(home);
        MainDialogTest::TearDown();
    }
    // Builds the whole question, with the files as full paths in the order given, so callers must
    // list them in the order in which the program reports them.
    std::string Question(const std::vector<std::string>& files) const {
        std::string list;
        for (const std::string& file : files) list += "\r\n" + home + "\\" + file;
        return "ioquake3 loads these files of its home folder in place of the modules you built, so the game "
               "would not run your build:" +
               list + "\r\n\r\nStart the game anyway?";
    }

    TempDir tmp;
    std::string game, modName, mod, home;
};

TEST_F(PlayMod, WithIoquake3ItAsksWhenTheHomeFolderHoldsModulesAndNoStartsNothing) {
    WriteBytes(game + "\\quake3.exe", "MZ");
    WriteBytes(game + "\\ioquake3.x86_64.exe", "MZ");
    // Names ioquake3.x86_64.exe, which comes before quake3.exe in the search; with quake3.exe
    // there would be no question to test.
    dlg.WriteLauncher(mod);
    const std::string launcher = game + "\\" + modName + ".bat";

    // Nothing there, or nothing with modules: no question.
    person.ExpectLaunch();
    dlg.OnPlayMod();
    CreateDirectoryA(home.c_str(), nullptr);
    CreateDirectoryA((home + "\\maps").c_str(), nullptr);
    WriteBytes(home + "\\maps\\x.bsp", "IBSP");
    // The folder vmx begins like vm but is another one, so this pk3 must not count as holding
    // modules.
    WriteBytes(home + "\\maps.pk3", Pk3({{"maps/x.bsp", "IBSP"}, {"vmx/readme.txt", "no module"}}));
    WriteBytes(home + "\\q3config.cfg", "seta name x\r\n");
    person.ExpectLaunch();
    dlg.OnPlayMod();
    EXPECT_EQ(2u, person.launches.size());

    // A module, a pk3 with modules (a server's download) and a folder read
    // as a pk3: each is named; No starts nothing, Yes starts the game.
    CreateDirectoryA((home + "\\vm").c_str(), nullptr);
    WriteBytes(home + "\\vm\\cgame.qvm", "old");
    // VM in capitals must be recognised like vm.
    WriteBytes(home + "\\zz-server.pk3", Pk3({{"scripts/x.shader", "x"}, {"VM/qagame.qvm", "old"}}));
    CreateDirectoryA((home + "\\old.pk3dir").c_str(), nullptr);
    CreateDirectoryA((home + "\\old.pk3dir\\vm").c_str(), nullptr);
    WriteBytes(home + "\\old.pk3dir\\vm\\ui.qvm", "old");
    // Loose modules come first, then the pk3, then the pk3dir. The pk3 is reported by its own
    // name, the module in the pk3dir by its path.
    const std::string question = Question({"vm\\cgame.qvm", "zz-server.pk3", "old.pk3dir\\vm\\ui.qvm"});
    person.ExpectMessage(question, IDNO);
    dlg.OnPlayMod();
    EXPECT_EQ(2u, person.launches.size());
    person.ExpectMessage(question, IDYES);
    person.ExpectLaunch();
    dlg.OnPlayMod();
    ASSERT_EQ(3u, person.launches.size());
    EXPECT_EQ(launcher, person.launches.back().file);

    // A launcher the person pointed at ioquake3 asks too; one that starts
    // another program does not.
    const struct Case {
        const char* text;
        bool asks;
    } cases[] = {
        {"ioquake3.exe +set fs_game %s +set sv_pure 0", true},
        {"quake3 +set fs_game %s +set sv_pure 0", false},
        {"quake3e.x64.exe +set fs_game %s +set sv_pure 0", false},
    };
    // Leaves vm\cgame.qvm as the one file to be named. It stays for all three cases, so whether
    // Play asks depends on the launcher's program alone.
    DeleteFileA((home + "\\zz-server.pk3").c_str());
    RemoveTree(home + "\\old.pk3dir");
    for (const Case& c : cases) {
        std::string text = c.text;
        text.replace(text.find("%s"), 2, modName);
        WriteBytes(launcher, text);
        if (c.asks) person.ExpectMessage(Question({"vm\\cgame.qvm"}), IDNO);
        if (!c.asks) person.ExpectLaunch();
        // Launches add up over the whole test, so each case is measured against the count just
        // before it: No adds none, a start without a question adds one.
        const size_t before = person.launches.size();
        dlg.OnPlayMod();
        EXPECT_EQ(before + (c.asks ? 0 : 1), person.launches.size()) << c.text;
    }
}

// Play writes Tarnwick's own launcher of the form before the game port
// anew before it starts it: that form passes no port and leaves the
// password in the game's environment.
TEST_F(PlayMod, ALauncherOfAnOlderFormOfTarnwicksOwnIsWrittenAnewBeforeTheStart) {
    WriteBytes(game + "\\quake3.exe", "MZ");
    launcher::Settings settings;
    settings.map = "q3dm1";
    settings.bots = "3";
    std::string before = launcher::Text(modName, "quake3.exe", settings);
    const size_t portFrom = before.find("rem The game port"), portTo = before.find(":ported\r\n");
    ASSERT_NE(std::string::npos, portTo);
    // Cuts from the port's first remark to the end of the line after the label. ":ported" and its
    // line end are 9 characters, so portTo + 9 is the start of the line that clears
    // TARNWICK_GAME_PORT, and the + 2 takes that line's own end along.
    before.erase(portFrom, before.find("\r\n", portTo + 9) + 2 - portFrom);
    const std::string now =
        "rem starts: a launcher rewritten while the game runs is not read on. The\r\n"
        "rem game keeps vm_game, vm_cgame and vm_ui in its configuration: 2 runs the\r\n"
        "rem mod's bytecode again after a start with its native modules.\r\n"
        "set \"rcon=\" & \"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0 +set vm_game 2 +set "
        "vm_cgame 2 +set vm_ui 2%rcon%%port%";
    ASSERT_NE(std::string::npos, before.find(now));
    // This form is older than the one in the LauncherText test: its start line also lacks the
    // three vm settings. The tail with %options% and "exit /b" is left in place behind the
    // replaced piece.
    before.replace(before.find(now), now.size(),
                   "rem starts: a launcher rewritten while the game runs is not read on.\r\n"
                   "\"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0%rcon%");
    const std::string launcherPath = game + "\\" + modName + ".bat";
    WriteBytes(launcherPath, before);
    // Without this the test could pass for the wrong reason, as a launcher already in today's form
    // has nothing to renew.
    ASSERT_FALSE(launcher::IsCurrentForm(before, modName));

    person.ExpectLaunch();
    dlg.OnPlayMod();
    EXPECT_EQ(1u, person.launches.size());
    // Map q3dm1 and 3 bots must come through: Play has to read them from the old text before it
    // writes the new one.
    EXPECT_EQ(launcher::Text(modName, "quake3.exe", settings), ReadBytes(launcherPath));

    // A launcher the person edited is started as it stands.
    const std::string edited = launcher::Text(modName, "quake3.exe", settings) + "rem my own line\r\n";
    WriteBytes(launcherPath, edited);
    person.ExpectLaunch();
    dlg.OnPlayMod();
    EXPECT_EQ(edited, ReadBytes(launcherPath));
}

}  // namespace

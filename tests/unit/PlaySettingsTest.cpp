// Play Settings and what Play Mod passes: the maps the dialog offers, the
// settings written into the launcher and read back from it, an older
// launcher kept beside the new one, the launcher as cmd runs it (every
// setting and the console password reach the game; a launcher rewritten
// while its game runs is not read on), and the password handed to the
// launcher's environment for one start alone.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/Interaction.h"
#include "common/ConsoleRecord.h"
#include "play/Launcher.h"
#include "play/Maps.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/Processes.h"
#include "support/Registry.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ModalRun;
using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

const DWORD kRunLimitMs = 60000;
const char kPassword[] = "0123456789abcdef0123456789ABCDEF";

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadBytesOrEmpty(const std::string& path) {
    return Exists(path) ? ReadBytes(path) : std::string();
}

void MakeDirectories(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) CreateDirectoryA(folder.c_str(), nullptr);
}

// A pk3 as the game reads it: stored entries and the central directory.
std::string Pk3(const std::vector<std::string>& names) {
    auto put = [](std::string& out, uint32_t value, int size) {
        for (int i = 0; i < size; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    };
    std::string local, central;
    for (const std::string& name : names) {
        const uint32_t offset = static_cast<uint32_t>(local.size());
        const uint32_t length = static_cast<uint32_t>(name.size());
        put(local, 0x04034b50, 4), put(local, 20, 2), put(local, 0, 2), put(local, 0, 2), put(local, 0, 4);
        put(local, 0, 4), put(local, 0, 4), put(local, 0, 4), put(local, length, 2), put(local, 0, 2);
        local += name;
        put(central, 0x02014b50, 4), put(central, 20, 2), put(central, 20, 2), put(central, 0, 2);
        put(central, 0, 2), put(central, 0, 4), put(central, 0, 4), put(central, 0, 4), put(central, 0, 4);
        put(central, length, 2), put(central, 0, 2), put(central, 0, 2), put(central, 0, 2),
            put(central, 0, 2);
        put(central, 0, 4), put(central, offset, 4);
        central += name;
    }
    std::string end;
    put(end, 0x06054b50, 4), put(end, 0, 2), put(end, 0, 2);
    put(end, static_cast<uint32_t>(names.size()), 2), put(end, static_cast<uint32_t>(names.size()), 2);
    put(end, static_cast<uint32_t>(central.size()), 4), put(end, static_cast<uint32_t>(local.size()), 4);
    // A comment, as some zip programs write: the end record is found before it.
    put(end, 7, 2);
    return local + central + end + "comment";
}

// A game folder (blanks, parentheses and "&" in its name, as a game may lie
// in "C:\Program Files\Quake III Arena") with the mod in it, and the stand-in
// game as quake3.exe.
class Play : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        game = tmp / "Quake III Arena (1.32) & more";
        elsewhere = tmp / "elsewhere";
        modName = "playtest" + std::to_string(GetCurrentProcessId());
        mod = game + "\\" + modName;
        launcher = game + "\\" + modName + ".bat";
        MakeDirectories({game, elsewhere, mod, mod + "\\vm", game + "\\baseq3"});
        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = game + "\\source";
        WriteProject(1, game + "\\source", "Quake III Original Source", 0);
        WriteProject(2, mod, "My Mod", 1);
        dlg.LoadProjects();
        SelectProject(2);
        std::string why;
        ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\quake3.exe", game + "\\quake3.exe", why)) << why;
        home = play::Ioquake3Home();
        ASSERT_FALSE(home.empty());
        CreateDirectoryA(home.c_str(), nullptr);
    }
    void TearDown() override {
        RemoveTree(home + "\\" + modName);
        DeleteFileA(console::RecordFile(mod + "\\vm").c_str());
        MainDialogTest::TearDown();
    }

    // Runs the launcher with Wine's cmd from another folder: what the
    // stand-in game recorded as its arguments, or "(no game)".
    // `port`, when given, is handed to it as Play hands the game port.
    std::string Run(const std::string& environmentValue = std::string(), bool setEnvironment = false,
                    const char* port = nullptr) {
        DeleteFileA((game + "\\quake3.log").c_str());
        tarnwick_test::ScopedEnvironment password(launcher::kPasswordVariable,
                                                  setEnvironment ? environmentValue.c_str() : nullptr);
        tarnwick_test::ScopedEnvironment gamePort(launcher::kPortVariable, port);
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, MAX_PATH);
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            std::string(system) + "\\cmd.exe", "cmd /d /c \"\"" + launcher + "\"\"", elsewhere, kRunLimitMs);
        EXPECT_TRUE(run.started) << run.why;
        EXPECT_TRUE(run.ended) << run.output;
        if (!Exists(game + "\\quake3.log")) return "(no game) " + run.output;
        const std::string log = ReadBytes(game + "\\quake3.log");
        EXPECT_EQ(game + "\n" + game + "\\quake3.exe\n", log.substr(log.find('\n') + 1));
        return log.substr(0, log.find('\n'));
    }

    // Play Settings with the dialog played by `script`.
    void Settings(std::function<void(ModalRun&)> script) {
        person.ExpectModal(IDD_PLAY_SETTINGS, std::move(script));
        dlg.OnPlaySettings();
    }

    TempDir tmp;
    std::string game, elsewhere, modName, mod, launcher, home;
};

TEST_F(Play, TheMapsOfferedAreThoseTheGameFindsThatABatchCanCarry) {
    WriteBytes(
        game + "\\baseq3\\pak0.pk3",
        Pk3({"maps/q3dm17.bsp", "maps/q3dm1.bsp", "maps/q3dm1.aas", "levelshots/q3dm1.jpg",
             "maps/sub/deep.bsp", "maps/two words.bsp", "maps/a&b.bsp", "maps/100%.bsp", "maps/.bsp"}));
    WriteBytes(game + "\\baseq3\\broken.pk3", "PK no zip at all");
    MakeDirectories({game + "\\baseq3\\maps", mod + "\\maps", mod + "\\zz-dev.pk3dir",
                     mod + "\\zz-dev.pk3dir\\maps", game + "\\other", game + "\\other\\maps"});
    WriteBytes(game + "\\baseq3\\maps\\loose_base.bsp", "IBSP");
    WriteBytes(game + "\\baseq3\\maps\\(copy).bsp", "IBSP");
    WriteBytes(mod + "\\maps.pk3", Pk3({"MAPS/Q3DM1.BSP", "maps/oa_dm1.bsp", "maps/my-map.v2.bsp"}));
    WriteBytes(mod + "\\zz-dev.pk3dir\\maps\\dirmap.bsp", "IBSP");
    WriteBytes(mod + "\\maps\\loose_mod.bsp", "IBSP");
    WriteBytes(mod + "\\maps\\notamap.txt", "x");
    // Another mod's maps are not the game's with this mod.
    WriteBytes(game + "\\other\\maps\\othermod.bsp", "IBSP");
    MakeDirectories({home + "\\" + modName});
    WriteBytes(home + "\\" + modName + "\\downloaded.pk3", Pk3({"maps/fromserver.bsp"}));

    const std::vector<std::string> expected{"dirmap",    "fromserver", "loose_base", "loose_mod",
                                            "my-map.v2", "oa_dm1",     "q3dm1",      "q3dm17"};
    EXPECT_EQ(expected, play::AvailableMaps(game, modName, home));

    // The dialog offers them, on a launcher that New Mod wrote.
    dlg.WriteLauncher(mod);
    Settings([&](ModalRun& run) {
        HWND list = run.Item(IDC_PLAY_MAP);
        std::vector<std::string> offered;
        for (int i = 0; i < SendMessageA(list, CB_GETCOUNT, 0, 0); ++i) {
            char text[64] = {};
            SendMessageA(list, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
            offered.push_back(text);
        }
        EXPECT_EQ(expected, offered);
        run.Escape();
    });
}

// A pk3 whose end record claims a central directory larger than the file,
// or larger than any pk3 the game reads, is damaged: the map list passes it
// over without reading the claim into memory, lets go of the file, and
// lists the maps of the good pk3 beside it.
TEST(MapList, ADamagedPk3IsPassedOverAndLetGo) {
    TempDir dir;
    const std::string folder = dir.path();
    WriteBytes(folder + "\\good.pk3", Pk3({"maps/good.bsp"}));
    const auto put = [](std::string& bytes, size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    // The end record stands 22 bytes and the comment ("comment") from the
    // end; its directory size at 12, its offset at 16.
    std::string larger = Pk3({"maps/larger.bsp"});
    put(larger, larger.size() - 7 - 22 + 12, 0x7fffffff);
    WriteBytes(folder + "\\larger.pk3", larger);
    // A file of more than the largest directory (mostly a hole, which takes
    // no disk), whose directory at its start is whole and names a map, and
    // whose end record says the directory runs to the end record.
    const std::string small = Pk3({"maps/huge.bsp"});
    const uint32_t local = static_cast<uint32_t>(30 + std::string("maps/huge.bsp").size());
    const std::string directory = small.substr(local, small.size() - 7 - 22 - local);
    const uint64_t size = play::kMaxZipDirectory + 4096ull;
    {
        HANDLE file = CreateFileA((folder + "\\huge.pk3").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        DWORD wrote = 0;
        ASSERT_TRUE(WriteFile(file, directory.data(), static_cast<DWORD>(directory.size()), &wrote, nullptr));
        std::string end = small.substr(small.size() - 22 - 7, 22);
        put(end, 12, static_cast<uint32_t>(size - 22));
        put(end, 16, 0);
        end[20] = end[21] = 0;  // no comment
        LARGE_INTEGER at;
        at.QuadPart = static_cast<LONGLONG>(size - 22);
        ASSERT_TRUE(SetFilePointerEx(file, at, nullptr, FILE_BEGIN));
        ASSERT_TRUE(WriteFile(file, end.data(), 22, &wrote, nullptr));
        CloseHandle(file);
    }

    std::vector<std::string> names;
    EXPECT_TRUE(play::ZipEntryNames(folder + "\\good.pk3", names));
    EXPECT_EQ(std::vector<std::string>{"maps/good.bsp"}, names);
    for (const char* damaged : {"larger.pk3", "huge.pk3"}) {
        const std::string path = folder + "\\" + damaged;
        EXPECT_FALSE(play::ZipEntryNames(path, names)) << damaged;
        EXPECT_TRUE(names.empty()) << damaged;
        // No handle is left open on it: it can be opened without sharing.
        HANDLE file =
            CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(INVALID_HANDLE_VALUE, file) << damaged;
        CloseHandle(file);
    }
    EXPECT_EQ(std::vector<std::string>{"good"}, play::MapsOfFolder(folder));
}

TEST_F(Play, SettingsAreWrittenIntoTheLauncherAndReadBackFromIt) {
    dlg.WriteLauncher(mod);
    EXPECT_EQ(launcher::Text(modName, "quake3.exe"), ReadBytes(launcher));
    // What New Mod writes opens the menu.
    EXPECT_EQ("+set fs_game " + modName +
                  " +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set g_gametype 0 +set "
                  "bot_minplayers 0 +set g_spSkill 2",
              Run());

    Settings([&](ModalRun& run) {
        EXPECT_EQ("", run.Text(IDC_PLAY_MAP));
        EXPECT_EQ("0  Free for all", run.Text(IDC_PLAY_GAMETYPE));
        EXPECT_EQ("0", run.Text(IDC_PLAY_BOTS));
        EXPECT_EQ("2  Bring It On", run.Text(IDC_PLAY_SKILL));
        run.SetText(IDC_PLAY_MAP, "oa_dm1");
        SendMessageA(run.Item(IDC_PLAY_GAMETYPE), CB_SETCURSEL, 3, 0);
        run.SetText(IDC_PLAY_BOTS, "6");
        SendMessageA(run.Item(IDC_PLAY_SKILL), CB_SETCURSEL, 4, 0);
        run.SetText(IDC_PLAY_MORE, "+set timelimit 10 +set sv_hostname \"my (test) server\"");
        run.Click(IDOK);
    });
    std::string program;
    launcher::Settings read;
    ASSERT_TRUE(launcher::Read(ReadBytes(launcher), modName, program, read)) << ReadBytes(launcher);
    EXPECT_EQ("quake3.exe", program);
    EXPECT_EQ("oa_dm1", read.map);
    EXPECT_EQ("4", read.gametype);
    EXPECT_EQ("6", read.bots);
    EXPECT_EQ("5", read.skill);
    EXPECT_EQ("+set timelimit 10 +set sv_hostname \"my (test) server\"", read.more);
    EXPECT_NE(std::string::npos, ReadBytes(launcher).find("set \"more=+set timelimit 10 +set sv_hostname "
                                                          "\"my (test) server\"\"\r\n"));
    EXPECT_EQ("+set fs_game " + modName +
                  " +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set g_gametype 4 +set "
                  "bot_minplayers 6 +set g_spSkill 5 +set timelimit 10 "
                  "+set sv_hostname \"my (test) server\" +devmap oa_dm1",
              Run());

    // The dialog shows them again; an empty map is the menu again.
    Settings([&](ModalRun& run) {
        EXPECT_EQ("oa_dm1", run.Text(IDC_PLAY_MAP));
        EXPECT_EQ("4  Capture the flag", run.Text(IDC_PLAY_GAMETYPE));
        EXPECT_EQ("6", run.Text(IDC_PLAY_BOTS));
        EXPECT_EQ("5  Nightmare!", run.Text(IDC_PLAY_SKILL));
        run.SetText(IDC_PLAY_MAP, "");
        run.SetText(IDC_PLAY_MORE, "");
        run.Click(IDOK);
    });
    EXPECT_EQ("+set fs_game " + modName +
                  " +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set g_gametype 4 +set "
                  "bot_minplayers 6 +set g_spSkill 5",
              Run());

    // A person's own values in the launcher: kept, and an empty one is not
    // passed.
    std::string text = ReadBytes(launcher);
    text.replace(text.find("set \"gametype=4\""), 16, "set \"gametype=\"");
    text.replace(text.find("set \"skill=5\""), 13, "set \"skill=\"");
    text.replace(text.find("set \"bots=6\""), 12, "set \"bots=12\"");
    WriteBytes(launcher, text);
    EXPECT_EQ("+set fs_game " + modName +
                  " +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set bot_minplayers 12",
              Run());
    Settings([&](ModalRun& run) {
        EXPECT_EQ("(not passed)", run.Text(IDC_PLAY_GAMETYPE));
        EXPECT_EQ("12", run.Text(IDC_PLAY_BOTS));
        run.Click(IDOK);
    });
    EXPECT_EQ(text, ReadBytes(launcher));
}

TEST_F(Play, WhatCannotBeWrittenIsRefusedAndTheDialogStays) {
    dlg.WriteLauncher(mod);
    const std::string before = ReadBytes(launcher);
    const struct Case {
        int control;
        const char* typed;
        const char* message;
    } cases[] = {
        {IDC_PLAY_MAP, "two words",
         "The map name \"two words\" cannot be passed to the game: a map name may hold only letters, digits, "
         "\"_\", \"-\" and \".\"."},
        {IDC_PLAY_MAP, "a&b", nullptr},
        {IDC_PLAY_BOTS, "many", "The players to fill with bots must be a number from 0 to 64."},
        {IDC_PLAY_BOTS, "65", "The players to fill with bots must be a number from 0 to 64."},
        {IDC_PLAY_MORE, "+set x 1 & del *.*",
         "The further arguments cannot hold \"&\": the launcher would read it as a command of its own."},
        {IDC_PLAY_MORE, "+set x \"a|b\"", nullptr},
        {IDC_PLAY_MORE, "+set x \"open", "The further arguments have a quote that is not closed."},
        {IDC_PLAY_MORE, "+set x 100%", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Settings([&](ModalRun& run) {
            run.SetText(c.control, c.typed);
            if (c.message)
                person.ExpectMessage(c.message);
            else
                person.ExpectMessageStart("The ");
            run.Click(IDOK);
            EXPECT_FALSE(run.Ended());
            run.Escape();
        });
        EXPECT_EQ(before, ReadBytes(launcher));
    }

    // The game source has no launcher to set.
    SelectProject(1);
    person.ExpectMessage("The game source is no mod: it has no launcher and no play settings. Select a mod.");
    dlg.OnPlaySettings();
}

// The game source is known by its folder, as every other command knows it,
// whatever number the store gave it: a mod listed as project 1 has its
// settings, the source listed under another number has none.
TEST_F(Play, TheGameSourceIsKnownByItsFolderWhateverItsNumber) {
    WriteProject(1, mod, "My Mod", 0);
    WriteProject(2, game + "\\Source\\", "Quake III Original Source", 0);
    dlg.LoadProjects();
    dlg.WriteLauncher(mod);
    const std::string before = ReadBytes(launcher);

    SelectProject(2);
    person.ExpectMessage("The game source is no mod: it has no launcher and no play settings. Select a mod.");
    dlg.OnPlaySettings();
    EXPECT_FALSE(Exists(game + "\\source.bat"));

    SelectProject(1);
    Settings([&](ModalRun& run) {
        EXPECT_EQ("2  Bring It On", run.Text(IDC_PLAY_SKILL));
        run.Escape();
    });
    EXPECT_EQ(0u, person.Pending());
    EXPECT_EQ(before, ReadBytes(launcher));
}

TEST_F(Play, ALauncherOfTheFormBeforeItAskedForTheBytecodeIsTarnwicksAndGetsTodaysForm) {
    // The form before: the start line left vm_game, vm_cgame and vm_ui as
    // the game kept them, so a Play after a Debug Mod ran the libraries.
    launcher::Settings settings;
    settings.map = "q3dm1";
    settings.bots = "3";
    std::string before = launcher::Text(modName, "quake3.exe", settings);
    const std::string now =
        "rem starts: a launcher rewritten while the game runs is not read on. The\r\n"
        "rem game keeps vm_game, vm_cgame and vm_ui in its configuration: 2 runs the\r\n"
        "rem mod's bytecode again after a start with its native modules.\r\n"
        "set \"rcon=\" & \"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0 +set vm_game 2 +set "
        "vm_cgame 2 +set vm_ui 2%rcon%%port%";
    ASSERT_NE(std::string::npos, before.find(now));
    // Nor did it pass a game port.
    const size_t portFrom = before.find("rem The game port"), portTo = before.find(":ported\r\n");
    ASSERT_NE(std::string::npos, portTo);
    before.erase(portFrom, before.find("\r\n", portTo + 9) + 2 - portFrom);
    before.replace(before.find(now), now.size(),
                   "rem starts: a launcher rewritten while the game runs is not read on.\r\n"
                   "\"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0%rcon%");
    WriteBytes(launcher, before);
    EXPECT_EQ("+set fs_game " + modName +
                  " +set sv_pure 0 +set g_gametype 0 +set bot_minplayers 3 +set g_spSkill 2 +devmap q3dm1",
              Run());
    std::string program;
    launcher::Settings read;
    ASSERT_TRUE(launcher::Read(before, modName, program, read));
    EXPECT_TRUE(settings == read);
    EXPECT_FALSE(launcher::IsCurrentForm(before, modName));
    EXPECT_TRUE(launcher::IsCurrentForm(launcher::Text(modName, "quake3.exe", settings), modName));

    // Play Settings reads it without a question and writes today's form.
    Settings([&](ModalRun& run) {
        EXPECT_EQ("q3dm1", run.Text(IDC_PLAY_MAP));
        run.Click(IDOK);
    });
    EXPECT_EQ(launcher::Text(modName, "quake3.exe", settings), ReadBytes(launcher));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((launcher + ".bak").c_str()));
    EXPECT_EQ("+set fs_game " + modName +
                  " +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set g_gametype 0 +set "
                  "bot_minplayers 3 +set g_spSkill 2 +devmap q3dm1",
              Run());
}

TEST_F(Play, AnOlderLauncherIsRewrittenOnlyAfterAQuestionAndKeptBesideIt) {
    const struct Case {
        const char* what;
        std::string text;
        const char* program;  // what the new one starts
    } cases[] = {
        {"the one line of old", "quake3 +set fs_game " + modName, "quake3.exe"},
        {"a launcher of the last form",
         "@echo off\r\nsetlocal\r\nset \"folder=" + game +
             "\"\r\nset \"program=quake3.exe\"\r\nset \"mod=" + modName +
             "\"\r\ncd /d \"%folder%\"\r\n\"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0\r\n",
         "quake3.exe"},
        {"today's form edited elsewhere", launcher::Text(modName, "quake3.exe") + "rem my own line\r\n",
         "quake3.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {".bat.bak", ".bat.bak1", ".bat.bak2"})
            DeleteFileA((game + "\\" + modName + name).c_str());
        WriteBytes(launcher, c.text);
        // A backup there already stays as it is.
        WriteBytes(launcher + ".bak", "an earlier backup");
        const std::string question =
            "The launcher " + launcher +
            " is of an older form, or was edited, so Tarnwick cannot find its play settings in it.\r\n\r\n"
            "Write it anew in today's form, starting " +
            c.program + ", with the settings you choose? Its text is kept as " + launcher + ".bak1.";

        person.ExpectMessage(question, IDNO);
        dlg.OnPlaySettings();
        EXPECT_EQ(c.text, ReadBytes(launcher));
        EXPECT_FALSE(Exists(launcher + ".bak1"));

        person.ExpectMessage(question, IDYES);
        Settings([&](ModalRun& run) {
            EXPECT_EQ("", run.Text(IDC_PLAY_MAP));
            run.SetText(IDC_PLAY_MAP, "q3dm17");
            run.Click(IDOK);
        });
        launcher::Settings settings;
        settings.map = "q3dm17";
        EXPECT_EQ(launcher::Text(modName, c.program, settings), ReadBytes(launcher));
        EXPECT_EQ(c.text, ReadBytes(launcher + ".bak1"));
        EXPECT_EQ("an earlier backup", ReadBytes(launcher + ".bak"));
    }

    // A launcher a person pointed at another program keeps that program.
    WriteBytes(launcher, "ioquake3.x86_64.exe +set fs_game " + modName);
    person.ExpectMessageStart("The launcher " + launcher + " is of an older form", IDYES);
    Settings([&](ModalRun& run) { run.Click(IDOK); });
    std::string program;
    launcher::Settings read;
    EXPECT_TRUE(launcher::Read(ReadBytes(launcher), modName, program, read));
    EXPECT_EQ("ioquake3.x86_64.exe", program);

    // With no launcher at all, one is written without a question.
    DeleteFileA(launcher.c_str());
    Settings([&](ModalRun& run) { run.Click(IDOK); });
    EXPECT_EQ(launcher::Text(modName, "quake3.exe"), ReadBytes(launcher));
}

TEST_F(Play, TheLauncherPassesTheConsolePasswordOnlyWhenItIsThirtyTwoHexDigits) {
    launcher::Settings settings;
    settings.map = "q3dm1";
    WriteBytes(launcher, launcher::Text(modName, "quake3.exe", settings));
    const std::string start = "+set fs_game " + modName +
                              " +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2",
                      rest = " +set g_gametype 0 +set bot_minplayers 0 +set g_spSkill 2 +devmap q3dm1";
    const struct Case {
        const char* value;
        bool passed;
    } cases[] = {
        {kPassword, true},
        {"0123456789abcdef0123456789abcde", false},
        {"0123456789abcdef0123456789abcdef0", false},
        {"0123456789abcdef0123456789abcdeg", false},
        {"0123456789abcdef=123456789abcdef", false},
        {"0123456789abcdef 123456789abcdef", false},
        {"a&echo injected>injected.txt", false},
        {"x\" & echo injected>injected.txt & \"", false},
        {"0123456789abcdef)&echo injected>injected.txt", false},
        {"%PATH%", false},
        {"!PATH!", false},
    };
    EXPECT_EQ(start + rest, Run());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(start + (c.passed ? std::string(" +set rconPassword ") + c.value : "") + rest,
                  Run(c.value, true));
        EXPECT_FALSE(Exists(elsewhere + "\\injected.txt"));
        EXPECT_FALSE(Exists(game + "\\injected.txt"));
    }
}

// The game port goes on the command line only as one of the ten game ports,
// written by the launcher itself; and the game's environment holds neither
// the password nor the variables that carried it.
TEST_F(Play, TheLauncherPassesTheGamePortOnlyWhenItIsOneOfTheTen) {
    WriteBytes(launcher, launcher::Text(modName, "quake3.exe"));
    const std::string start =
                          "+set fs_game " + modName +
                          " +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set rconPassword " +
                          kPassword,
                      rest = " +set g_gametype 0 +set bot_minplayers 0 +set g_spSkill 2";
    const struct Case {
        const char* value;
        bool passed;
    } cases[] = {
        {"27960", true},
        {"27969", true},
        {"", false},
        {"2796", false},
        {"27970", false},
        {"27959", false},
        {"027960", false},
        {"27960 +exec x", false},
        {"27960&calc", false},
        {"27960=", false},
        {"=27960", false},
        {"2796=0", false},
        {"27960&echo injected>injected.txt", false},
        {"x\" & echo injected>injected.txt & \"", false},
        {"%TARNWICK_CONSOLE_PASSWORD%", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(start + (c.passed ? std::string(" +set net_port ") + c.value : "") + rest,
                  Run(kPassword, true, c.value));
        EXPECT_FALSE(Exists(elsewhere + "\\injected.txt"));
        EXPECT_FALSE(Exists(game + "\\injected.txt"));
        const std::string environment = ReadBytes(game + "\\quake3.env");
        EXPECT_EQ(std::string::npos, environment.find(kPassword)) << environment;
        for (const char* name : {"\nrcon=", "\npw=", "\nTARNWICK_CONSOLE_PASSWORD=", "\nTARNWICK_GAME_PORT="})
            EXPECT_EQ(std::string::npos, ("\n" + environment).find(name)) << name << "\n" << environment;
    }
}

TEST_F(Play, ALauncherRewrittenWhileItsGameRunsIsNotReadOnFromTheMiddle) {
    // Runs `text` as the launcher until its game runs, then writes over it
    // in place a text with a line, where cmd would read on, that leaves a
    // file; with `settings` Play Settings writes the launcher first. True
    // when cmd read that line.
    auto readOn = [&](const std::string& text, bool settings) {
        WriteBytes(launcher, text);
        DeleteFileA((game + "\\reread.txt").c_str());
        DeleteFileA((game + "\\quake3.log").c_str());
        WriteBytes(game + "\\quake3.wait", "");
        char system[MAX_PATH] = {};
        GetSystemDirectoryA(system, MAX_PATH);
        tarnwick_test::ProcessGroup group;
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::string why;
        EXPECT_TRUE(group.Start(std::string(system) + "\\cmd.exe", "cmd /d /c \"\"" + launcher + "\"\"",
                                elsewhere, startup, false, CREATE_NO_WINDOW, process, why))
            << why;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        for (int i = 0; i < 600 && !Exists(game + "\\quake3.log"); ++i) Sleep(50);
        EXPECT_TRUE(Exists(game + "\\quake3.log"));
        if (settings) {
            // The game runs: Play Settings writes the launcher anew.
            Settings([&](ModalRun& run) {
                run.SetText(IDC_PLAY_MAP, "q3dm17");
                run.Click(IDOK);
            });
            EXPECT_NE(std::string::npos, ReadBytes(launcher).find("set \"map=q3dm17\""));
        }
        // Where cmd stands: after the line that started the game.
        const size_t start = text.find("\"%folder%\\%program%\" +set");
        const size_t at = text.find("\r\n", start) + 2;
        const std::string rewritten = "rem " + std::string(at - 6, 'x') + "\r\n" +
                                      "echo read again>\"%~dp0reread.txt\"\r\n" + ReadBytes(launcher);
        HANDLE file = CreateFileA(launcher.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD written = 0;
        EXPECT_TRUE(
            WriteFile(file, rewritten.data(), static_cast<DWORD>(rewritten.size()), &written, nullptr));
        CloseHandle(file);
        DeleteFileA((game + "\\quake3.wait").c_str());
        EXPECT_TRUE(group.WaitAll(kRunLimitMs));
        return Exists(game + "\\reread.txt");
    };

    // A launcher that ended on a line of its own would read the new text
    // from the middle.
    std::string split = launcher::Text(modName, "quake3.exe");
    split.replace(split.find("%options%& exit /b"), 18, "%options%\r\nexit /b");
    EXPECT_TRUE(readOn(split, false));
    // Today's never does, and Play Settings writes it while the game runs.
    EXPECT_FALSE(readOn(launcher::Text(modName, "quake3.exe"), false));
    EXPECT_FALSE(readOn(launcher::Text(modName, "quake3.exe"), true));
}

TEST_F(Play, PlayPassesANewPasswordAndAFreePortInTheLaunchersEnvironmentAlone) {
    dlg.WriteLauncher(mod);
    std::string kept;
    for (int start = 0; start < 2; ++start) {
        person.ExpectLaunch();
        dlg.OnPlayMod();
        ASSERT_EQ(start + 1u, person.launches.size());
        const fw::ShellRequest& request = person.launches.back();
        EXPECT_EQ(launcher, request.file);
        EXPECT_EQ(game, request.directory);
        EXPECT_EQ("", request.parameters);
        EXPECT_NE(nullptr, request.started);
        ASSERT_EQ(2u, request.environment.size());
        EXPECT_EQ(launcher::kPasswordVariable, request.environment[0].name);
        EXPECT_EQ(launcher::kPortVariable, request.environment[1].name);
        console::Record record;
        ASSERT_TRUE(console::ReadRecord(mod + "\\vm", record));
        EXPECT_EQ(record.password, request.environment[0].value);
        EXPECT_TRUE(console::IsConsolePassword(record.password));
        EXPECT_EQ(std::to_string(record.port), request.environment[1].value);
        EXPECT_EQ(console::FreeGamePort(), record.port);
        // Each start its own password.
        EXPECT_NE(kept, record.password);
        kept = record.password;
    }
    // Nowhere in the launcher, the project files or the registry.
    EXPECT_EQ(std::string::npos, ReadBytes(launcher).find(kept));
    EXPECT_EQ(std::string::npos, tarnwick_test::DumpDirectory(mod, true).find(kept));
    EXPECT_EQ(std::string::npos, tarnwick_test::DumpKey(HKEY_LOCAL_MACHINE, TestKeyPath()).find(kept));
    EXPECT_EQ(0u, GetEnvironmentVariableA(launcher::kPasswordVariable, nullptr, 0));

    // A record that cannot be kept is told, with its reason, and the game
    // starts all the same; the record of the start before is gone.
    const std::string file = console::RecordFile(mod + "\\vm");
    ASSERT_TRUE(DeleteFileA(file.c_str()));
    ASSERT_TRUE(CreateDirectoryA(file.c_str(), nullptr));
    person.ExpectLaunch();
    person.ExpectMessageStart("The game of " + modName +
                              " was started, but its console password could not be kept: " + file +
                              " could not be written: ");
    dlg.OnPlayMod();
    EXPECT_EQ(3u, person.launches.size());
    console::Record record;
    EXPECT_FALSE(console::ReadRecord(mod + "\\vm", record));
    RemoveDirectoryA(file.c_str());
}

// The real shell seam: the entry reaches the started program and what it
// starts, and this program's own environment is as it was.
TEST(ShellEnvironment, TheEntryIsTheStartedProgramsAloneAndTheOldValueStays) {
    TempDir tmp;
    const std::string batch = tmp / "show.bat", shown = tmp / "shown.txt";
    WriteBytes(batch, "@echo off\r\n>\"%~dp0shown.txt\" echo [%TARNWICK_TEST_ENTRY%]\r\n");
    for (const char* before : {static_cast<const char*>(nullptr), "before"}) {
        SCOPED_TRACE(before ? before : "(none)");
        DeleteFileA(shown.c_str());
        tarnwick_test::ScopedEnvironment old("TARNWICK_TEST_ENTRY", before);
        fw::ShellRequest request;
        request.verb = "open";
        request.file = batch;
        request.directory = tmp.path();
        request.show = SW_HIDE;
        request.environment.push_back({"TARNWICK_TEST_ENTRY", "for this start"});
        fw::Win32Interaction shell;
        EXPECT_GT(shell.Launch(request), 32);
        char value[64] = {};
        const DWORD length = GetEnvironmentVariableA("TARNWICK_TEST_ENTRY", value, sizeof value);
        EXPECT_EQ(before ? std::string(before) : std::string(), std::string(value, length));
        // cmd writes the line and its end apart: wait for the whole line.
        const std::string expected = "[for this start]\r\n";
        for (int i = 0; i < 400 && ReadBytesOrEmpty(shown) != expected; ++i) Sleep(50);
        EXPECT_EQ(expected, ReadBytesOrEmpty(shown));
    }
}

}  // namespace

// Which file each module came from, read from what the game printed while
// it loaded its map again: the lines of ioquake3 (which names the place),
// of id's and of Quake3e's engines (which do not).
#include <gtest/gtest.h>

#include <windows.h>

#include "qvmbuild/ModuleLoads.h"
#include "support/TempDir.h"

namespace {

using qvmbuild::ModuleLoad;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

std::string Flat(const std::vector<ModuleLoad>& loads) {
    std::string text;
    for (const ModuleLoad& load : loads) text += load.module + (load.pak ? " in " : " at ") + load.from + ";";
    return text;
}

TEST(ModuleLoads, EachEngineLinesGiveTheModulesAndWhereFrom) {
    const struct {
        const char* text;
        const char* loads;
    } cases[] = {
        // ioquake3: the place follows on its own line.
        {"------ Server Initialization ------\n"
         "Loading vm file vm/qagame.qvm...\n"
         "File \"vm/qagame.qvm\" found at \"C:\\Games\\Quake3\\mymod\"\n"
         "...which has vmMagic VM_MAGIC_VER2\n",
         "qagame at C:\\Games\\Quake3\\mymod;"},
        // The client's log: the client and menu modules from a pak, with
        // the line ends of a Windows log.
        {"Loading vm file vm/cgame.qvm...\r\n"
         "File \"vm/cgame.qvm\" found in \"/home/p/.q3a/mymod/zz-mymod-0.9.pk3\"\r\n"
         "Loading vm file vm/ui.qvm...\r\n"
         "File \"vm/ui.qvm\" found at \"/home/p/.q3a/mymod\"\r\n",
         "cgame in /home/p/.q3a/mymod/zz-mymod-0.9.pk3;ui at /home/p/.q3a/mymod;"},
        // id's and Quake3e's name no place; a "found" line of another file
        // is no answer for the module.
        {"Loading vm file vm/qagame.qvm.\n"
         "File \"vm/ui.qvm\" found at \"C:\\x\"\n"
         "Loading vm file vm/cgame.qvm...\n",
         "qagame at ;cgame at ;"},
        {"Loading vm file vm/.qvm\nLoading vm file vm/qagame\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.loads, Flat(qvmbuild::ModulesLoaded(c.text))) << c.text;
}

TEST(ModuleLoads, TheBuildSaysWhichFileWonOverTheModuleItBuilt) {
    TempDir dir;
    const std::string vm = dir / "mymod\\vm";
    const std::string home = dir / "home\\mymod";
    for (const std::string& d : {dir / "mymod", vm, dir / "home", home, home + "\\vm"})
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    WriteBytes(vm + "\\cgame.qvm", "the new module");
    WriteBytes(vm + "\\ui.qvm", "the new menus");
    WriteBytes(home + "\\vm\\cgame.qvm", "an old copy");
    WriteBytes(home + "\\vm\\ui.qvm", "the new menus");

    const std::vector<ModuleLoad> loads = {
        {"qagame", dir / "mymod", false},  // the mod's own folder
        {"cgame", home, false},            // a stale copy in a home folder
        {"ui", home, false},               // a copy of the very module built
        {"cgame", dir / "zz-mymod-0.9.pk3", true},
        {"qagame", "", false},  // an engine that names no place
    };
    const std::string text = qvmbuild::DescribeLoads(loads, vm);
    EXPECT_EQ("The game loaded vm\\qagame.qvm again from " + dir / "mymod" +
                  ", the module just built.\r\n"
                  "The game loaded vm\\cgame.qvm from " +
                  home + ", in place of the module just built (" + vm +
                  "\\cgame.qvm).\r\n"
                  "The game loaded vm\\ui.qvm again from " +
                  home +
                  ", the module just built.\r\n"
                  "The game loaded vm\\cgame.qvm from the pak " +
                  dir / "zz-mymod-0.9.pk3" + ", in place of the module just built (" + vm +
                  "\\cgame.qvm).\r\n"
                  "The game loaded vm\\qagame.qvm again.\r\n",
              text);
}

TEST(ModuleLoads, ALogIsReadFromWhereItWasWhenTheBuildBegan) {
    TempDir dir;
    const std::string log = dir / "qconsole.log";
    WriteBytes(log, "a line of the game's start\n");
    qvmbuild::LogTail tail({log, dir / "none.log"});
    EXPECT_EQ("", tail.Added());
    WriteBytes(log, "a line of the game's start\nLoading vm file vm/cgame.qvm...\n");
    EXPECT_EQ("Loading vm file vm/cgame.qvm...\n", tail.Added());
    EXPECT_EQ("", tail.Added());
    // A new log (a new start of the game) is read whole.
    WriteBytes(log, "new\n");
    EXPECT_EQ("new\n", tail.Added());
}

}  // namespace

// Debug Mod: the game program's word size, the compilers and debuggers it
// finds (Visual Studio's locator and IDE played by stand-ins at the places
// they are installed), how it starts the game under each debugger, what it
// reads from the game's console log, and the command's refusals.
#include <gtest/gtest.h>

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "debug/DebugStart.h"
#include "debug/NativeTarget.h"
#include "debug/Toolchains.h"
#include "framework/Strings.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// A program file's first bytes as the linker writes them: the DOS header
// pointing at the PE signature, then the machine.
std::string PeHeader(unsigned machine) {
    std::string bytes(0x100, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x3c] = static_cast<char>(0x80);
    bytes.replace(0x80, 4, std::string("PE\0\0", 4));
    bytes[0x84] = static_cast<char>(machine & 0xff);
    bytes[0x85] = static_cast<char>(machine >> 8);
    return bytes;
}

void MakeFolders(const std::string& path) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    CreateDirectoryA(path.c_str(), nullptr);
}

void Copy(const std::string& from, const std::string& to) {
    ASSERT_TRUE(CopyFileA(from.c_str(), to.c_str(), FALSE)) << from << " -> " << to;
}

TEST(DebugWordSize, TheProgramsHeaderSaysItAndAFileThatIsNoProgramItsName) {
    TempDir tmp;
    const struct Case {
        const char* name;
        std::string bytes;
        const char* arch;     // "" : refused
        const char* refusal;  // part of the refusal
    } cases[] = {
        {"quake3.exe", PeHeader(0x14c), "x86", ""},
        {"ioquake3.x86_64.exe", PeHeader(0x8664), "x86_64", ""},
        // The header wins over the name.
        {"quake3e.x64.exe", PeHeader(0x14c), "x86", ""},
        {"quake3e.arm64.exe", PeHeader(0xaa64), "", "is an ARM64 program"},
        {"ioquake3.exe", PeHeader(0x1c4), "", "is an ARM program"},
        {"odd.exe", PeHeader(0x200), "", "is a program for another processor (machine 0x0200)"},
        // Not a Windows program (a script, a file cut short): its name.
        {"quake3e.x64.exe", "#!/bin/sh\n", "x86_64", ""},
        {"ioquake3.x86_64.exe", "MZ", "x86_64", ""},
        {"ioquake3.exe", "MZ", "x86", ""},
        {"quake3.exe", "", "x86", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + std::string(" ") + fw::FormatInt(static_cast<int>(c.bytes.size())));
        const std::string path = tmp / c.name;
        WriteBytes(path, c.bytes);
        std::string arch, problem;
        const bool served = debug::ProgramArch(path, arch, problem);
        EXPECT_EQ(*c.arch != '\0', served) << problem;
        if (served) {
            EXPECT_EQ(c.arch, arch);
        } else {
            EXPECT_NE(std::string::npos, problem.find(path + " " + c.refusal)) << problem;
            EXPECT_NE(std::string::npos, problem.find("x86 and x64 game programs only")) << problem;
        }
    }
    // A real program: the stand-in game, built for this machine.
    std::string arch, problem;
    ASSERT_TRUE(debug::ProgramArch(ProgramDirectory() + "\\quake3.exe", arch, problem)) << problem;
    EXPECT_EQ(sizeof(void*) == 8 ? "x86_64" : "x86", arch);
    // A program that is not there is named.
    EXPECT_FALSE(debug::ProgramArch(tmp / "none.exe", arch, problem));
    EXPECT_EQ(fw::CouldNot("read", tmp / "none.exe", ERROR_FILE_NOT_FOUND), problem);

    // The libraries' names: ioquake3's builds named ioquake3.exe load the
    // plain names.
    EXPECT_EQ("plain", debug::NameForm("ioquake3.exe"));
    EXPECT_EQ("arch", debug::NameForm("ioquake3.x86_64.exe"));
    EXPECT_EQ("arch", debug::NameForm("quake3.exe"));
    EXPECT_EQ("qagamex86_64.dll", debug::LibraryName("qagame", "x86_64", "arch"));
    EXPECT_EQ("cgamex86.dll", debug::LibraryName("cgame", "x86", "arch"));
    EXPECT_EQ("ui.dll", debug::LibraryName("ui", "x86_64", "plain"));
}

// Visual Studio as its installer lays it out, found through the stand-in
// vswhere at its own place; setup's record in an Autoexec.bat of the test's
// own; compilers and gdb in folders of PATH.
class DebugTools : public ::testing::Test {
protected:
    void SetUp() override {
        programFiles = tmp / "Program Files (x86)";
        installer = programFiles + "\\Microsoft Visual Studio\\Installer";
        studio = programFiles + "\\Microsoft Visual Studio\\2022\\Community";
        buildTools = programFiles + "\\Microsoft Visual Studio\\2019\\BuildTools";
        msys = tmp / "msys64\\mingw64\\bin";
        mingw32 = tmp / "msys64\\mingw32\\bin";
        for (const std::string& folder :
             {installer, studio + "\\VC\\Auxiliary\\Build", studio + "\\Common7\\IDE",
              buildTools + "\\VC\\Auxiliary\\Build", msys, mingw32})
            MakeFolders(folder);
        places.autoexec = tmp / "Autoexec.bat";
        places.programFilesX86 = programFiles;
        places.path = "C:\\windows\\system32";
        log = tmp / "standins.log";
        environment = std::make_unique<ScopedEnvironment>("STANDIN_LOG", log);
    }

    // The locator answers with these (empty: it names none).
    void Studio(const std::string& installation, const std::string& product) {
        Copy(ProgramDirectory() + "\\standins\\vswhere.exe", installer + "\\vswhere.exe");
        std::string settings;
        if (!installation.empty()) settings += "installationPath=" + installation + "\r\n";
        if (!product.empty()) settings += "productPath=" + product + "\r\n";
        WriteBytes(installer + "\\vswhere.txt", settings);
    }

    static std::string Describe(const std::vector<debug::Compiler>& compilers) {
        std::string text;
        for (const debug::Compiler& c : compilers) text += c.Switch() + " " + c.path + "\n";
        return text;
    }

    TempDir tmp;
    std::string programFiles, installer, studio, buildTools, msys, mingw32, log;
    debug::ToolPlaces places;
    std::unique_ptr<ScopedEnvironment> environment;
};

TEST_F(DebugTools, VisualCFirstBySetupsRecordThenByTheLocatorThenGccOnPath) {
    const std::string vc = studio + "\\VC\\Auxiliary\\Build", tools = buildTools + "\\VC\\Auxiliary\\Build";
    for (const std::string& batch :
         {vc + "\\vcvars64.bat", vc + "\\vcvars32.bat", tools + "\\vcvars64.bat", tools + "\\vcvars32.bat"})
        WriteBytes(batch, "@echo off\r\n");
    // Nothing: no record, no locator, no compiler on PATH.
    EXPECT_EQ("", Describe(debug::FindCompilers("x86_64", places)));
    EXPECT_NE(std::string::npos, debug::NoCompilerText("x86_64").find("Visual Studio's C++ tools"));
    EXPECT_NE(std::string::npos, debug::NoCompilerText("x86").find("mingw-w64-i686-gcc"));

    // The locator finds the Build Tools (which have no IDE).
    Studio(buildTools, "");
    EXPECT_EQ("cl " + tools + "\\vcvars64.bat\n", Describe(debug::FindCompilers("x86_64", places)));
    EXPECT_EQ("cl " + tools + "\\vcvars32.bat\n", Describe(debug::FindCompilers("x86", places)));
    // It was asked exactly so (the stand-in answers no other question).
    EXPECT_NE(
        std::string::npos,
        ReadBytes(log).find("\t-latest\t-products\t*\t-requires\tMicrosoft.VisualStudio.Component.VC.Tools."
                            "x86.x64\t-property\tinstallationPath\r\n"))
        << ReadBytes(log);

    // Setup's record comes first: the batches of its folder by word size,
    // whichever of them it recorded, among other lines of the file.
    WriteBytes(places.autoexec,
               "echo off\r\n\r\nPATH=\"%PATH%\";C:\\q3\\bin_nt\r\n\r\n" + vc + "\\vcvars32.bat");
    EXPECT_EQ("cl " + vc + "\\vcvars64.bat\n", Describe(debug::FindCompilers("x86_64", places)));
    EXPECT_EQ("cl " + vc + "\\vcvars32.bat\n", Describe(debug::FindCompilers("x86", places)));
    // Visual C++ 6's record serves a 32-bit program; a 64-bit one asks the
    // locator, whose installation has the batch.
    const std::string vc98 = tmp / "VC98\\bin";
    MakeFolders(vc98);
    WriteBytes(vc98 + "\\VCVARS32.BAT", "@set MSVCDir=C:\\VC98\r\n");
    WriteBytes(places.autoexec, "echo off\r\n\r\n" + vc98 + "\\VCVARS32.BAT\r\n");
    EXPECT_EQ("cl " + tools + "\\vcvars64.bat\n", Describe(debug::FindCompilers("x86_64", places)));
    EXPECT_EQ("cl " + vc98 + "\\vcvars32.bat\n", Describe(debug::FindCompilers("x86", places)));
    // A record naming a batch that is gone counts for nothing.
    WriteBytes(places.autoexec, tmp / "gone\\vcvars32.bat\r\n");
    EXPECT_EQ("cl " + tools + "\\vcvars64.bat\n", Describe(debug::FindCompilers("x86_64", places)));

    // gcc after Visual C++: the cross name for the word size before a plain
    // gcc.exe, wherever on PATH.
    WriteBytes(msys + "\\gcc.exe", "MZ");
    WriteBytes(mingw32 + "\\i686-w64-mingw32-gcc.exe", "MZ");
    places.path = "C:\\windows\\system32;\"" + msys + "\";" + mingw32 + "\\";
    EXPECT_EQ("cl " + tools + "\\vcvars64.bat\ngcc " + msys + "\\gcc.exe\n",
              Describe(debug::FindCompilers("x86_64", places)));
    EXPECT_EQ("cl " + tools + "\\vcvars32.bat\ngcc " + mingw32 + "\\i686-w64-mingw32-gcc.exe\n",
              Describe(debug::FindCompilers("x86", places)));
    WriteBytes(mingw32 + "\\x86_64-w64-mingw32-gcc.exe", "MZ");
    Studio("", "");
    WriteBytes(places.autoexec, "");
    EXPECT_EQ("gcc " + mingw32 + "\\x86_64-w64-mingw32-gcc.exe\n",
              Describe(debug::FindCompilers("x86_64", places)));
    // The current folder is never searched.
    places.path = ".;" + tmp.path();
    WriteBytes(tmp / "gcc.exe", "MZ");
    EXPECT_EQ("gcc " + tmp.path() + "\\gcc.exe\n", Describe(debug::FindCompilers("x86", places)));
    places.path = ".";
    EXPECT_EQ("", Describe(debug::FindCompilers("x86", places)));
}

TEST_F(DebugTools, TheDebuggerIsVisualStudiosIdeWhereTheEditionHasOneElseGdbOnPath) {
    const std::string devenv = studio + "\\Common7\\IDE\\devenv.exe";
    Copy(ProgramDirectory() + "\\standins\\devenv.exe", devenv);
    WriteBytes(msys + "\\gdb.exe", "MZ");
    places.path = msys;
    const struct Case {
        bool locator;
        std::string product;  // what the locator names
        debug::Debugger::Kind kind;
        std::string path;
    } cases[] = {
        {true, devenv, debug::Debugger::visualStudio, devenv},
        // The Build Tools name no IDE; a product that is not devenv is none.
        {true, "", debug::Debugger::gdb, msys + "\\gdb.exe"},
        {true, studio + "\\Common7\\IDE\\other.exe", debug::Debugger::gdb, msys + "\\gdb.exe"},
        {true, studio + "\\Common7\\IDE\\gone\\devenv.exe", debug::Debugger::gdb, msys + "\\gdb.exe"},
        {false, "", debug::Debugger::gdb, msys + "\\gdb.exe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        DeleteFileA((installer + "\\vswhere.exe").c_str());
        if (c.locator) Studio(buildTools, c.product);
        const debug::Debugger found = debug::FindDebugger(places);
        EXPECT_EQ(c.kind, found.kind);
        EXPECT_EQ(c.path, found.path);
    }
    places.path = "";
    DeleteFileA((installer + "\\vswhere.exe").c_str());
    EXPECT_EQ(debug::Debugger::none, debug::FindDebugger(places).kind);
}

TEST(DebugStart, TheGameStartsWithTheNativeSwitchesUnderTheDebuggerFound) {
    const std::string game = "C:\\Games\\Quake III Arena", password = "0123456789abcdef0123456789ABCDEF";
    const std::string native =
        "+set fs_game mymod +set sv_pure 0 +set vm_game 0 +set vm_cgame 0 +set vm_ui 0 +set developer 1 +set "
        "logfile 2";
    launcher::Settings menu, map;
    map.map = "q3dm17";
    map.gametype = "4";
    map.bots = "6";
    map.skill = "";
    map.more = "+set timelimit 10";
    const struct Case {
        debug::Debugger::Kind kind;
        std::string debugger;
        std::string program;
        launcher::Settings settings;
        std::string password;
        int port;
        std::string file, parameters;
    } cases[] = {
        {debug::Debugger::visualStudio, "C:\\VS\\devenv.exe", "ioquake3.x86_64.exe", menu, password, 27961,
         "C:\\VS\\devenv.exe",
         "/debugexe \"" + game + "\\ioquake3.x86_64.exe\" " + native + " +set rconPassword " + password +
             " +set net_port 27961 +set g_gametype 0 +set bot_minplayers 0 +set g_spSkill 2"},
        // id's program would ask before it loads each library.
        {debug::Debugger::gdb, "C:\\msys64\\mingw64\\bin\\gdb.exe", "quake3.exe", map, password, 0,
         "C:\\msys64\\mingw64\\bin\\gdb.exe",
         "--args \"" + game + "\\quake3.exe\" " + native + " +set com_blindlyLoadDLLs 1 +set rconPassword " +
             password + " +set g_gametype 4 +set bot_minplayers 6 +set timelimit 10 +devmap q3dm17"},
        // Only a password of 32 hexadecimal digits is passed, and only a
        // game port.
        {debug::Debugger::none, "", "quake3e.x64.exe", menu, "0123 +set sv_cheats 1", 27970,
         game + "\\quake3e.x64.exe", native + " +set g_gametype 0 +set bot_minplayers 0 +set g_spSkill 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program);
        debug::Debugger debugger;
        debugger.kind = c.kind;
        debugger.path = c.debugger;
        const fw::ShellRequest request =
            debug::StartRequest(debugger, game, game + "\\" + c.program,
                                debug::GameArguments("mymod", c.program, c.settings, c.password, c.port));
        EXPECT_EQ(c.file, request.file);
        EXPECT_EQ(c.parameters, request.parameters);
        EXPECT_EQ(game, request.directory);
        EXPECT_EQ("open", request.verb);
    }
    // Where each program writes its console.
    EXPECT_EQ("C:\\Users\\me\\AppData\\Roaming\\Quake3\\mymod\\qconsole.log",
              debug::ConsoleLogPath(game, "ioquake3.exe", "mymod", "C:\\Users\\me\\AppData\\Roaming"));
    EXPECT_EQ(game + "\\mymod\\qconsole.log",
              debug::ConsoleLogPath(game, "quake3e.x64.exe", "mymod", "C:\\Users\\me\\AppData\\Roaming"));
    EXPECT_EQ(game + "\\mymod\\qconsole.log",
              debug::ConsoleLogPath(game, "quake3.exe", "mymod", "C:\\Users\\me\\AppData\\Roaming"));
}

// The lines each engine writes when it loads a module (read in their
// sources), and what Debug Mod makes of them.
TEST(DebugConsole, EachModuleIsNamedLoadedOrWhatRanInstead) {
    const std::string mod = "C:\\Games\\Quake III Arena (1.32)\\mymod\\";
    const struct Case {
        const char* what;
        std::string program;
        std::string console;
        bool map;
        bool settled;
        std::string report;
    } cases[] = {
        {"ioquake3 loads the libraries", "ioquake3.x86_64.exe",
         "logfile opened on Fri Dec 18 09:30:59 2026\n"
         "Try loading dll file " +
             mod + "uix86_64.dll\nLoading DLL file: " + mod + "uix86_64.dll\nSys_LoadGameDll(" + mod +
             "uix86_64.dll) found vmMain function at 0x6fe01234\n"
             "Loading DLL file: " +
             mod + "qagamex86_64.dll\nSys_LoadGameDll(" + mod +
             "qagamex86_64.dll) found vmMain function at 0x6fe05678\n"
             "------- Game Initialization -------\n"
             "Loading DLL file: " +
             mod + "cgamex86_64.dll\nSys_LoadGameDll(" + mod +
             "cgamex86_64.dll) found vmMain function at 0x6fe09abc\n",
         true, true,
         "ui: the library " + mod + "uix86_64.dll was loaded.\r\nqagame: the library " + mod +
             "qagamex86_64.dll was loaded.\r\ncgame: the library " + mod + "cgamex86_64.dll was loaded.\r\n"},
        {"the home folder's bytecode came first; no map yet", "ioquake3.exe",
         "Loading vm file vm/ui.qvm...\nFile \"vm/ui.qvm\" found at "
         "\"C:\\Users\\me\\AppData\\Roaming\\Quake3\\mymod\"\n"
         "ui loaded in 1234 bytes on the hunk\n",
         false, true,
         "ui: the bytecode C:\\Users\\me\\AppData\\Roaming\\Quake3\\mymod\\vm\\ui.qvm ran in place of the "
         "library: it came first in the game's search path (ioquake3's home folder "
         "%APPDATA%\\Quake3\\mymod is searched before the game folder), or the server is pure.\r\n"
         "qagame: loads when a map starts; no map is set in the play settings, so start one from the game's "
         "menu.\r\n"
         "cgame: loads when a map starts; no map is set in the play settings, so start one from the game's "
         "menu.\r\n"},
        {"a library that fails falls back to the bytecode", "ioquake3.x86_64.exe",
         "Loading DLL file: " + mod + "uix86_64.dll\nSys_LoadGameDll(" + mod +
             "uix86_64.dll) failed to find vmMain function:\n\"\" !\nFailed loading dll, trying next\n"
             "Loading vm file vm/ui.qvm...\n",
         false, true,
         "ui: the bytecode vm/ui.qvm ran in place of the library: the library failed to load (a missing "
         "export, a missing runtime, or a build for the other word size).\r\n"
         "qagame: loads when a map starts; no map is set in the play settings, so start one from the game's "
         "menu.\r\n"
         "cgame: loads when a map starts; no map is set in the play settings, so start one from the game's "
         "menu.\r\n"},
        {"id's program says nothing when a library loads", "quake3.exe",
         "Loading dll file ui.\nQuake3 started\nLoading dll file qagame.\nFailed to load dll, looking for "
         "qvm.\n"
         "Loading vm file vm/qagame.qvm.\n",
         true, false,
         "ui: its library was loaded.\r\n"
         "qagame: the bytecode vm/qagame.qvm ran in place of the library: the library failed to load (a "
         "missing export, a missing runtime, or a build for the other word size).\r\n"
         "cgame: the game said nothing of it.\r\n"},
        {"Quake3e names the library once it has loaded it", "quake3e.x64.exe",
         "Loading dll file ui.\nVM_LoadDLL 'uix86_64.dll' ok\nVM_LoadDll(ui) found **vmMain** at 0x6fe01234\n"
         "VM_LoadDll(ui) succeeded!\n",
         false, true,
         "ui: the library uix86_64.dll was loaded.\r\n"
         "qagame: loads when a map starts; no map is set in the play settings, so start one from the game's "
         "menu.\r\n"
         "cgame: loads when a map starts; no map is set in the play settings, so start one from the game's "
         "menu.\r\n"},
        {"Quake3e with fs_restrict goes straight to the bytecode", "quake3e.x64.exe",
         "Loading vm file vm/ui.qvm...\n", false, true,
         "ui: the bytecode vm/ui.qvm ran in place of the library: Quake3e tried no library, as with "
         "fs_restrict "
         "set (set fs_restrict 0 in its configuration), or the server is pure.\r\n"
         "qagame: loads when a map starts; no map is set in the play settings, so start one from the game's "
         "menu.\r\n"
         "cgame: loads when a map starts; no map is set in the play settings, so start one from the game's "
         "menu.\r\n"},
        {"the game has not started (the debugger waits)", "ioquake3.x86_64.exe", "", true, false,
         "ui: the game has not written to its console log yet.\r\nqagame: the game has not written to its "
         "console log yet.\r\ncgame: the game has not written to its console log yet.\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<debug::ModuleLoad> loads = debug::ReadModuleLoads(c.console);
        EXPECT_EQ(c.settled, debug::LoadsSettled(loads, c.map));
        EXPECT_EQ(c.report, debug::LoadReport(loads, c.program, "mymod", c.map, !c.console.empty()));
    }
}

// Only what the game writes after the start counts: a log of an earlier
// start (which loaded the libraries) must not pass for this one's.
TEST(DebugConsole, OnlyWhatTheGameWroteAfterTheStartIsRead) {
    TempDir tmp;
    const std::string log = tmp / "qconsole.log";
    const std::string before =
        "logfile opened on Thu Dec 17 09:00:00 2026\n"
        "Loading DLL file: C:\\q3\\mymod\\uix86_64.dll\n"
        "Sys_LoadGameDll(C:\\q3\\mymod\\uix86_64.dll) found vmMain function at 0x1\n";
    const std::string now = "logfile opened on Fri Dec 18 10:00:00 2026\nLoading vm file vm/ui.qvm...\n";
    // No log before: all of it.
    debug::LogMark mark = debug::MarkLog(log);
    EXPECT_EQ("", debug::NewLogText(log, mark));
    WriteBytes(log, now);
    EXPECT_EQ(now, debug::NewLogText(log, mark));
    // The game writes it anew (ioquake3 with logfile 2), longer or shorter
    // than before: all of it.
    WriteBytes(log, before);
    mark = debug::MarkLog(log);
    EXPECT_EQ("", debug::NewLogText(log, mark));
    WriteBytes(log, now);
    EXPECT_EQ(now, debug::NewLogText(log, mark));
    WriteBytes(log, now + std::string(before.size(), '-'));
    EXPECT_EQ(now + std::string(before.size(), '-'), debug::NewLogText(log, mark));
    // It appends (logfile 3 and 4): what came after.
    WriteBytes(log, before + now);
    EXPECT_EQ(now, debug::NewLogText(log, mark));
    EXPECT_EQ(debug::ModuleLoad::bytecode, debug::ReadModuleLoads(debug::NewLogText(log, mark))[0].state);
}

// The command itself, up to the build: what it refuses before building.
class DebugModCommand : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        game = tmp / "Quake3";
        source = game + "\\source";
        mod = game + "\\mymod";
        for (const std::string& d : {game, source, mod, mod + "\\vm"}) CreateDirectoryA(d.c_str(), nullptr);
        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = source;
        WriteProject(1, source, "Quake III Original Source", 0);
        WriteProject(2, mod, "My Mod", 1);
        dlg.LoadProjects();
        // No compiler anywhere: PATH and the program folder hold none.
        path = std::make_unique<ScopedEnvironment>("PATH", tmp.path());
        programFiles = std::make_unique<ScopedEnvironment>("ProgramFiles(x86)", tmp.path());
    }

    void Launcher(const std::string& program) {
        WriteBytes(game + "\\mymod.bat", launcher::Text("mymod", program));
    }

    TempDir tmp;
    std::string game, source, mod;
    std::unique_ptr<ScopedEnvironment> path, programFiles;
};

TEST_F(DebugModCommand, WhatCannotBeBuiltIsNamedAndNothingIsBuiltOrStarted) {
    person.ExpectMessage("Select the mod to debug.");
    dlg.OnDebugMod();

    SelectProject(1);
    person.ExpectMessage(
        "The original Quake source is not a mod: Debug Mod builds a mod and starts the game with it. "
        "Select a mod.");
    dlg.OnDebugMod();

    SelectProject(2);
    Launcher("ioquake3.exe");
    person.ExpectMessage(
        "The game program " + game + "\\ioquake3.exe was not found, so nothing was built. Put its name in " +
        game + "\\mymod.bat (the line that sets \"program\"), or choose the program in Play Settings.");
    dlg.OnDebugMod();

    WriteBytes(game + "\\ioquake3.exe", PeHeader(0xaa64));
    person.ExpectMessage(
        game +
        "\\ioquake3.exe is an ARM64 program. Tarnwick builds native modules for x86 and x64 game "
        "programs only; play the mod on a 32-bit or 64-bit x86 build of the game (such as "
        "ioquake3.x86_64.exe) to debug it. Nothing was built.");
    dlg.OnDebugMod();

    // The program the launcher names, not the first of the folder.
    WriteBytes(game + "\\quake3.exe", PeHeader(0x14c));
    Launcher("quake3.exe");
    person.ExpectMessage(debug::NoCompilerText("x86"));
    dlg.OnDebugMod();
    EXPECT_EQ(std::string::npos, person.messages.back().text.find("64-bit"));
    EXPECT_TRUE(person.launches.empty());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((mod + "\\compile.log").c_str()));
}

}  // namespace

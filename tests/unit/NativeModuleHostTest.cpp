// The stand-in game as an engine's module loader: the demo source's server
// module, built as a library of the machine, loaded by each engine's names
// from each engine's folders, with that engine's console lines, into the
// qconsole.log that engine writes.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <string>
#include <vector>

#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

const char kMod[] = "hosttestmod";
const char kInit[] = "G_InitGame: demo server module\n";

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string AppData() {
    char path[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path);
    return path;
}

class NativeModuleHost : public ::testing::Test {
protected:
    void SetUp() override {
        game = tmp / "Quake III Arena";
        mod = game + "\\" + kMod;
        home = AppData() + "\\Quake3\\" + kMod;
        for (const std::string& d : {game, game + "\\baseq3", mod}) CreateDirectoryA(d.c_str(), nullptr);
        tarnwick_test::RemoveTree(home);
    }
    void TearDown() override { tarnwick_test::RemoveTree(home); }

    void Place(const std::string& program, const std::vector<std::string>& libraries) {
        std::string why;
        ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\quake3.exe", game + "\\" + program, why)) << why;
        for (const std::string& library : libraries)
            ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\demo_qagame.dll", mod + "\\" + library, why))
                << why;
    }

    // Starts the program from the game folder with `arguments`; its
    // standard output.
    std::string Run(const std::string& program, const std::string& arguments) {
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            game + "\\" + program, "\"" + game + "\\" + program + "\" " + arguments, game, 60000);
        EXPECT_TRUE(run.started) << run.why;
        EXPECT_TRUE(run.ended) << run.output;
        return run.output;
    }

    TempDir tmp;
    std::string game, mod, home;
};

std::string Args(const std::string& more) {
    return std::string("+set fs_game ") + kMod + " +set vm_game 0 +set logfile 2 " + more + " +devmap q3dm1";
}

// Each engine's names, folders and lines; the module's own line shows that
// its start ran and its print reached the console.
TEST_F(NativeModuleHost, EachEngineLoadsTheLibraryByItsNamesWithItsLines) {
    struct Case {
        const char* program;
        std::vector<std::string> libraries;
        const char* more;
        const char* loaded;  // "" when the library must not load
        std::vector<std::string> lines;
    };
    const std::string dll = mod + "\\";
    const Case cases[] = {
        {"ioquake3.x86_64.exe",
         {"qagamex86_64.dll", "qagame.dll"},
         "",
         "qagamex86_64.dll",
         {"Try loading dll file " + dll + "qagamex86_64.dll\n",
          "Loading DLL file: " + dll + "qagamex86_64.dll\n",
          "Sys_LoadGameDll(" + dll + "qagamex86_64.dll) found vmMain function at "}},
        // ioquake3's builds of 2025 on try the plain name first.
        {"ioquake3.exe",
         {"qagamex86_64.dll", "qagame.dll"},
         "",
         "qagame.dll",
         {"Loading DLL file: " + dll + "qagame.dll\n",
          "Sys_LoadGameDll(" + dll + "qagame.dll) found vmMain"}},
        {"ioquake3.exe",
         {"qagamex86_64.dll"},
         "",
         "qagamex86_64.dll",
         {"Loading DLL file: " + dll + "qagamex86_64.dll\n"}},
        // A 32-bit name looks for the 32-bit library only.
        {"ioquake3.x86.exe", {"qagamex86_64.dll"}, "", "", {"Loading vm file vm/qagame.qvm...\n"}},
        {"quake3e.x64.exe",
         {"qagamex86_64.dll"},
         "",
         "qagamex86_64.dll",
         {"Loading dll file qagame.\n", "VM_LoadDLL 'qagamex86_64.dll' ok\n",
          "VM_LoadDll(qagame) found **vmMain** at ", "VM_LoadDll(qagame) succeeded!\n"}},
        {"quake3e.x64.exe",
         {"qagame.dll"},
         "",
         "",
         {"VM_LoadDLL 'qagamex86_64.dll' failed\n", "Failed to load dll, looking for qvm.\n",
          "Loading vm file vm/qagame.qvm...\n"}},
        // id's program: its warning's default answer refuses the library
        // unless the player said to load them blindly.
        {"quake3.exe",
         {"qagamex86.dll"},
         "+set com_blindlyLoadDLLs 1",
         "qagamex86.dll",
         {"Loading dll file qagame.\n"}},
        {"quake3.exe",
         {"qagamex86.dll"},
         "",
         "",
         {"Loading dll file qagame.\n", "Failed to load dll, looking for qvm.\n",
          "Loading vm file vm/qagame.qvm.\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.more);
        for (const char* name : {"qagame.dll", "qagamex86.dll", "qagamex86_64.dll"})
            DeleteFileA((mod + "\\" + name).c_str());
        Place(c.program, c.libraries);
        const std::string output = Run(c.program, Args(c.more));
        for (const std::string& line : c.lines)
            EXPECT_NE(std::string::npos, output.find(line)) << line << output;
        EXPECT_EQ(*c.loaded != 0, output.find(kInit) != std::string::npos) << output;
        // ioquake3 writes its log in the player's home folder, the others
        // in the game folder.
        const bool io = std::string(c.program).compare(0, 8, "ioquake3") == 0;
        const std::string log = (io ? home : mod) + "\\qconsole.log";
        EXPECT_EQ(output, Exists(log) ? ReadBytes(log) : "(no " + log + ")");
        EXPECT_FALSE(Exists((io ? mod : home) + "\\qconsole.log"));
        DeleteFileA((mod + "\\qconsole.log").c_str());
        tarnwick_test::RemoveTree(home);
        DeleteFileA((game + "\\" + c.program).c_str());
    }
}

// Bytecode by choice, a library that does not load, and one in the home
// folder, which ioquake3 searches first.
TEST_F(NativeModuleHost, IoQuake3FallsBackAndSearchesTheHomeFolderFirst) {
    Place("ioquake3.x86_64.exe", {"qagamex86_64.dll"});
    std::string output = Run("ioquake3.x86_64.exe", Args("+set vm_game 2"));
    EXPECT_NE(std::string::npos, output.find("Loading vm file vm/qagame.qvm...\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("DLL")) << output;

    // Not a library: the engine says so and moves on to the bytecode.
    DeleteFileA((mod + "\\qagamex86_64.dll").c_str());
    WriteBytes(mod + "\\qagamex86_64.dll", "not a library");
    output = Run("ioquake3.x86_64.exe", Args(""));
    EXPECT_NE(std::string::npos, output.find("Sys_LoadGameDll(" + mod + "\\qagamex86_64.dll) failed:\n\""))
        << output;
    EXPECT_NE(std::string::npos,
              output.find("Failed loading dll, trying next\nLoading vm file vm/qagame.qvm...\n"))
        << output;
    EXPECT_EQ(std::string::npos, output.find(kInit)) << output;

    // The home folder's library wins over the game folder's.
    CreateDirectoryA((AppData() + "\\Quake3").c_str(), nullptr);
    CreateDirectoryA(home.c_str(), nullptr);
    std::string why;
    ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\demo_qagame.dll", home + "\\qagamex86_64.dll", why))
        << why;
    output = Run("ioquake3.x86_64.exe", Args(""));
    EXPECT_NE(std::string::npos, output.find("Loading DLL file: " + home + "\\qagamex86_64.dll\n")) << output;
    EXPECT_NE(std::string::npos, output.find(kInit)) << output;
    // The client module: a library only when the server is not pure (the
    // demo's server module stands in for one: its INIT is command 0 too).
    ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\demo_qagame.dll", mod + "\\cgamex86_64.dll", why))
        << why;
    output = Run("ioquake3.x86_64.exe", Args("+set vm_cgame 0"));
    EXPECT_NE(std::string::npos, output.find("Loading vm file vm/cgame.qvm...\n")) << output;
    EXPECT_EQ(std::string::npos, output.find("cgamex86_64.dll")) << output;
    output = Run("ioquake3.x86_64.exe", Args("+set vm_cgame 0 +set sv_pure 0"));
    EXPECT_NE(std::string::npos, output.find("Loading DLL file: " + mod + "\\cgamex86_64.dll\n")) << output;
}

// A start that goes wrong: the settings it reads are the engine's, a call
// the stand-in does not know is named, and its error drops the module as
// the engine's does (the client module is then never started).
TEST_F(NativeModuleHost, AnErrorInTheModulesStartDropsIt) {
    std::string why;
    ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\quake3.exe", game + "\\ioquake3.exe", why)) << why;
    ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\broken_qagame.dll", mod + "\\qagame.dll", why)) << why;
    const std::string output = Run("ioquake3.exe", Args("+set vm_cgame 0"));
    EXPECT_NE(std::string::npos,
              output.find("broken module: g_gametype 4, fs_game " + std::string(kMod) +
                          "\n(stand-in) qagame system call 42 answered with 0\n"
                          "********************\nERROR: broken on purpose\n********************\n"))
        << output;
    EXPECT_EQ(std::string::npos, output.find("after its error")) << output;
    EXPECT_EQ(std::string::npos, output.find("cgame")) << output;
}

// While the game runs the library is held and the log is already written
// line by line; the library can be renamed aside, as a build does.
TEST_F(NativeModuleHost, TheRunningGameHoldsTheLibrary) {
    Place("quake3e.x64.exe", {"qagamex86_64.dll"});
    WriteBytes(game + "\\quake3.wait", "");
    tarnwick_test::ProcessGroup group;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string why;
    const std::string program = game + "\\quake3e.x64.exe";
    ASSERT_TRUE(group.Start(program, "\"" + program + "\" " + Args(""), game, startup, false,
                            CREATE_NO_WINDOW, process, why))
        << why;
    CloseHandle(process.hThread);
    const std::string log = mod + "\\qconsole.log";
    for (int i = 0; i < 300 && !(Exists(log) && ReadBytes(log).find(kInit) != std::string::npos); ++i)
        Sleep(100);
    ASSERT_TRUE(Exists(log));
    EXPECT_NE(std::string::npos, ReadBytes(log).find(kInit));
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(process.hProcess, 0));
    EXPECT_TRUE(MoveFileA((mod + "\\qagamex86_64.dll").c_str(), (mod + "\\qagame-aside-1.dll").c_str()))
        << GetLastError();
    DeleteFileA((game + "\\quake3.wait").c_str());
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000));
    CloseHandle(process.hProcess);
}

}  // namespace

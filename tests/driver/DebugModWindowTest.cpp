// Debug Mod through the real window: setup with the demo source, whose code
// builds as native libraries too; New Mod; a map in Play Settings; File >
// Debug Mod, which builds the three libraries with the real mingw-w64 gcc
// and starts the game (the stand-in game as ioquake3's 64-bit program, which
// loads libraries as the engine does) under Visual Studio (the stand-in IDE,
// found through the stand-in locator at Visual Studio's place); an edit and
// a second Debug Mod that rebuilds one file and relinks one library; and a
// Play that asks the game for the bytecode again.
#include <gtest/gtest.h>

#include <windows.h>
#include <shlobj.h>

#include <iostream>
#include <memory>
#include <string>

#include "driver/WindowDriver.h"
#include "common/ConsoleRecord.h"
#include "res/resource.h"
#include "support/Processes.h"
#include "support/SetupTexts.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::RemoveTree;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::WriteBytes;

const std::string kTop = "C:\\Tw Debug";
const std::string kGame = kTop + "\\Quake III Arena";
const std::string kRoot = kTop + "\\demo";
const std::string kSource = kRoot + "\\source";
const std::string kMod = "c:\\tw debug\\quake iii arena\\debugmod";
const std::string kModDir = kGame + "\\debugmod";
const std::string kPrograms = kTop + "\\Program Files (x86)";
const std::string kInstaller = kPrograms + "\\Microsoft Visual Studio\\Installer";
const std::string kIde = kPrograms + "\\Microsoft Visual Studio\\2022\\Community\\Common7\\IDE";
const std::string kProgram = kGame + "\\ioquake3.x86_64.exe";
// Guards against a build or a start that never ends; never speed goals.
const DWORD kDebugModLimitMs = 240000;

std::string Read(const std::string& path) {
    try {
        return tarnwick_test::ReadBytes(path);
    } catch (const std::exception&) {
        return "<missing>";
    }
}

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string Backslashed(std::string path) {
    for (char& c : path)
        if (c == '/') c = '\\';
    return path;
}

// Copies a folder with everything below it.
void CopyTree(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((from + "\\*").c_str(), &found);
    ASSERT_NE(INVALID_HANDLE_VALUE, find) << from;
    do {
        const std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            CopyTree(from + "\\" + name, to + "\\" + name);
        else
            ASSERT_TRUE(CopyFileA((from + "\\" + name).c_str(), (to + "\\" + name).c_str(), FALSE)) << name;
    } while (FindNextFileA(find, &found));
    FindClose(find);
}

std::string HomeLog() {
    char appData[MAX_PATH] = {};
    SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, appData);
    return std::string(appData) + "\\Quake3\\debugmod\\qconsole.log";
}

// The lines of `text` that hold `part`.
std::string LinesWith(const std::string& text, const std::string& part) {
    std::string found;
    for (const std::string& line : tarnwick_test::Split(text, "\n"))
        if (line.find(part) != std::string::npos) found += line + "\n";
    return found;
}

class DebugModWindow : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        for (const std::string& d : {kTop, kGame, kGame + "\\baseq3", kGame + "\\baseq3\\maps", kRoot,
                                     kPrograms, kPrograms + "\\Microsoft Visual Studio", kInstaller,
                                     kPrograms + "\\Microsoft Visual Studio\\2022",
                                     kPrograms + "\\Microsoft Visual Studio\\2022\\Community",
                                     kPrograms + "\\Microsoft Visual Studio\\2022\\Community\\Common7", kIde})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        // The demo's code and the menu headers beside it, as a checkout has them.
        const std::string demo = "Z:" + Backslashed(TARNWICK_DEMO_SOURCE);
        CopyTree(demo, kSource);
        CopyTree(demo + "\\..\\ui", kRoot + "\\ui");
        // The game: the stand-in under ioquake3's 64-bit name, and a map.
        std::string why;
        ASSERT_TRUE(tarnwick_test::PlaceProgram(ProgramDirectory() + "\\quake3.exe", kProgram, why)) << why;
        WriteBytes(kGame + "\\baseq3\\maps\\q3dm1.bsp", "IBSP");
        // Visual Studio's locator names an IDE that has no C++ tools: the
        // compiler is gcc, the debugger Visual Studio.
        const std::string standins = ProgramDirectory() + "\\standins\\";
        ASSERT_TRUE(
            CopyFileA((standins + "vswhere.exe").c_str(), (kInstaller + "\\vswhere.exe").c_str(), FALSE));
        ASSERT_TRUE(CopyFileA((standins + "devenv.exe").c_str(), (kIde + "\\devenv.exe").c_str(), FALSE));
        WriteBytes(kInstaller + "\\vswhere.txt", "productPath=" + kIde + "\\devenv.exe\r\n");
        char path[32767] = {};
        GetEnvironmentVariableA("PATH", path, sizeof path);
        environment.push_back(std::make_unique<ScopedEnvironment>(
            "PATH", ProgramDirectory() + "\\compilers;" + std::string(path)));
        environment.push_back(std::make_unique<ScopedEnvironment>("ProgramFiles(x86)", kPrograms));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", kTop + "\\standins.log"));
    }

    void TearDown() override {
        app.EndItsPrograms();
        if (app.Running()) {
            PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
            app.WaitForExit(10000);
        }
        DeleteFileA(console::RecordFile(kModDir + "\\vm").c_str());
        environment.clear();
        CleanUp();
    }

    static void CleanUp() {
        driver::ForgetRegistry();
        RemoveTree(kTop);
        RemoveTree(HomeLog().substr(0, HomeLog().rfind('\\')));
        DeleteFileA("C:\\Autoexec.bat");
        DeleteFileA("C:\\Autoexec.cps");
    }

    void Acknowledge(const std::string& text) {
        const driver::MessageBoxSeen box = app.WaitForMessageBox(15000, "Tarnwick");
        ASSERT_NE(nullptr, box.hwnd) << "no box: " << text;
        EXPECT_EQ(text, box.text);
        driver::Click(box.hwnd, IDOK);
        ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
    }

    void WaitForCommandEnd() {
        DWORD_PTR result = 0;
        EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result));
    }

    // File > Debug Mod of the mod: the text of the message it ends with.
    std::string DebugMod() {
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        driver::MenuCommand(app.main(), ID_FILE_DEBUG_MOD);
        const driver::MessageBoxSeen box = app.WaitForMessageBox(kDebugModLimitMs, "Tarnwick");
        EXPECT_NE(nullptr, box.hwnd) << "Debug Mod said nothing";
        if (!box.hwnd) return "";
        driver::Click(box.hwnd, IDOK);
        EXPECT_TRUE(driver::WaitUntilGone(box.hwnd));
        // The game and the debugger end by themselves once the modules
        // have started.
        EXPECT_TRUE(app.WaitForItsPrograms(60000));
        return box.text;
    }

    TarnwickProcess app;
    HWND list = nullptr;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};

TEST_F(DebugModWindow, DebugModBuildsTheLibrariesRunsThemUnderTheDebuggerAndPlayRunsTheBytecodeAgain) {
    // Setup with the demo's code.
    ASSERT_TRUE(app.Start(kTop)) << app.why();
    for (const char* warning : {tarnwick_test::kNoGame, tarnwick_test::kNoSource}) Acknowledge(warning);
    HWND page1 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page1);
    SetWindowTextA(GetDlgItem(page1, IDC_GAME_DIR), kGame.c_str());
    SetWindowTextA(GetDlgItem(page1, IDC_SOURCE_DIR), kSource.c_str());
    driver::Click(page1, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page1));
    HWND page2 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page2);
    driver::Click(page2, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page2));
    Acknowledge(tarnwick_test::kNotice);
    Acknowledge(tarnwick_test::kNoVcVars);
    list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
    for (int i = 0; i < 100 && driver::ListCount(list) < 1; ++i) driver::Sleep(50);
    ASSERT_EQ(1, driver::ListCount(list));

    // New Mod in the game's folder.
    SendMessageW(list, LB_SETCURSEL, 0, 0);
    ASSERT_TRUE(app.NewModThroughDialog("Debug Mod", kGame + "\\DebugMod", false));
    const driver::MessageBoxSeen question = app.WaitForMessageBox();
    ASSERT_NE(nullptr, question.hwnd) << "New Mod was refused";
    EXPECT_EQ("Directory " + kMod + " does not exist. Create?", question.text);
    driver::Click(question.hwnd, IDYES);
    ASSERT_TRUE(driver::WaitUntilGone(question.hwnd));
    WaitForCommandEnd();
    const driver::MessageBoxSeen report = app.WaitForMessageBox(500);
    ASSERT_EQ(nullptr, report.hwnd) << report.text;
    ASSERT_EQ(2, driver::ListCount(list));
    // The editor's debug configuration, for the compiler found.
    EXPECT_NE(std::string::npos, Read(kMod + "\\.vscode\\launch.json").find("\"name\": \"Debug Mod (gcc)\""))
        << Read(kMod + "\\.vscode\\launch.json");

    // Play Settings: a map, so that all three modules load.
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::MenuCommand(app.main(), ID_FILE_PLAY_SETTINGS);
    HWND dialog = app.WaitForWindow("Play Settings");
    ASSERT_NE(nullptr, dialog);
    HWND maps = GetDlgItem(dialog, IDC_PLAY_MAP);
    const LRESULT map =
        SendMessageA(maps, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("q3dm1"));
    ASSERT_NE(CB_ERR, map);
    SendMessageA(maps, CB_SETCURSEL, static_cast<WPARAM>(map), 0);
    driver::Click(dialog, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(dialog));
    WaitForCommandEnd();

    // Debug Mod: built with gcc, started under the IDE, each library
    // confirmed from the game's console.
    std::string said = DebugMod();
    std::cout << "Debug Mod said:\n" << said << "\n";
    std::string compileLog = Read(kMod + "\\compile.log");
    EXPECT_NE(std::string::npos, compileLog.find("BUILD SUCCEEDED")) << compileLog;
    for (const char* library : {"uix86_64.dll", "cgamex86_64.dll", "qagamex86_64.dll"}) {
        EXPECT_TRUE(Exists(kModDir + "\\" + library)) << library;
        EXPECT_NE(std::string::npos, said.find("the library " + kModDir + "\\" + library + " was loaded."))
            << library << "\n"
            << said;
    }
    EXPECT_EQ(0u, said.find("Debug Mod built the native modules of debugmod for ioquake3.x86_64.exe (64-bit) "
                            "with gcc"))
        << said;
    EXPECT_NE(std::string::npos, said.find("under Visual Studio's debugger (" + kIde + "\\devenv.exe)"))
        << said;
    // How the IDE was started, and how it started the game.
    const std::string arguments =
        "+set fs_game debugmod +set sv_pure 0 +set vm_game 0 +set vm_cgame 0 +set vm_ui 0 +set developer 1 "
        "+set "
        "logfile 2 +set rconPassword ";
    const std::string ide = LinesWith(Read(kTop + "\\standins.log"), "devenv\t");
    EXPECT_EQ(0u, ide.find("devenv\t" + kGame + "\t/debugexe\t" + kProgram + "\t+set\tfs_game\tdebugmod\t"))
        << ide;
    const std::string started = Read(kGame + "\\quake3.log");
    EXPECT_EQ(0u, started.find(arguments)) << started;
    EXPECT_NE(std::string::npos, started.find(" +devmap q3dm1\n" + kGame + "\n" + kProgram + "\n"))
        << started;
    const std::string console = Read(HomeLog());
    EXPECT_NE(std::string::npos, console.find("Loading DLL file: " + kModDir + "\\qagamex86_64.dll"))
        << console;

    // An edit of one file, and Debug Mod again: one compile, one link.
    WriteBytes(kMod + "\\game\\g_main.c", Read(kMod + "\\game\\g_main.c") + "\nint g_debugModEdit = 2;\n");
    said = DebugMod();
    compileLog = Read(kMod + "\\compile.log");
    std::cout << "The second build:\n" << compileLog << "\n";
    EXPECT_NE(std::string::npos, compileLog.find("BUILD SUCCEEDED")) << compileLog;
    EXPECT_NE(std::string::npos,
              LinesWith(compileLog, "game: 1 compiled").find("linked " + kModDir + "\\qagamex86_64.dll."))
        << compileLog;
    EXPECT_NE(std::string::npos, compileLog.find("uix86_64.dll is up to date")) << compileLog;
    EXPECT_NE(std::string::npos, compileLog.find("cgamex86_64.dll is up to date")) << compileLog;
    EXPECT_EQ(1u, tarnwick_test::Split(LinesWith(compileLog, "linked "), "\n").size() - 1) << compileLog;
    EXPECT_NE(std::string::npos,
              said.find("qagame: the library " + kModDir + "\\qagamex86_64.dll was loaded."))
        << said;

    // Play: the launcher asks the game for the bytecode again.
    const std::string record = kGame + "\\quake3.log";
    DeleteFileA(record.c_str());
    SendMessageW(list, LB_SETCURSEL, 1, 0);
    driver::Click(app.main(), IDC_PLAY_MOD);
    std::string played;
    for (int i = 0; i < 300 && played.find('\n') == std::string::npos; ++i) {
        driver::Sleep(100);
        played = Exists(record) ? Read(record) : "";
    }
    EXPECT_TRUE(app.WaitForItsPrograms(30000));
    played = Read(record);
    EXPECT_EQ(
        0u, played.find("+set fs_game debugmod +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 "))
        << played;
}

}  // namespace

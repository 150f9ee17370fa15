// The whole road a modder walks, through the real window, on drive C: of the
// prefix: the first run and setup, a mod with the stamp, a file added to it,
// the QVMs built by compile.bat with the stand-in toolchain, the mod played
// by the stand-in game, a second mod made from the first, that one removed
// and added again, built and played, and a restart that lists them.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "framework/RegKey.h"
#include "driver/WindowDriver.h"
#include "common/ConsoleRecord.h"
#include "res/resource.h"
#include "support/Registry.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/SetupTexts.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ExpectedListing;
using tarnwick_test::kModules;
using tarnwick_test::Module;
using tarnwick_test::ModuleListing;

using driver::TarnwickProcess;
using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::RemoveTree;
using tarnwick_test::WriteBytes;

// The game in a folder below the root of the drive, with a blank in its
// name, and its source in it as the published installer lays it out, with
// bin_nt beside it. The mods live apart, in a folder of their own, with the
// toolchain in bin_nt beside them, where compile.bat looks beside a project.
const std::string kGames = "C:\\Games";
const std::string kGame = kGames + "\\Tw Journey";
const std::string kSource = kGame + "\\source";
const std::string kBin = kGame + "\\bin_nt";
const std::string kVcVars = kGame + "\\VC98\\bin\\VCVARS32.bat";
const std::string kMods = kGames + "\\TwMods";
const std::string kFirst = "c:\\games\\twmods\\journeymod";
const std::string kSecond = "c:\\games\\twmods\\secondmod";
const char kRoot[] = "Software\\Pellory";
const char kGameKey[] = "Software\\Id\\Quake III Arena";
const char kSourceKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quake 3 Arena Game Source";

const std::string kGLocal =
    "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION\t\"baseq3\"\n";
const std::string kBgPublic = "#define\tGAME_VERSION\t\t\"baseq3-1\"\n#define\tCS_GAME_VERSION\t\t20\n";
const std::string kAutoexec = "@echo off\r\nSET BLASTER=A220 I5 D1\r\n";

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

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

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

void SetText(HKEY root, const char* path, const char* name, const std::string& value) {
    fw::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(root, path, KEY_ALL_ACCESS | KEY_WOW64_32KEY));
    RegSetValueExA(key.Get(), name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>(value.size() + 1));
}

// The published source in miniature: every file that the build templates'
// lists name, each including the headers its module would.
void WriteSource() {
    CreateDirectoryA(kGames.c_str(), nullptr);
    for (const std::string& d : {kGame, kSource, kSource + "\\game", kSource + "\\cgame", kSource + "\\ui",
                                 kSource + "\\q3_ui", kBin, kMods})
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    tarnwick_test::WriteMiniSource(kSource, kGLocal, kBgPublic);
    const std::string bin = kMods + "\\bin_nt";
    ASSERT_TRUE(CreateDirectoryA(bin.c_str(), nullptr));
    std::string why;
    ASSERT_TRUE(tarnwick_test::PlaceToolchain(bin, why)) << why;
    // The original game, and ioquake3 copied beside it: Play starts the one
    // the modder plays with.
    for (const char* program : {"quake3.exe", "ioquake3.x86_64.exe"})
        ASSERT_TRUE(PlaceProgram(ProgramDirectory() + "\\quake3.exe", kGame + "\\" + program, why)) << why;
    CreateDirectoryA((kGame + "\\VC98").c_str(), nullptr);
    CreateDirectoryA((kGame + "\\VC98\\bin").c_str(), nullptr);
    WriteBytes(kVcVars, "@echo off\r\nset MSVCDir=" + kGame + "\\VC98\r\n");
}

// The lines of a launcher that name the program it starts and the mod.
std::string Launcher(const std::string& mod) {
    return "set \"program=ioquake3.x86_64.exe\"\r\nset \"mod=" + mod + "\"\r\n";
}

// What the launcher passes of the console password and the game port, which
// Play hands it for the start.
std::string Rcon(const std::string& moduleFolder) {
    console::Record record;
    EXPECT_TRUE(console::ReadRecord(moduleFolder, record)) << moduleFolder;
    return " +set rconPassword " + record.password + " +set net_port " + std::to_string(record.port);
}

FILETIME WriteTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data = {};
    GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
    return data.ftLastWriteTime;
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override {
        CleanUp();
        WriteSource();
        WriteBytes("C:\\Autoexec.bat", kAutoexec);
        SetText(HKEY_LOCAL_MACHINE, kGameKey, "INSTALLPATH", kGame);
        SetText(HKEY_LOCAL_MACHINE, kSourceKey, "UninstallString", kGame + "\\Uninstall.exe");
    }

    void TearDown() override {
        EndBatches();
        if (app.Running()) {
            PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
            app.WaitForExit(10000);
        }
        CleanUp();
    }

    void CleanUp() {
        driver::ForgetRegistry();
        tarnwick_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kGameKey);
        tarnwick_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kSourceKey);
        RemoveTree(kGame);
        RemoveTree(kMods);
        RemoveDirectoryA(kGames.c_str());  // when the test made it
        DeleteFileA("C:\\Autoexec.bat");
        DeleteFileA("C:\\Autoexec.cps");
    }

    // Ends the batches this run of Tarnwick started that still wait at their
    // closing pause for a key of their console.
    void EndBatches() { app.EndItsPrograms(); }

    // Answers the next message box with OK after checking its text.
    void Acknowledge(const std::string& text) {
        const driver::MessageBoxSeen box = app.WaitForMessageBox();
        ASSERT_NE(nullptr, box.hwnd) << "no box: " << text;
        EXPECT_EQ(text, box.text);
        EXPECT_EQ("Tarnwick", box.caption);
        driver::Click(box.hwnd, IDOK);
        ASSERT_TRUE(driver::WaitUntilGone(box.hwnd));
    }

    // A message sent to the main window is handled only once the command's
    // handler has returned.
    void WaitForCommandEnd() {
        DWORD_PTR result = 0;
        EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result));
    }

    void Select(int line) {
        list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
        SendMessageW(list, LB_SETCURSEL, static_cast<WPARAM>(line), 0);
    }

    // New Mod from the selected line into `typed`, answering Yes to making
    // the directory, and with no report after it.
    void NewMod(int from, const std::string& name, const std::string& typed, const std::string& made) {
        Select(from);
        bool ticked = false;
        ASSERT_TRUE(app.NewModThroughDialog(name, typed, true, &ticked));
        EXPECT_TRUE(ticked);
        const driver::MessageBoxSeen question = app.WaitForMessageBox();
        ASSERT_NE(nullptr, question.hwnd);
        EXPECT_EQ("Directory " + made + " does not exist. Create?", question.text);
        driver::Click(question.hwnd, IDYES);
        ASSERT_TRUE(driver::WaitUntilGone(question.hwnd));
        WaitForCommandEnd();
        const driver::MessageBoxSeen report = app.WaitForMessageBox(500);
        EXPECT_EQ(nullptr, report.hwnd) << report.text;
    }

    // Compile QVM of the line's project, `mod` in `project`: compile.bat in
    // a console builds every module into the mod's folder in the game's,
    // where the engine loads it from, the server module also under the
    // engine's name. Each module holds the mod's files, g_journey.c added
    // to game.
    void CompileAll(int line, const std::string& project, const std::string& mod) {
        const std::string vm = kGame + "\\" + mod + "\\vm\\";
        Select(line);
        driver::Click(app.main(), IDC_COMPILE_QVM);
        // Guards against a build that never ends, well inside the test's own
        // time limit so that a failed build shows as a failure; never a speed goal.
        for (int i = 0;
             i < 1200 && (!Exists(vm + "qagame.qvm") || Read(vm + "qagame.qvm") != Read(vm + "game.qvm"));
             ++i)
            driver::Sleep(100);
        EXPECT_EQ(nullptr, app.WaitForMessageBox(300).hwnd);
        const std::vector<std::pair<std::string, std::string>> added[] = {
            {}, {}, {{"g_journey", "game\\g_journey.c"}}};
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ExpectedListing(project, kModules[i], added[i]),
                      ModuleListing(Read(vm + kModules[i].name + ".qvm")))
                << kModules[i].name;
        EXPECT_EQ(Read(vm + "game.qvm"), Read(vm + "qagame.qvm"));
        EndBatches();
    }

    // Play Mod of the line's project: what the stand-in game recorded of its
    // start, once the launcher's console and the game have ended.
    std::string Play(int line) {
        const std::string logFile = kGame + "\\quake3.log";
        DeleteFileA(logFile.c_str());
        Select(line);
        driver::Click(app.main(), IDC_PLAY_MOD);
        std::string log;
        for (int i = 0; i < 600 && log.find('\n') == std::string::npos; ++i) {
            driver::Sleep(100);
            log = Exists(logFile) ? Read(logFile) : "";
        }
        EXPECT_TRUE(app.WaitForItsPrograms(30000));
        return Exists(logFile) ? Read(logFile) : "";
    }

    // The list's lines, each with the project number it stands for.
    static std::vector<std::string> Lines(const TarnwickProcess& process) {
        HWND box = GetDlgItem(process.main(), IDC_PROJECT_LIST);
        std::vector<std::string> lines;
        for (int i = 0; i < driver::ListCount(box); ++i)
            lines.push_back(driver::ListText(box, i) + " #" +
                            std::to_string(SendMessageW(box, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
        return lines;
    }
    std::vector<std::string> Lines() const { return Lines(app); }

    TarnwickProcess app;
    HWND list = nullptr;
};

TEST_F(Journey, FromFirstRunToARestartThroughTheWindow) {
    // Started from a shortcut whose working folder is the game's: the
    // templates come from beside Tarnwick.exe all the same.
    ASSERT_TRUE(app.Start(kGame)) << app.why();

    // First run: setup found the game and its source where their installers
    // registered them, and no warning comes before its first page.
    HWND page1 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page1);
    EXPECT_EQ(kGame, driver::Text(GetDlgItem(page1, IDC_GAME_DIR)));
    EXPECT_EQ(kSource, driver::Text(GetDlgItem(page1, IDC_SOURCE_DIR)));
    driver::Click(page1, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page1));
    HWND page2 = app.WaitForWindow("Quake 3 Tarnwick Setup");
    ASSERT_NE(nullptr, page2);
    // The environment file, chosen through the open-file dialog.
    driver::Click(page2, IDC_BROWSE_VCVARS);
    HWND open = app.WaitForWindow("Open");
    ASSERT_NE(nullptr, open);
    driver::ChooseInOpenDialog(open, kVcVars);
    ASSERT_TRUE(driver::WaitUntilGone(open));
    EXPECT_EQ(Lower(kVcVars), Lower(driver::Text(GetDlgItem(page2, IDC_VCVARS_PATH))));
    driver::Click(page2, IDOK);
    ASSERT_TRUE(driver::WaitUntilGone(page2));
    Acknowledge(tarnwick_test::kNotice);
    Acknowledge(tarnwick_test::kReboot);

    list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
    for (int i = 0; i < 100 && driver::ListCount(list) < 1; ++i) driver::Sleep(50);
    EXPECT_EQ(std::vector<std::string>{"Quake III Original Source #1"}, Lines());
    EXPECT_EQ(kGame, driver::ReadRegistryText(HKEY_LOCAL_MACHINE, kRoot, "GameDir"));
    EXPECT_EQ(kSource, driver::ReadRegistryText(HKEY_LOCAL_MACHINE, kRoot, "SourceDir"));
    EXPECT_EQ(kSource,
              driver::ReadRegistryText(HKEY_LOCAL_MACHINE, std::string(kRoot) + "\\Project 1", "SourceDir"));
    EXPECT_EQ(kAutoexec, Read("C:\\Autoexec.cps"));
    EXPECT_EQ(kAutoexec + "\r\n\r\necho off\r\n\r\nPATH=\"%PATH%\";" + kBin + "\r\n\r\n" + kGame +
                  "\\VC98\\bin\\vcvars32.bat",
              Read("C:\\Autoexec.bat"));
    for (const std::string& name : tarnwick_test::kTemplates)
        EXPECT_EQ(Read(ProgramDirectory() + "\\" + name), Read(kSource + "\\" + name)) << name;

    // New Mod with the stamp, from the source.
    NewMod(0, "Journey Mod", "C:/Games/TwMods/JourneyMod", kFirst);
    EXPECT_EQ((std::vector<std::string>{"Quake III Original Source #1", "Journey Mod #2"}), Lines());
    const std::string first = std::string(kRoot) + "\\Project 2";
    EXPECT_EQ(kFirst, driver::ReadRegistryText(HKEY_LOCAL_MACHINE, first, "SourceDir"));
    EXPECT_EQ("1", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, first, "ParentProj"));
    EXPECT_EQ("Journey Mod", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, first, "ProjName"));
    EXPECT_NE(std::string::npos, Read(kGame + "\\journeymod.bat").find(Launcher("journeymod")));
    EXPECT_EQ("#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION \"journeymod\"\n",
              Read(kFirst + "\\game\\g_local.h"));
    EXPECT_EQ("#define\tGAME_VERSION\t\t\"journeymod-1\"\n#define\tCS_GAME_VERSION\t\t20\n",
              Read(kFirst + "\\game\\bg_public.h"));
    EXPECT_EQ(kGLocal, Read(kFirst + "\\game\\g_local.bak"));
    EXPECT_EQ(kBgPublic, Read(kFirst + "\\game\\bg_public.bak"));
    EXPECT_EQ(kGLocal, Read(kSource + "\\game\\g_local.h"));
    // The mod carries the build's helper with its top-level files.
    EXPECT_FALSE(Read(kFirst + "\\qvmbuild.exe").empty());
    EXPECT_EQ(Read(kSource + "\\qvmbuild.exe"), Read(kFirst + "\\qvmbuild.exe"));
    // The modules go to the game's own folder, named whole and quoted.
    for (const Module& module : kModules)
        EXPECT_EQ(0u, Read(kFirst + "\\" + module.name + "\\" + module.name + ".q3asm")
                          .find("-o \"" + kGame + "\\journeymod\\vm\\" + module.name + ".qvm\"\r\n"))
            << module.name;

    // Add File: a new command of the mod's own goes into game.
    WriteBytes(kFirst + "\\game\\g_journey.c", "#include \"g_local.h\"\nint g_journey;\n");
    Select(1);
    ASSERT_TRUE(app.AddFileThroughDialog(kFirst + "\\game\\g_journey.c", true));
    WaitForCommandEnd();
    EXPECT_TRUE(EndsWith(Read(kFirst + "\\game.dat"),
                         "call ..\\compile ../g_journey.c\r\n@if errorlevel 1 goto quit\r\n"));
    EXPECT_TRUE(EndsWith(Read(kFirst + "\\buildgame.dat"), "g_weapon\r\ng_journey\r\n"));
    EXPECT_TRUE(EndsWith(Read(kFirst + "\\game\\game.q3asm"), "g_weapon\r\ng_journey\r\n"));
    EXPECT_EQ(Read(kFirst + "\\game.dat") + "\r\nq3asm -f ../game\r\n:quit\r\ncd ..",
              Read(kFirst + "\\game\\game.bat"));
    EXPECT_EQ(Read(kSource + "\\cgame.dat"), Read(kFirst + "\\cgame.dat"));

    // Compile QVM: compile.bat in a console builds every module into the
    // mod's folder in the game's, where the engine loads it from, the
    // server module also under the engine's name.
    CompileAll(1, kFirst, "journeymod");
    EXPECT_FALSE(Exists(kFirst + "\\vm"));
    const std::string vm = kGame + "\\journeymod\\vm\\";

    // Compile QVM again, nothing changed: the console says that every
    // module is up to date, and no module is written again.
    std::vector<FILETIME> times;
    for (const char* name : {"ui", "cgame", "game", "qagame"}) times.push_back(WriteTime(vm + name + ".qvm"));
    Select(1);
    driver::Click(app.main(), IDC_COMPILE_QVM);
    std::string console;
    for (int i = 0; i < 600 && console.find("BUILD SUCCEEDED") == std::string::npos; ++i) {
        driver::Sleep(100);
        console = app.ConsoleText();
    }
    for (const Module& module : kModules)
        EXPECT_NE(std::string::npos, console.find(module.name + ": 0 compiled, ")) << console;
    EXPECT_EQ(3u, Count(console, "; the module is up to date.")) << console;
    int i = 0;
    for (const char* name : {"ui", "cgame", "game", "qagame"}) {
        const FILETIME now = WriteTime(vm + name + ".qvm");
        EXPECT_EQ(0, CompareFileTime(&times[i++], &now)) << name;
    }
    EndBatches();

    // Play Mod: the launcher starts the game in its directory with the mod.
    EXPECT_EQ("+set fs_game journeymod +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2" +
                  Rcon(kGame + "\\journeymod\\vm") +
                  " +set g_gametype 0 +set bot_minplayers 0 +set g_spSkill 2\n" + kGame + "\n" + kGame +
                  "\\ioquake3.x86_64.exe\n",
              Play(1));

    // A second mod made from the first, after the modder has changed the
    // first one's header: the stamp works on that header as it is now, not
    // on the backup of the source's header that the first mod brings along.
    const std::string edited = Read(kFirst + "\\game\\g_local.h") + "#define\tJOURNEY_RULES\t1\n";
    WriteBytes(kFirst + "\\game\\g_local.h", edited);
    const std::string firstBgPublic = Read(kFirst + "\\game\\bg_public.h");
    NewMod(1, "Second Mod", "C:\\Games\\TwMods\\SecondMod", kSecond);
    EXPECT_EQ((std::vector<std::string>{"Quake III Original Source #1", "Journey Mod #2", "Second Mod #3"}),
              Lines());
    const std::string second = std::string(kRoot) + "\\Project 3";
    EXPECT_EQ(kSecond, driver::ReadRegistryText(HKEY_LOCAL_MACHINE, second, "SourceDir"));
    EXPECT_EQ("2", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, second, "ParentProj"));
    EXPECT_EQ("Second Mod", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, second, "ProjName"));
    EXPECT_EQ(
        "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION \"secondmod\"\n"
        "#define\tJOURNEY_RULES\t1\n",
        Read(kSecond + "\\game\\g_local.h"));
    EXPECT_EQ("#define\tGAME_VERSION\t\t\"secondmod-1\"\n#define\tCS_GAME_VERSION\t\t20\n",
              Read(kSecond + "\\game\\bg_public.h"));
    EXPECT_EQ(edited, Read(kSecond + "\\game\\g_local.bak"));
    EXPECT_EQ(firstBgPublic, Read(kSecond + "\\game\\bg_public.bak"));
    EXPECT_EQ(edited, Read(kFirst + "\\game\\g_local.h"));  // the parent is as it was
    EXPECT_EQ(kGLocal, Read(kFirst + "\\game\\g_local.bak"));
    EXPECT_EQ("#include \"g_local.h\"\nint g_journey;\n", Read(kSecond + "\\game\\g_journey.c"));
    const std::string q3asm = Read(kSecond + "\\game\\game.q3asm");
    EXPECT_EQ(0u, q3asm.find("-o \"" + kGame + "\\secondmod\\vm\\game.qvm\"\r\ng_main\r\n")) << q3asm;
    EXPECT_TRUE(EndsWith(q3asm, "g_weapon\r\ng_journey\r\n")) << q3asm;
    EXPECT_NE(std::string::npos, Read(kGame + "\\secondmod.bat").find(Launcher("secondmod")));

    // Remove Mod of the second: it leaves the list and the registry, its
    // files stay for the user to delete.
    Select(2);
    driver::Click(app.main(), IDC_REMOVE_MOD);
    Acknowledge("Project code must be removed manually. Delete directory " + kSecond);
    for (int i = 0; i < 100 && driver::ListCount(list) != 2; ++i) driver::Sleep(50);
    EXPECT_EQ((std::vector<std::string>{"Quake III Original Source #1", "Journey Mod #2"}), Lines());
    EXPECT_EQ("<missing>", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, second, "SourceDir"));
    EXPECT_TRUE(Exists(kSecond + "\\game\\g_local.h"));

    // Add Mod of the folder that Remove Mod kept, whose launcher the modder
    // has deleted meanwhile: the list shows it again, with no parent, its
    // launcher is written, and it builds and plays.
    ASSERT_TRUE(DeleteFileA((kGame + "\\secondmod.bat").c_str()));
    // Browse opens the system's folder browser at the game folder.
    std::string browsed;
    ASSERT_TRUE(app.AddModThroughDialog("Second Mod", "C:\\Games\\TwMods\\SecondMod", &browsed));
    EXPECT_EQ(Lower(kGame), Lower(browsed));
    WaitForCommandEnd();
    const driver::MessageBoxSeen refused = app.WaitForMessageBox(500);
    EXPECT_EQ(nullptr, refused.hwnd) << refused.text;
    EXPECT_EQ((std::vector<std::string>{"Quake III Original Source #1", "Journey Mod #2", "Second Mod #3"}),
              Lines());
    EXPECT_EQ(kSecond, driver::ReadRegistryText(HKEY_LOCAL_MACHINE, second, "SourceDir"));
    EXPECT_EQ("0", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, second, "ParentProj"));
    EXPECT_NE(std::string::npos, Read(kGame + "\\secondmod.bat").find(Launcher("secondmod")));
    CompileAll(2, kSecond, "secondmod");
    EXPECT_EQ("+set fs_game secondmod +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2" +
                  Rcon(kGame + "\\secondmod\\vm") +
                  " +set g_gametype 0 +set bot_minplayers 0 +set g_spSkill 2\n" + kGame + "\n" + kGame +
                  "\\ioquake3.x86_64.exe\n",
              Play(2));

    // Esc ends the program; started again it goes straight to the list.
    // The game's console had the keyboard last: the modder comes back to
    // the main window first.
    EndBatches();
    app.Activate(app.main());
    HWND focus = app.Focus();
    driver::PostKey(focus ? focus : app.main(), VK_ESCAPE);
    ASSERT_TRUE(app.WaitForExit(10000));
    const std::string stored = driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot);
    TarnwickProcess again;
    ASSERT_TRUE(again.Start(kGame)) << again.why();
    const driver::MessageBoxSeen page = again.WaitForMessageBox(1500);
    EXPECT_EQ(nullptr, page.hwnd) << page.caption << ": " << page.text;
    EXPECT_EQ((std::vector<std::string>{"Quake III Original Source #1", "Journey Mod #2", "Second Mod #3"}),
              Lines(again));
    EXPECT_EQ(stored, driver::DumpKey(HKEY_LOCAL_MACHINE, kRoot));
    PostMessageA(again.main(), WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(again.WaitForExit(10000));
}

}  // namespace

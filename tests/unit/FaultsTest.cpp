// What the commands do when the world gets in their way: files held open by
// another program, a game directory that has gone. Each failure is told, and
// nothing the user had is lost or left half-written.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <map>
#include <vector>

#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "res/resource.h"
#include "support/Holder.h"
#include "support/MainDialogFixture.h"
#include "support/TempDir.h"

namespace {

using tarnwick_test::HeldFile;
using tarnwick_test::ModalRun;
using tarnwick_test::ReadBytes;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;
using LineList = std::vector<std::pair<std::string, int>>;

const char kGLocal[] = "#define\tGAMEVERSION\t\"baseq3\"\n";

// The test command maps a small file system (2 MB) as drive T: of the test
// prefix where the machine lets it; elsewhere these cases are skipped.
bool HaveSmallDrive() {
    ULARGE_INTEGER total;
    return GetDiskFreeSpaceExA("T:\\", nullptr, &total, nullptr) && total.QuadPart < 16u * 1024 * 1024;
}

class Faults : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        game = tmp / "Quake3";
        source = game + "\\source";
        mod = game + "\\mymod";
        for (const std::string& d : {game, source}) CreateDirectoryA(d.c_str(), nullptr);
        // The game folder as installed holds the game.
        WriteBytes(game + "\\quake3.exe", "MZ");
        MakeProject(source);
        dlg.m_strGameDir = game;
        WriteProject(1, source, "Quake III Original Source", 0);
        dlg.LoadProjects();
        CleanSmallDrive();
    }
    void TearDown() override {
        CleanSmallDrive();
        MainDialogTest::TearDown();
    }
    static void CleanSmallDrive() {
        if (!HaveSmallDrive()) return;
        tarnwick_test::RemoveTree("T:\\mymod");
        tarnwick_test::RemoveTree("T:\\addmod");
    }
    static void MakeProject(const std::string& dir) {
        CreateDirectoryA(dir.c_str(), nullptr);
        for (const char* sub : {"ui", "cgame", "game"}) {
            CreateDirectoryA((dir + "\\" + sub).c_str(), nullptr);
            WriteBytes(dir + "\\" + sub + ".dat", std::string("@rem ") + sub + "\r\n");
            WriteBytes(dir + "\\build" + sub + ".dat", std::string(sub) + "_main\r\n");
        }
        WriteBytes(dir + "\\compile.bat", "@echo off\r\n");
        WriteBytes(dir + "\\game\\g_local.h", kGLocal);
        WriteBytes(dir + "\\game\\bg_public.h", "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
    }
    // New Mod from project 1 into `mod`, the box ticked; `after` are the
    // messages the person then sees, answered with OK (and Yes for the
    // directory question, which is not asked when the directory exists);
    // `expect` adds other prompts that follow the dialog.
    void NewMod(std::initializer_list<std::string> after, std::function<void()> expect = nullptr) {
        SelectProject(1);
        person.ExpectModal(IDD_CREATE_MOD, [this](ModalRun& run) {
            run.SetText(IDC_MOD_NAME, "My Mod");
            run.SetText(IDC_MOD_DIRECTORY, mod);
            run.SetCheck(IDC_ALTER_VERSION, BST_CHECKED);
            run.Click(IDC_CREATE_OK);
        });
        if (expect) expect();
        for (const std::string& message : after) person.ExpectMessage(message, IDYES);
        dlg.OnCreateMod();
    }
    // Writes as much as fits; false once the drive is full.
    static bool WriteFill(const std::string& path) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        const std::string block(4096, 'f');
        DWORD written = 0;
        bool room = true;
        for (int i = 0; i < 1024 && room; ++i)
            room = WriteFile(file, block.data(), DWORD(block.size()), &written, nullptr) &&
                   written == block.size();
        CloseHandle(file);
        return room;
    }
    // Every build file of the mod: the templates, lists and generated files.
    std::map<std::string, std::string> BuildFiles() const {
        std::map<std::string, std::string> files;
        for (const std::string sub : {"game", "cgame", "ui"})
            for (const std::string& name : {sub + ".dat", "build" + sub + ".dat", sub + "\\" + sub + ".bat",
                                            sub + "\\" + sub + ".q3asm"})
                files[name] =
                    fw::FileFind::Exists(mod + "\\" + name) ? ReadBytes(mod + "\\" + name) : "(none)";
        return files;
    }
    // Whatever is in the mod's folders besides its own files: a backup or a
    // part file left behind.
    std::vector<std::string> LeftBehind() const {
        std::vector<std::string> found;
        for (const std::string& folder : {mod, mod + "\\game", mod + "\\cgame", mod + "\\ui"})
            for (const char* pattern : {"\\*.part", "\\*.bak*"}) {
                WIN32_FIND_DATAA data;
                HANDLE find = FindFirstFileA((folder + pattern).c_str(), &data);
                if (find == INVALID_HANDLE_VALUE) continue;
                do found.push_back(folder + "\\" + data.cFileName);
                while (FindNextFileA(find, &data));
                FindClose(find);
            }
        return found;
    }
    // Add File of `path` with all three boxes ticked; `after` the messages.
    void AddToAll(const std::string& path, std::initializer_list<std::string> after) {
        SelectProject(2);
        person.ExpectModal(IDD_ADD_FILE, [&path](ModalRun& run) {
            run.SetText(IDC_FILE_PATH, path);
            run.SetCheck(IDC_SUB_GAME, 1);
            run.SetCheck(IDC_SUB_CGAME, 1);
            run.SetCheck(IDC_SUB_UI, 1);
            run.Click(IDC_ADD_FILE_OK);
        });
        for (const std::string& message : after) person.ExpectMessage(message);
        dlg.OnAddFile();
    }
    static std::string Sharing(const std::string& path) {
        return "A sharing violation occurred while accessing " + path + ".";
    }

    TempDir tmp;
    std::string game, source, mod;
};

TEST_F(Faults, NewModStopsAtATargetAnotherProgramHoldsAndKeepsIt) {
    // The only file already in the mod: the user's own game.dat, held open.
    for (const std::string& d : {mod, mod + "\\game", mod + "\\cgame", mod + "\\ui"})
        CreateDirectoryA(d.c_str(), nullptr);
    WriteBytes(mod + "\\game.dat", "the user's own template");
    {
        HeldFile held(mod + "\\game.dat");
        ASSERT_TRUE(held.held());
        // It exists, so the person is asked; replacing it then fails.
        NewMod({}, [this] {
            person.ExpectModal(IDD_REPLACE_FILE, [](ModalRun& run) { run.Click(IDC_REPLACE_YES); });
            person.ExpectMessage("File copying failed. " + fw::CouldNot("copy " + source + "\\game.dat to",
                                                                        fw::MakeLower(mod) + "\\game.dat",
                                                                        ERROR_SHARING_VIOLATION));
        });
    }
    EXPECT_EQ("the user's own template", ReadBytes(mod + "\\game.dat"));
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}}), Lines());
    EXPECT_FALSE(KeyExists("Project 2"));
}

TEST_F(Faults, NewModTellsWhyASourceFileCannotBeCopied) {
    const std::string lower = fw::MakeLower(mod);
    {
        HeldFile held(source + "\\game\\g_local.h");
        ASSERT_TRUE(held.held());
        NewMod({"Directory " + lower + " does not exist. Create?",
                "Could not copy " + source + "\\game\\g_local.h to " + lower + "\\game\\g_local.h. " +
                    fw::SystemMessage(ERROR_SHARING_VIOLATION) + " Mod creating failed"});
    }
    EXPECT_FALSE(fw::FileFind::Exists(mod + "\\game\\g_local.h"));  // nothing half-copied
    EXPECT_EQ(kGLocal, ReadBytes(source + "\\game\\g_local.h"));
    EXPECT_FALSE(KeyExists("Project 2"));
}

TEST_F(Faults, AddFileReportsAHeldTemplateAndLeavesItsListAlone) {
    MakeProject(mod);
    WriteProject(2, mod, "My Mod", 1);
    dlg.AddListItem("My Mod", 2);
    WriteBytes(mod + "\\game\\new.c", "int n;\n");
    HeldFile held(mod + "\\game.dat");
    ASSERT_TRUE(held.held());
    SelectProject(2);
    person.ExpectModal(IDD_ADD_FILE, [this](ModalRun& run) {
        run.SetText(IDC_FILE_PATH, mod + "\\game\\new.c");
        run.SetCheck(IDC_SUB_GAME, 1);
        run.SetCheck(IDC_SUB_UI, 1);
        run.Click(IDC_ADD_FILE_OK);
    });
    const std::string template_ = fw::MakeLower(mod) + "\\game.dat";
    person.ExpectMessage(Sharing(template_));  // game is left out; ui goes on
    dlg.OnAddFile();
    EXPECT_EQ("game_main\r\n", ReadBytes(mod + "\\buildgame.dat"));
    EXPECT_EQ("@rem ui\r\ncall ..\\compile ../../game/new.c\r\n@if errorlevel 1 goto quit\r\n",
              ReadBytes(mod + "\\ui.dat"));
    EXPECT_EQ("ui_main\r\nnew\r\n", ReadBytes(mod + "\\buildui.dat"));
}

// A file that cannot be written half-way through Add File (here the ui
// folder has gone, so ui's batch cannot be made, after game's and cgame's
// files and ui's template and list): every file written before it is put
// back, and the copy of a hand-edited batch goes too.
TEST_F(Faults, AddFileThatFailsHalfWayLeavesEveryFileAsItWas) {
    MakeProject(mod);
    WriteProject(2, mod, "My Mod", 1);
    dlg.AddListItem("My Mod", 2);
    ASSERT_TRUE(dlg.WriteAssemblerFiles(mod) && dlg.WriteSubprojectBatches(mod));
    WriteBytes(mod + "\\cgame\\cgame.bat", ReadBytes(mod + "\\cgame\\cgame.bat") + "\r\necho mine\r\n");
    WriteBytes(mod + "\\game\\new.c", "int n;\n");
    DeleteFileA((mod + "\\ui\\ui.bat").c_str());
    DeleteFileA((mod + "\\ui\\ui.q3asm").c_str());
    DeleteFileA((mod + "\\ui\\compile.bat").c_str());
    RemoveDirectoryA((mod + "\\ui").c_str());
    const auto before = BuildFiles();
    AddToAll(mod + "\\game\\new.c",
             {fw::MakeLower(mod) + "\\ui\\ui.bat contains an invalid path. No file was added."});
    EXPECT_EQ(before, BuildFiles());
    EXPECT_EQ(std::vector<std::string>(), LeftBehind());
}

TEST_F(Faults, AStampOfAHeldHeaderIsReportedAndTheHeaderStaysWhole) {
    MakeProject(mod);
    {
        HeldFile held(mod + "\\game\\g_local.h");
        ASSERT_TRUE(held.held());
        person.ExpectMessage(Sharing(mod + "\\game\\g_local.h"));
        dlg.StampGameVersion(mod);
    }
    EXPECT_EQ(kGLocal, ReadBytes(mod + "\\game\\g_local.h"));
    EXPECT_EQ("#define\tGAME_VERSION\t\t\"baseq3-1\"\n", ReadBytes(mod + "\\game\\bg_public.h"));
}

TEST_F(Faults, AMissingGameDirectoryLosesOnlyTheLauncher) {
    dlg.m_strGameDir = tmp / "gone";
    const std::string lower = fw::MakeLower(mod);
    NewMod({"Directory " + lower + " does not exist. Create?",
            tmp / "gone\\mymod.bat contains an invalid path."});
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}, {"My Mod", 2}}), Lines());
    EXPECT_EQ("#define\tGAMEVERSION \"mymod\"\n", ReadBytes(mod + "\\game\\g_local.h"));
}

TEST_F(Faults, AFullDiskStopsNewModWithTheReasonAndRecordsNothing) {
    if (!HaveSmallDrive()) GTEST_SKIP() << "no small drive T: in this prefix";
    WriteBytes(source + "\\game\\big.pk3", std::string(3 * 1024 * 1024, 'x'));
    mod = "T:\\mymod";
    NewMod({"Directory t:\\mymod does not exist. Create?",
            "Could not copy " + source + "\\game\\big.pk3 to t:\\mymod\\game\\big.pk3. " +
                fw::SystemMessage(ERROR_DISK_FULL) + " Mod creating failed"});
    EXPECT_FALSE(KeyExists("Project 2"));
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}}), Lines());
}

TEST_F(Faults, AFullDiskDuringAddFileIsReportedAndTheCommandEnds) {
    if (!HaveSmallDrive()) GTEST_SKIP() << "no small drive T: in this prefix";
    mod = "T:\\addmod";
    MakeProject(mod);
    // A template that fills its last block of the drive to the brim, so that
    // the compile step cannot be appended at all.
    const std::string full = "@rem game\r\n" + std::string(4096 - 11, ';');
    WriteBytes(mod + "\\game.dat", full);
    WriteProject(2, mod, "On T", 1);
    dlg.AddListItem("On T", 2);
    const std::string added = mod + "\\game\\" + std::string(200, 'n') + ".c";
    WriteBytes(added, "");
    // Fill the drive to the last bytes.
    for (int i = 0; WriteFill(mod + "\\fill" + std::to_string(i)); ++i) {
    }
    SelectProject(2);
    person.ExpectModal(IDD_ADD_FILE, [&added](ModalRun& run) {
        run.SetText(IDC_FILE_PATH, added);
        run.SetCheck(IDC_SUB_GAME, 1);
        run.Click(IDC_ADD_FILE_OK);
    });
    person.ExpectMessage("Disk full while accessing t:\\addmod\\game.dat. No file was added.");
    SendMessageA(dlg.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDC_ADD_FILE, BN_CLICKED),
                 reinterpret_cast<LPARAM>(dlg.GetDlgItem(IDC_ADD_FILE)));
    ASSERT_EQ(1u, person.messages.size());
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), person.messages[0].type);  // the command's own report
    EXPECT_EQ(full, ReadBytes(mod + "\\game.dat"));                        // nothing half-appended
    EXPECT_EQ("game_main\r\n", ReadBytes(mod + "\\buildgame.dat"));
    EXPECT_FALSE(fw::FileFind::Exists(mod + "\\game\\game.bat"));  // the command ended there
}

// The disk fills half-way through Add File: game's template, list and batch
// are written, and its q3asm file, which needs one block more than is left,
// is not. The three written are put back: every file is as it was.
TEST_F(Faults, AFullDiskHalfWayThroughAddFileLeavesEveryFileAsItWas) {
    if (!HaveSmallDrive()) GTEST_SKIP() << "no small drive T: in this prefix";
    mod = "T:\\addmod";
    MakeProject(mod);
    // The list with the new object fills one block to the byte; the q3asm
    // file made from it, its output line in front, needs two.
    WriteBytes(mod + "\\buildgame.dat", "game_main\r\n" + std::string(4096 - 11 - 2 - 5, ';') + "\r\n");
    WriteProject(2, mod, "On T", 1);
    dlg.AddListItem("On T", 2);
    ASSERT_TRUE(dlg.WriteAssemblerFiles(mod) && dlg.WriteSubprojectBatches(mod));
    WriteBytes(mod + "\\game\\new.c", "");
    // Fill the drive, then free the one block of the spare file.
    WriteBytes(mod + "\\spare", "s");
    for (int i = 0; WriteFill(mod + "\\fill" + std::to_string(i)); ++i) {
    }
    DeleteFileA((mod + "\\spare").c_str());
    const auto before = BuildFiles();
    SelectProject(2);
    person.ExpectModal(IDD_ADD_FILE, [this](ModalRun& run) {
        run.SetText(IDC_FILE_PATH, mod + "\\game\\new.c");
        run.SetCheck(IDC_SUB_GAME, 1);
        run.Click(IDC_ADD_FILE_OK);
    });
    person.ExpectMessage("Disk full while accessing t:\\addmod\\game\\game.q3asm. No file was added.");
    dlg.OnAddFile();
    EXPECT_EQ(before, BuildFiles());
    EXPECT_EQ(std::vector<std::string>(), LeftBehind());
}

}  // namespace

#include <gtest/gtest.h>

#include <windows.h>

#include "framework/FileFind.h"
#include "framework/RegKey.h"
#include "framework/Strings.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/SetupTexts.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::DeleteKeyTree;
using tarnwick_test::ModalRun;
using LineList = std::vector<std::pair<std::string, int>>;
using tarnwick_test::kNoGame;
using tarnwick_test::kNoSource;
using tarnwick_test::kNotice;
using tarnwick_test::kNoVcVars;

const char kGameKey[] = "Software\\Id\\Quake III Arena";
const char kSourceKey[] =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quake 3 Arena Game Source";

class Startup : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        RemoveGameEntries();
    }
    void TearDown() override {
        RemoveGameEntries();
        DeleteFileA("C:\\Autoexec.bat");
        DeleteFileA("C:\\Autoexec.cps");
        MainDialogTest::TearDown();
    }
    static void RemoveGameEntries() {
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kGameKey);
        DeleteKeyTree(HKEY_LOCAL_MACHINE, kSourceKey);
    }
    // The entries that the game's and the source's installers leave.
    static void WriteEntry(const char* path, const char* value, const char* text) {
        fw::RegKey key;
        key.Create(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS | kRegistryView);
        if (value)
            RegSetValueExA(key.Get(), value, 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                           DWORD(strlen(text)));
    }
    // Start-up's one message when the root key cannot be opened: where, and
    // the system's reason.
    std::string CannotOpen(DWORD error) const {
        return "Error in startup: the project list in HKEY_LOCAL_MACHINE\\" + dlg.m_strRootKeyPath +
               " could not be opened. " + fw::SystemMessage(error) + " Application may be unstable.";
    }
    // No root key yet: the program has never run.
    void Forget() {
        dlg.CloseRootKey();
        DeleteKeyTree(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath);
    }
    // The setup wizard, its first page answered by `page1` with the source
    // directory `source`, the second closed with Escape and no environment
    // file to be found. That source directory does not exist (or is not
    // given), so the templates cannot be installed into it.
    // The first page with C:\\Quake3 and its source typed in, then Next.
    static void ConfirmQuake3(ModalRun& run) {
        run.SetText(IDC_GAME_DIR, "C:\\Quake3");
        run.SetText(IDC_SOURCE_DIR, "C:\\Quake3\\source");
        run.Click(IDOK);
    }
    // `onPage1` are the messages that the first page shows while `page1`
    // works it.
    void ExpectWizard(std::initializer_list<const char*> warnings, const std::string& source,
                      std::function<void(ModalRun&)> page1, std::initializer_list<const char*> onPage1 = {}) {
        for (const char* warning : warnings) person.ExpectMessage(warning);
        person.ExpectModal(IDD_SETUP, std::move(page1));
        for (const char* message : onPage1) person.ExpectMessage(message);
        person.ExpectModal(IDD_SETUP2, [](ModalRun& run) { run.Escape(); });
        person.ExpectMessage(kNotice).ExpectMessage(kNoVcVars);
        person.ExpectMessage(tarnwick_test::TemplatesNotInstalled(
            source, {{tarnwick_test::kAllTemplates, source.empty()
                                                        ? "No source directory was given."
                                                        : tarnwick_test::SystemText(ERROR_PATH_NOT_FOUND)}}));
    }
};

// Setup with nothing found: the first page goes on only with a game
// directory. Without a source directory nothing is recorded or written
// from it, and the next start runs setup again and records project 1 from
// what it is given then.
TEST_F(Startup, FirstRunWithNoSourceConfirmedRunsSetupAgainAtTheNextStart) {
    Forget();
    ExpectWizard({kNoGame, kNoSource}, "",
                 [](ModalRun& run) {
                     EXPECT_EQ("", run.Text(IDC_GAME_DIR));
                     EXPECT_EQ("", run.Text(IDC_SOURCE_DIR));
                     run.Escape();
                     EXPECT_FALSE(run.Ended());
                     run.SetText(IDC_GAME_DIR, "C:\\Quake3");
                     run.Click(IDOK);
                 },
                 {tarnwick_test::kNoGameDirectory});
    const bool templateAtRoot = fw::FileFind::Exists("C:\\compile.bat");
    dlg.OnStartup(0, 0);
    ASSERT_NE(nullptr, g_hAppKey);
    EXPECT_EQ("C:\\Quake3", ReadValue("", "GameDir"));
    EXPECT_EQ("", ReadValue("", "SourceDir"));
    // No PATH entry is made from a source that is not there.
    EXPECT_EQ("\r\n\r\necho off", tarnwick_test::ReadBytes("C:\\Autoexec.bat"));
    EXPECT_TRUE(Lines().empty());
    EXPECT_FALSE(KeyExists("Project 1"));
    EXPECT_EQ(templateAtRoot, fw::FileFind::Exists("C:\\compile.bat"));  // nothing put at the drive's root

    Restart();
    ExpectWizard({kNoGame, kNoSource}, "C:\\Quake3\\source", ConfirmQuake3);
    dlg.OnStartup(0, 0);
    EXPECT_EQ("C:\\Quake3\\source", ReadValue("", "SourceDir"));
    EXPECT_EQ("C:\\Quake3\\source", ReadValue("Project 1", "SourceDir"));
    EXPECT_EQ("0", ReadValue("Project 1", "ParentProj"));
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}}), Lines());
    EXPECT_EQ(1, dlg.m_nHighestProject);
}

// The directories are there but no project is listed: the game source
// comes back from the stored source directory, without setup, under a
// number that no key holds.
TEST_F(Startup, DirectoriesWithoutAnyProjectGetProjectOneBack) {
    dlg.SetRegValue("GameDir", "C:\\Quake3", g_hAppKey);
    dlg.SetRegValue("SourceDir", "C:\\Quake3\\source", g_hAppKey);
    dlg.CloseRootKey();
    dlg.OnStartup(0, 0);  // no prompt at all
    EXPECT_EQ("C:\\Quake3\\source", ReadValue("Project 1", "SourceDir"));
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}}), Lines());
    // A later start finds it and adds nothing.
    Restart();
    dlg.OnStartup(0, 0);
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}}), Lines());
    EXPECT_FALSE(KeyExists("Project 2"));
}

TEST_F(Startup, AProjectKeyThatCannotBeReadStillLeavesTheSourceListed) {
    dlg.SetRegValue("GameDir", "C:\\Quake3", g_hAppKey);
    dlg.SetRegValue("SourceDir", "C:\\Quake3\\source", g_hAppKey);
    WriteProjectKey("Project 1", "C:\\Quake3\\source", "0", nullptr);  // no name: unreadable
    dlg.CloseRootKey();
    dlg.OnStartup(0, 0);  // no prompt at all
    EXPECT_EQ((LineList{{"Quake III Original Source", 2}}), Lines());
    EXPECT_EQ("C:\\Quake3\\source", ReadValue("Project 2", "SourceDir"));
    EXPECT_EQ("<missing>", ReadValue("Project 1", "ProjName"));  // left as it was
}

TEST_F(Startup, FirstRunFindsTheGameAndTheSourceAndRecordsProjectOne) {
    Forget();
    WriteEntry(kGameKey, "INSTALLPATH", "D:\\Games\\Quake3");
    WriteEntry(kSourceKey, "UninstallString",
               "\"C:\\WINDOWS\\uninst.exe\" -f\"D:\\Games\\Quake3\\uninst.log\"");
    ExpectWizard({}, "D:\\Games\\Quake3\\source", [](ModalRun& run) {
        EXPECT_EQ("D:\\Games\\Quake3", run.Text(IDC_GAME_DIR));
        EXPECT_EQ("D:\\Games\\Quake3\\source", run.Text(IDC_SOURCE_DIR));
        run.Click(IDOK);
    });
    dlg.OnStartup(0, 0);
    EXPECT_EQ("D:\\Games\\Quake3", ReadValue("", "GameDir"));
    EXPECT_EQ("D:\\Games\\Quake3\\source", ReadValue("", "SourceDir"));
    EXPECT_EQ("D:\\Games\\Quake3\\source", ReadValue("Project 1", "SourceDir"));
    EXPECT_EQ("Quake III Original Source", ReadValue("Project 1", "ProjName"));
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}}), Lines());
}

// Every path is the directory, a backslash and a name: directories typed
// with a trailing backslash are stored without it, so that no launcher or
// output line gets a doubled one.
TEST_F(Startup, DirectoriesTypedWithATrailingBackslashAreStoredWithout) {
    Forget();
    ExpectWizard({kNoGame, kNoSource}, "C:\\Quake3\\source", [](ModalRun& run) {
        run.SetText(IDC_GAME_DIR, "C:\\Quake3\\");
        run.SetText(IDC_SOURCE_DIR, "C:\\Quake3\\source\\\\");
        run.Click(IDOK);
    });
    dlg.OnStartup(0, 0);
    EXPECT_EQ("C:\\Quake3", ReadValue("", "GameDir"));
    EXPECT_EQ("C:\\Quake3\\source", ReadValue("", "SourceDir"));
    EXPECT_EQ("C:\\Quake3\\source", ReadValue("Project 1", "SourceDir"));
}

TEST_F(Startup, EntriesWithoutTheirValuesGiveTheDefaultDirectories) {
    Forget();
    WriteEntry(kGameKey, nullptr, nullptr);
    WriteEntry(kSourceKey, nullptr, nullptr);
    ExpectWizard({}, "c:\\Quake3\\source", [](ModalRun& run) {
        EXPECT_EQ("c:\\Quake3", run.Text(IDC_GAME_DIR));
        EXPECT_EQ("c:\\Quake3\\source", run.Text(IDC_SOURCE_DIR));
        run.SetText(IDC_GAME_DIR, "E:\\Q3");  // what is typed counts on Next
        run.Click(IDOK);
    });
    dlg.OnStartup(0, 0);
    EXPECT_EQ("E:\\Q3", dlg.m_strGameDir);
    EXPECT_EQ("c:\\Quake3\\source", dlg.m_strSourceDir);
}

TEST_F(Startup, LaterRunsReadTheDirectoriesAndListTheProjects) {
    dlg.SetRegValue("GameDir", "C:\\Quake3", g_hAppKey);
    dlg.SetRegValue("SourceDir", "C:\\Quake3\\source", g_hAppKey);
    WriteProject(1, "C:\\Quake3\\source", "Quake III Original Source", 0);
    WriteProject(2, "c:\\quake3\\mymod", "My Mod", 1);
    dlg.CloseRootKey();
    dlg.OnStartup(0, 0);  // no prompt at all
    EXPECT_EQ("C:\\Quake3", dlg.m_strGameDir);
    EXPECT_EQ("C:\\Quake3\\source", dlg.m_strSourceDir);
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}, {"My Mod", 2}}), Lines());
    EXPECT_EQ(2, dlg.m_nHighestProject);
}

TEST_F(Startup, AMissingDirectoryRunsSetupAgainButKeepsTheProjects) {
    dlg.SetRegValue("GameDir", "C:\\Quake3", g_hAppKey);
    WriteProject(1, "C:\\Quake3\\source", "Quake III Original Source", 0);
    WriteProject(3, "c:\\quake3\\mymod", "My Mod", 1);
    dlg.CloseRootKey();
    ExpectWizard({kNoGame, kNoSource}, "C:\\Quake3\\source", ConfirmQuake3);
    dlg.OnStartup(0, 0);
    EXPECT_EQ("C:\\Quake3\\source", ReadValue("", "SourceDir"));
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}, {"My Mod", 3}}), Lines());
}

TEST_F(Startup, ARootKeyThatCannotBeOpenedIsOneMessageAndAnEmptyList) {
    dlg.CloseRootKey();
    dlg.m_hRootParent = nullptr;  // no key can be made below nothing
    person.ExpectMessage(CannotOpen(ERROR_INVALID_HANDLE));
    dlg.OnStartup(0, 0);
    EXPECT_EQ(nullptr, g_hAppKey);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ("", dlg.m_strGameDir);
}

// A root key whose access list lets nobody in: where the registry enforces
// that, start-up says its one message and lists nothing.
TEST_F(Startup, ARootKeyWithoutRightsIsOneMessageAndAnEmptyList) {
    ACL empty;
    InitializeAcl(&empty, sizeof empty, ACL_REVISION);
    SECURITY_DESCRIPTOR locked;
    InitializeSecurityDescriptor(&locked, SECURITY_DESCRIPTOR_REVISION);
    SetSecurityDescriptorDacl(&locked, TRUE, &empty, FALSE);
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeySecurity(g_hAppKey, DACL_SECURITY_INFORMATION, &locked));
    dlg.CloseRootKey();
    fw::RegKey probe;
    if (probe.Open(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath, KEY_ALL_ACCESS | kRegistryView) ==
        ERROR_SUCCESS) {
        GTEST_SKIP() << "this registry does not enforce access lists";
    }
    person.ExpectMessage(CannotOpen(ERROR_ACCESS_DENIED));
    dlg.OnStartup(0, 0);
    EXPECT_EQ(nullptr, g_hAppKey);
    EXPECT_TRUE(Lines().empty());
    // Let the owner back in, so that the key can be removed.
    fw::RegKey owner;
    if (owner.Open(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath, WRITE_DAC | kRegistryView) == ERROR_SUCCESS) {
        SetSecurityDescriptorDacl(&locked, TRUE, nullptr, FALSE);
        RegSetKeySecurity(owner.Get(), DACL_SECURITY_INFORMATION, &locked);
    }
}

}  // namespace

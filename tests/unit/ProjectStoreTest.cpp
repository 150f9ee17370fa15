/*
 * Tests how the dialog keeps projects in the registry: one key "Project N" for each, with the
 * values SourceDir, ParentProj and ProjName, and the game directories in the root key. Tests put
 * keys in place directly or through AddProject, then compare the listed name and number pairs, the
 * registry values and m_nHighestProject with what is expected. An expected message is announced to
 * `person` before the call that brings it up. Failing reads and writes are checked for what they
 * leave behind as well as for their result.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <climits>

#include "support/MainDialogFixture.h"

namespace {

using LineList = std::vector<std::pair<std::string, int>>;

class ProjectStore : public tarnwick_test::MainDialogTest {
protected:
    // Writes past SetRegValue, so a test can store types and bytes that the dialog itself would
    // refuse or never write. Exactly bytes.size() bytes go in: embedded NULs are kept and no
    // closing NUL is added.
    void SetRaw(const std::string& name, DWORD type, const std::string& bytes) {
        RegSetValueExA(g_hAppKey, name.c_str(), 0, type, reinterpret_cast<const BYTE*>(bytes.data()),
                       static_cast<DWORD>(bytes.size()));
    }
};

TEST_F(ProjectStore, StringValuesRoundTripUpTo255Bytes) {
    struct Case {
        std::string stored;
        bool readable;
    } cases[] = {
        {"", true},
        {"c:\\quake3", true},
        {std::string(255, 'x'), true},
        {std::string(256, 'y'), false},
        {"D:\\Games\\Quake III Arena", true},
    };
    // Without the delete, the 256-byte case would read back the 255 x's stored two lines of the
    // table earlier, instead of finding nothing and leaving `out` at "before".
    for (const Case& c : cases) {
        // What could not be read back is not stored either.
        RegDeleteValueA(g_hAppKey, "GameDir");
        ASSERT_EQ(c.readable, dlg.SetRegValue("GameDir", c.stored, g_hAppKey));
        std::string out = "before";
        EXPECT_EQ(c.readable, dlg.GetRegValue(out, "GameDir", g_hAppKey)) << c.stored.size();
        EXPECT_EQ(c.readable ? c.stored : "before", out);
    }
    // 256 bytes without a NUL, as another program may store them: too long.
    SetRaw("GameDir", REG_BINARY, std::string(256, 'z'));
    std::string out = "before";
    EXPECT_FALSE(dlg.GetRegValue(out, "GameDir", g_hAppKey));
    EXPECT_EQ("before", out);
}

TEST_F(ProjectStore, ValuesWrittenByOthersReadUpToTheFirstNul) {
    std::string out;
    // The explicit length keeps what follows the NUL: 8 bytes of path, the NUL and 4 of junk make
    // 13. Without it the string would end at the NUL and the test would prove nothing.
    SetRaw("GameDir", REG_SZ, std::string("c:\\games\0junk", 13));
    ASSERT_TRUE(dlg.GetRegValue(out, "GameDir", g_hAppKey));
    EXPECT_EQ("c:\\games", out);
    SetRaw("GameDir", REG_BINARY, std::string("raw\0bytes", 9));
    ASSERT_TRUE(dlg.GetRegValue(out, "GameDir", g_hAppKey));
    EXPECT_EQ("raw", out);
    // Five bytes with no NUL at all: the end has to come from the stored size.
    SetRaw("GameDir", REG_BINARY, "nonul");
    ASSERT_TRUE(dlg.GetRegValue(out, "GameDir", g_hAppKey));
    EXPECT_EQ("nonul", out);
    EXPECT_FALSE(dlg.GetRegValue(out, "Missing", g_hAppKey));
}

// The parent is stored as text. Leading blanks and a sign are accepted, reading stops at the first
// other character ("3a" gives 3), text without a number gives 0, and a number too large for int
// gives INT_MAX.
TEST_F(ProjectStore, ParentNumbersReadAsAtoiReadsThem) {
    struct Case {
        const char* text;
        int parent;
    } cases[] = {{"12", 12}, {" 7", 7},  {"3a", 3}, {"abc", 0},    {"", 0},
                 {"0", 0},   {"-4", -4}, {"+5", 5}, {"\t\n 9", 9}, {"99999999999", INT_MAX}};
    for (const Case& c : cases) {
        WriteProjectKey("Project 2", "c:\\mods\\a", c.text, "A");
        std::string directory, name;
        // No case expects -99, so a parent that GetProject left unset would show.
        int parent = -99;
        ASSERT_TRUE(dlg.GetProject(2, directory, name, parent)) << c.text;
        EXPECT_EQ(c.parent, parent) << "\"" << c.text << "\"";
        EXPECT_EQ("c:\\mods\\a", directory);
        EXPECT_EQ("A", name);
    }
}

// A failed GetProject may already have changed the directory, so callers can't rely on its
// outputs. The parent stays at -1 although "1" is stored.
TEST_F(ProjectStore, AProjectWithoutItsNameIsUnreadable) {
    WriteProjectKey("Project 2", "c:\\mods\\a", "1", nullptr);
    std::string directory = "old", name = "old";
    int parent = -1;
    EXPECT_FALSE(dlg.GetProject(2, directory, name, parent));
    EXPECT_EQ("c:\\mods\\a", directory);  // read before the missing value
    EXPECT_EQ("old", name);
    EXPECT_EQ(-1, parent);
    EXPECT_FALSE(dlg.GetProject(3, directory, name, parent));
}

// The keys are written out of order and with gaps. Order goes by number, not by text, which would
// put "Project 12" before "Project 2".
TEST_F(ProjectStore, LoadingListsEveryReadableProjectInNumberOrder) {
    WriteProject(5, "c:\\mods\\e", "Five", 2);
    WriteProject(1, "c:\\quake3\\source", "Quake III Original Source", 0);
    WriteProject(2, "c:\\mods\\b", "Two", 1);
    WriteProjectKey("Project 3", "c:\\mods\\c", "1", nullptr);  // incomplete: skipped, not a stop
    WriteProject(12, "c:\\mods\\l", "Twelve", 1);
    // Names that only look like project keys.
    for (const char* odd : {"Project 02", "Project x", "Project 0", "Project -1", "Project 2x", "project 4",
                            "Project  6", "Project 7 ", "Project 99999999999"})
        WriteProjectKey(odd, "c:\\odd", "1", odd);

    dlg.LoadProjects();
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}, {"Two", 2}, {"Five", 5}, {"Twelve", 12}}), Lines());
    // The odd names don't count towards the highest number either, not even 99999999999, which
    // doesn't fit an int.
    EXPECT_EQ(12, dlg.m_nHighestProject);
}

TEST_F(ProjectStore, NoProjectKeysGiveAnEmptyList) {
    dlg.LoadProjects();
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(0, dlg.m_nHighestProject);
}

// Gaps are not filled: with 1, 2 and 5 taken, the next project becomes 6, not 3.
TEST_F(ProjectStore, ANewProjectGoesAboveTheHighestKeyAndAtTheEndOfTheList) {
    WriteProject(1, "c:\\quake3\\source", "Quake III Original Source", 0);
    WriteProject(2, "c:\\mods\\b", "Two", 1);
    WriteProject(5, "c:\\mods\\e", "Five", 2);
    dlg.LoadProjects();

    dlg.AddProject("c:\\mods\\f", "Six", 5);
    EXPECT_EQ(6, dlg.m_nHighestProject);
    EXPECT_EQ("c:\\mods\\f", ReadValue("Project 6", "SourceDir"));
    EXPECT_EQ("5", ReadValue("Project 6", "ParentProj"));
    EXPECT_EQ("Six", ReadValue("Project 6", "ProjName"));
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}, {"Two", 2}, {"Five", 5}, {"Six", 6}}), Lines());

    // A key left without its values still holds its number.
    WriteProjectKey("Project 7", "c:\\half", nullptr, nullptr);
    // The dialog's own counter still stands at 6, so 7 can only be passed over by looking at the
    // registry.
    dlg.AddProject("c:\\mods\\h", "Eight", 1);
    EXPECT_EQ("c:\\half", ReadValue("Project 7", "SourceDir"));
    EXPECT_EQ("c:\\mods\\h", ReadValue("Project 8", "SourceDir"));

    Restart();
    // Project 7 has no name and is left out, while 8 behind it is still listed.
    dlg.LoadProjects();
    EXPECT_EQ((LineList{{"Quake III Original Source", 1}, {"Two", 2}, {"Five", 5}, {"Six", 6}, {"Eight", 8}}),
              Lines());
}

// Two Tarnwicks on one registry, adding in turn: neither takes a number the
// other already gave.
TEST_F(ProjectStore, TwoStoresAddingInTurnNeverShareANumber) {
    CTarnwickDlg other;  // a second store with its own counter and no window
    // The numbers alternate: A0 gets 1, B0 gets 2, A1 gets 3, up to B2 with 6. Each AddProject
    // must therefore notice the key the other store has just written.
    for (int i = 0; i < 3; ++i) {
        dlg.AddProject("c:\\mods\\a" + std::to_string(i), "A" + std::to_string(i), 1);
        other.AddProject("c:\\mods\\b" + std::to_string(i), "B" + std::to_string(i), 1);
    }
    EXPECT_EQ(6, other.m_nHighestProject);
    // A dialog lists just the projects it added itself; the other store's lines don't appear
    // without a load.
    EXPECT_EQ((LineList{{"A0", 1}, {"A1", 3}, {"A2", 5}}), Lines());
    // Odd numbers belong to A, even ones to B: for n = 4 the name is "B" and (4 - 1) / 2 = 1, so
    // B1.
    for (int n = 1; n <= 6; ++n)
        EXPECT_EQ(std::string(n % 2 ? "A" : "B") + std::to_string((n - 1) / 2),
                  ReadValue("Project " + std::to_string(n), "ProjName"));
}

// A value the store refuses leaves no half-written key and no line: the
// message names the project and the reason, and the next project takes
// the number again.
TEST_F(ProjectStore, AProjectWhoseRecordCannotBeWrittenIsNeitherKeptNorListed) {
    WriteProject(1, "c:\\quake3\\source", "Quake III Original Source", 0);
    dlg.LoadProjects();
    // The directory is 303 characters long and the name 256, one above the limit. Each case pairs
    // one of them with a valid partner, so the message must name the right value.
    const std::string longDir = "c:\\" + std::string(300, 'd'), longName(256, 'n');
    const std::string tooLong =
        " must be at most 255 characters long: Tarnwick could not read a longer one back.";
    struct Case {
        std::string directory, name, message;
    } cases[] = {
        {longDir, "Long",
         "Error adding Project to registry. The project Long in " + longDir +
             " could not be recorded as Project 2. Its directory" + tooLong},
        {"c:\\mods\\n", longName,
         "Error adding Project to registry. The project " + longName +
             " in c:\\mods\\n could not be recorded as Project 2. Its name" + tooLong},
    };
    for (const Case& c : cases) {
        person.ExpectMessage(c.message);
        dlg.AddProject(c.directory, c.name, 1);
        EXPECT_FALSE(KeyExists("Project 2"));
        EXPECT_EQ((LineList{{"Quake III Original Source", 1}}), Lines());
    }
    dlg.AddProject("c:\\mods\\fine", "Fine", 1);
    EXPECT_EQ("Fine", ReadValue("Project 2", "ProjName"));
}

TEST_F(ProjectStore, NoNumberLeftIsRefusedWithAMessage) {
    // INT_MAX is 2147483647; one more would overflow int, so the add must be refused and the last
    // project left untouched.
    WriteProject(INT_MAX, "c:\\mods\\last", "Last", 1);
    dlg.LoadProjects();
    EXPECT_EQ((LineList{{"Last", INT_MAX}}), Lines());
    person.ExpectMessage(
        "Error adding Project to registry. There is no project number left above Project 2147483647.");
    dlg.AddProject("c:\\mods\\more", "More", 1);
    EXPECT_EQ(1u, Lines().size());
    EXPECT_EQ("Last", ReadValue("Project 2147483647", "ProjName"));
}

TEST_F(ProjectStore, WithoutARootKeyEveryOperationFailsWithItsMessage) {
    dlg.CloseRootKey();
    person.ExpectMessage("Error adding Project to registry. Please contact tech support");
    dlg.AddProject("c:\\mods\\a", "A", 1);
    EXPECT_TRUE(Lines().empty());
    person.ExpectMessage("Error setting Game directories!");
    dlg.WriteDirectories();
    std::string directory, name;
    int parent = 0;
    // Unlike the two writes above, reading has no message announced: GetProject just returns false
    // and LoadProjects leaves the list empty.
    EXPECT_FALSE(dlg.GetProject(1, directory, name, parent));
    dlg.LoadProjects();
    EXPECT_TRUE(Lines().empty());
}

// WriteDirectories takes its values from the two members, so they are set first. This SourceDir
// lies in the root key, apart from the value of the same name in each project's key.
TEST_F(ProjectStore, DirectoriesAreWrittenToTheRootKey) {
    dlg.m_strGameDir = "C:\\Quake3";
    dlg.m_strSourceDir = "C:\\Quake3\\source";
    dlg.WriteDirectories();
    EXPECT_EQ("C:\\Quake3", ReadValue("", "GameDir"));
    EXPECT_EQ("C:\\Quake3\\source", ReadValue("", "SourceDir"));
}

}  // namespace

/*
 * Checks how CTarnwickDlg::StampGameVersion writes a mod's name into g_local.h and bg_public.h in
 * the mod's game folder. The tests write the headers, create a ScriptedInteraction with the
 * messages they expect, call the stamp, then compare the headers and their .bak files byte for
 * byte. The name stamped is the last part of the folder passed in, here mymod. g_local.h comes
 * first: when it is missing or cannot be saved or written, bg_public.h is neither stamped nor
 * backed up.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/TarnwickDlg.h"
#include "framework/FileFind.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

namespace {

using tarnwick_test::ReadBytes;
using tarnwick_test::ScriptedInteraction;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// A licence comment like the one the published headers open with: longer
// than one 1024-byte block.
std::string Licence(const std::string& eol) {
    // With LF the text grows from 3 bytes in steps of 50 to 1103, and the closing line makes it
    // 1106; with CR LF it ends at 1130. Whatever follows therefore starts in the second block.
    std::string text = "/*" + eol;
    while (text.size() < 1100) text += "This file is part of Quake III Arena source code." + eol;
    return text + "*/" + eol;
}

// Gives each test its own temporary mymod folder with an empty game folder inside, and its own
// dialog. The path in game ends in a separator, so file names are appended to it directly.
class VersionStamp : public ::testing::Test {
protected:
    VersionStamp() : dir(tmp / "mymod"), game(dir + "\\game\\") {
        // The outer folder must come first, because CreateDirectoryA makes only the last part of a
        // path.
        CreateDirectoryA(dir.c_str(), nullptr);
        CreateDirectoryA(game.c_str(), nullptr);
    }

    // Members are initialised in the order declared here, so tmp must stay before dir, and dir
    // before game.
    TempDir tmp;
    std::string dir;
    std::string game;
    CTarnwickDlg dlg;
};

TEST_F(VersionStamp, TheRestOfTheKeyWordsLineBecomesTheModNameEndedByALineFeed) {
    const std::string lf = Licence("\n");
    const std::string crlf = Licence("\r\n");
    // Places the key word across the boundary of the first two blocks.
    const std::string pad1011(1011, 'x');
    // Fills the first block exactly, so the directive starts at offset 1024. With pad1011 and its
    // line feed the key word starts at 1020, leaving GAME in the first block and VERSION in the
    // second.
    const std::string pad1024 = std::string(1023, 'x') + "\n";
    // These 1503 bytes follow 19 bytes of directive, so the line's end lies in the second block.
    const std::string longValue = "\t\"" + std::string(1500, 'v') + "\"";
    // One blank replaces whatever stood between key word and value, and the stamped line ends in
    // LF even among CR LF lines; a last line without a line end gets none. The key word counts
    // only as a whole word after a define that opens its line, so comments and longer names stay.
    // The zero-byte case passes its lengths, 30 and 34, because a plain literal would stop at the
    // zero.
    struct Case {
        const char* what;
        std::string header;
        std::string stamped;
    } cases[] = {
        {"LF", "#ifndef G\n#define\tGAMEVERSION\t\"baseq3\"\n#endif\n",
         "#ifndef G\n#define\tGAMEVERSION \"mymod\"\n#endif\n"},
        {"CR LF", "#ifndef G\r\n#define\tGAMEVERSION\t\"baseq3\"\r\n#endif\r\n",
         "#ifndef G\r\n#define\tGAMEVERSION \"mymod\"\n#endif\r\n"},
        {"licence, LF", lf + "#define\tGAMEVERSION\t\"baseq3\"\n#define BODY_QUEUE_SIZE 8\n",
         lf + "#define\tGAMEVERSION \"mymod\"\n#define BODY_QUEUE_SIZE 8\n"},
        {"licence, CR LF", crlf + "#define\tGAMEVERSION\t\"baseq3\"\r\n#define BODY_QUEUE_SIZE 8\r\n",
         crlf + "#define\tGAMEVERSION \"mymod\"\n#define BODY_QUEUE_SIZE 8\r\n"},
        {"comment first", "// GAMEVERSION names the mod\n#define\tGAMEVERSION\t\"baseq3\"\n",
         "// GAMEVERSION names the mod\n#define\tGAMEVERSION \"mymod\"\n"},
        {"licence naming it first",
         lf + "// GAMEVERSION is the game's own\n#define\tGAMEVERSION\t\"baseq3\"\n",
         lf + "// GAMEVERSION is the game's own\n#define\tGAMEVERSION \"mymod\"\n"},
        {"a define in a comment", "/* #define GAMEVERSION \"old\" */\n#define GAMEVERSION \"baseq3\"\n",
         "/* #define GAMEVERSION \"old\" */\n#define GAMEVERSION \"mymod\"\n"},
        {"blanks around the hash", "  #  define   GAMEVERSION   \"baseq3\"\n",
         "  #  define   GAMEVERSION \"mymod\"\n"},
        {"inside a longer name", "#define MY_GAMEVERSIONS 2\n#define GAMEVERSIONS 3\n",
         "#define MY_GAMEVERSIONS 2\n#define GAMEVERSIONS 3\n"},
        {"not a define", "#undef GAMEVERSION\n#defineGAMEVERSION 1\nGAMEVERSION 2\n",
         "#undef GAMEVERSION\n#defineGAMEVERSION 1\nGAMEVERSION 2\n"},
        {"key word split between blocks", pad1011 + "\n#define\tGAMEVERSION\t\"baseq3\"\nend\n",
         pad1011 + "\n#define\tGAMEVERSION \"mymod\"\nend\n"},
        {"second block starts with it", pad1024 + "#define\tGAMEVERSION\t\"baseq3\"\nend\n",
         pad1024 + "#define\tGAMEVERSION \"mymod\"\nend\n"},
        {"value longer than a block", "#define\tGAMEVERSION" + longValue + "\r\nend\r\n",
         "#define\tGAMEVERSION \"mymod\"\nend\r\n"},
        {"last line without line end", "x\n#define\tGAMEVERSION\t\"baseq3\"",
         "x\n#define\tGAMEVERSION \"mymod\""},
        {"no key word", lf + "#define\tGAME_NAME\t\"baseq3\"\n" + std::string(3000, 'y'),
         lf + "#define\tGAME_NAME\t\"baseq3\"\n" + std::string(3000, 'y')},
        {"empty", "", ""},
        {"bytes after a zero byte", std::string("#define\tGAMEVERSION\t\"x\"\n\0tail\n", 30),
         std::string("#define\tGAMEVERSION \"mymod\"\n\0tail\n", 34)},
    };
    for (const Case& c : cases) {
        WriteBytes(game + "g_local.h", c.header);
        // Written afresh for each case, so the check below cannot pass on the name stamped in the
        // round before.
        WriteBytes(game + "bg_public.h", "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
        ScriptedInteraction person;
        dlg.StampGameVersion(dir);
        EXPECT_EQ(c.stamped, ReadBytes(game + "g_local.h")) << c.what;
        // The backup holds the header as it was before the stamp, even where the stamp changes
        // nothing.
        EXPECT_EQ(c.header, ReadBytes(game + "g_local.bak")) << c.what;
        EXPECT_EQ("#define\tGAME_VERSION\t\t\"mymod-1\"\n", ReadBytes(game + "bg_public.h")) << c.what;
    }
}

// bg_public.h names the key word twice: only the first is stamped.
TEST_F(VersionStamp, BgPublicGetsTwoTabsAndTheModNameWithDashOne) {
    // CS_GAME_VERSION contains the key word inside a longer name, and its 20 must survive.
    const std::string tail = "\n#define\tCS_GAME_VERSION\t\t\t20\n";
    const std::string header = Licence("\n") + "#define\tGAME_VERSION\t\t\"baseq3-1\"\n" + tail;
    // Needed although bg_public.h is the subject: without g_local.h the stamp would not reach it.
    WriteBytes(game + "g_local.h", "#define\tGAMEVERSION\t\"baseq3\"\n");
    WriteBytes(game + "bg_public.h", header);
    ScriptedInteraction person;
    dlg.StampGameVersion(dir);
    EXPECT_EQ(Licence("\n") + "#define\tGAME_VERSION\t\t\"mymod-1\"\n" + tail,
              ReadBytes(game + "bg_public.h"));
    EXPECT_EQ(header, ReadBytes(game + "bg_public.bak"));
    EXPECT_EQ("#define\tGAMEVERSION \"mymod\"\n", ReadBytes(game + "g_local.h"));
    EXPECT_TRUE(person.messages.empty());
}

// A mod made from a stamped mod brings its parent's backups: the stamp
// starts from the header as copied, and the backup becomes that header.
TEST_F(VersionStamp, AnOlderBackupIsReplacedByTheHeaderAsCopied) {
    const std::string parentStamped = "#define\tGAMEVERSION \"parent\"\n";
    WriteBytes(game + "g_local.h", parentStamped);
    // At 48 bytes this is longer than the 29-byte header that replaces it, so leftover bytes of
    // the old backup would show in the comparison.
    WriteBytes(game + "g_local.bak", "#define\tGAMEVERSION\t\"baseq3\"\n// an older header\n");
    WriteBytes(game + "bg_public.h", "#define\tGAME_VERSION\t\t\"parent-1\"\n");
    WriteBytes(game + "bg_public.bak", "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
    ScriptedInteraction person;
    dlg.StampGameVersion(dir);
    EXPECT_EQ("#define\tGAMEVERSION \"mymod\"\n", ReadBytes(game + "g_local.h"));
    EXPECT_EQ(parentStamped, ReadBytes(game + "g_local.bak"));
    EXPECT_EQ("#define\tGAME_VERSION\t\t\"mymod-1\"\n", ReadBytes(game + "bg_public.h"));
    EXPECT_EQ("#define\tGAME_VERSION\t\t\"parent-1\"\n", ReadBytes(game + "bg_public.bak"));
}

TEST_F(VersionStamp, AModWithoutGLocalIsReportedAndBgPublicIsLeftAlone) {
    const std::string bgPublic = "#define\tGAME_VERSION\t\t\"baseq3-1\"\n";
    WriteBytes(game + "bg_public.h", bgPublic);
    ScriptedInteraction person;
    // The report names the backup, not the missing header.
    person.ExpectMessage(game + "g_local.bak was not found.");
    dlg.StampGameVersion(dir);
    EXPECT_EQ(bgPublic, ReadBytes(game + "bg_public.h"));
    EXPECT_FALSE(fw::FileFind::Exists(game + "bg_public.bak"));
    EXPECT_FALSE(fw::FileFind::Exists(game + "g_local.h"));
}

// A header or backup that cannot be written: the report names it, and the
// header stays whole under its own name. Wine running as root writes over
// read-only files, so "cannot be written" is played by a header that the
// test holds open, and by a directory standing at the backup's name.
TEST_F(VersionStamp, AHeaderThatCannotBeSavedOrWrittenStaysAsItWas) {
    const std::string gLocal = "#define\tGAMEVERSION\t\"baseq3\"\n";
    const std::string bgPublic = "#define\tGAME_VERSION\t\t\"baseq3-1\"\n";
    struct Case {
        const char* what;
        bool holdHeader;
        std::string message;
    } cases[] = {
        {"header held open", true, "A sharing violation occurred while accessing " + game + "g_local.h."},
        {"directory at the backup's name", false, "Access to " + game + "g_local.bak was denied."},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left; a g_local.bak file still there would keep the
        // directory from being created under that name.
        tarnwick_test::RemoveTree(game);
        CreateDirectoryA(game.c_str(), nullptr);
        WriteBytes(game + "g_local.h", gLocal);
        WriteBytes(game + "bg_public.h", bgPublic);
        HANDLE held = INVALID_HANDLE_VALUE;
        // Sharing only reads lets others read the header while an attempt to open it for writing
        // fails with a sharing violation.
        if (c.holdHeader)
            held = CreateFileA((game + "g_local.h").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        else
            CreateDirectoryA((game + "g_local.bak").c_str(), nullptr);
        {
            ScriptedInteraction person;
            person.ExpectMessage(c.message);
            dlg.StampGameVersion(dir);
        }
        // An open handle without delete sharing would block the removal of the tree in the next
        // round.
        if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
        EXPECT_EQ(gLocal, ReadBytes(game + "g_local.h")) << c.what;
        EXPECT_EQ(bgPublic, ReadBytes(game + "bg_public.h")) << c.what;
        EXPECT_FALSE(fw::FileFind::Exists(game + "bg_public.bak")) << c.what;
    }
}

}  // namespace

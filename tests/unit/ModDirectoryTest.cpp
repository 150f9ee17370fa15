#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "framework/Strings.h"
#include "mod/ModDirectory.h"

namespace {

// UTF-8 text (this file's) as the ANSI code page spells it.
std::string Ansi(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], n);
    const int m = WideCharToMultiByte(CP_ACP, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    std::string ansi(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), n, &ansi[0], m, nullptr, nullptr);
    return ansi;
}

// Every spelling of a folder comes out as one text: the mod's name (its
// last part) is never empty and no backslash is doubled.
TEST(ModDirectory, EverySpellingOfAFolderHasOneCanonicalForm) {
    const std::pair<const char*, const char*> cases[] = {
        {"c:\\quake3\\newmod", "c:\\quake3\\newmod"},
        {"C:\\Quake3\\NewMod", "c:\\quake3\\newmod"},
        {"c:/quake3/newmod", "c:\\quake3\\newmod"},
        {"c:\\quake3\\newmod\\", "c:\\quake3\\newmod"},
        {"c:\\quake3\\newmod\\\\", "c:\\quake3\\newmod"},
        {"c:\\quake3\\\\newmod", "c:\\quake3\\newmod"},
        {"\\quake3\\lead", "c:\\quake3\\lead"},
        {"/quake3/lead/", "c:\\quake3\\lead"},
        {"quake3\\mymod", "c:\\quake3\\mymod"},
        {"mymod", "c:\\mymod"},
        {"c:\\quake3\\.\\newmod\\.", "c:\\quake3\\newmod"},
        {"c:\\quake3\\source\\..\\newmod", "c:\\quake3\\newmod"},
        {"c:\\..\\..\\newmod", "c:\\newmod"},
        {"D:\\Games\\Quake III Arena\\mod", "d:\\games\\quake iii arena\\mod"},
        // The dots and blanks that end a part are not part of its name.
        {"c:\\quake3\\source.", "c:\\quake3\\source"},
        {"c:\\quake3\\source. .", "c:\\quake3\\source"},
        {"c:\\quake3 \\source...\\", "c:\\quake3\\source"},
        {"c:\\quake3\\...\\mod", "c:\\quake3\\mod"},
        {"c:\\q3.v2\\mod", "c:\\q3.v2\\mod"},
    };
    for (const auto& c : cases) {
        std::string canonical, problem;
        EXPECT_TRUE(CanonicalModDirectory(c.first, canonical, problem)) << c.first << ": " << problem;
        EXPECT_EQ(c.second, canonical) << c.first;
    }
}

// What names no folder of its own on a drive of this computer is refused,
// with a sentence that names what was typed.
TEST(ModDirectory, RefusesDriveRelativeNetworkAndRootPaths) {
    const std::pair<const char*, const char*> cases[] = {
        {"c:relmod", "must be a whole path with its drive"},
        {"c:", "must be a whole path with its drive"},
        {"1:\\mod", "must be a whole path with its drive"},
        {"\\\\server\\share\\mod", "not a network path"},
        {"//server/share/mod", "not a network path"},
        {"c:\\", "not the root of a drive"},
        {"\\", "not the root of a drive"},
        {"d:\\.", "not the root of a drive"},
        {"c:\\quake3\\..", "not the root of a drive"},
        {"c:\\...", "not the root of a drive"},
    };
    for (const auto& c : cases) {
        std::string canonical = "unchanged", problem;
        EXPECT_FALSE(CanonicalModDirectory(c.first, canonical, problem)) << c.first;
        EXPECT_NE(std::string::npos, problem.find(c.second)) << c.first << ": " << problem;
        EXPECT_NE(std::string::npos, problem.find(c.first)) << problem;
        EXPECT_EQ("unchanged", canonical);
    }
}

// The folder's own name becomes the mod's fs_game and must be one word; the
// folders above it may have blanks, as the game's default folder has.
TEST(ModDirectory, OnlyTheModsOwnFolderNameMustBeOneWord) {
    const char kOneWord[] = "Your mod directory must be one word, no whitespace";
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Program Files\\Quake III Arena\\mymod", ""},
        {"C:\\Program Files (x86)\\Quake III Arena\\mymod", ""},
        {"c:\\my games\\quake3\\my mod\\..\\mymod ", ""},
        {"c:\\quake3\\mymod \\", ""},  // Windows drops the blank that ends a part
        {"C:\\Program Files\\Quake III Arena\\my mod", kOneWord},
        {"C:\\Program Files\\Quake III Arena", kOneWord},
        {"my mod", kOneWord},
    };
    for (const auto& c : cases) {
        std::string name, canonical;
        EXPECT_EQ(c.second, ModEntryProblem("My Mod", c.first, name, canonical)) << c.first;
    }
}

// cmd reads the batches and gamesource.dat in the console's code page, q3asm
// its list in the ANSI one. Wine takes both from the locale of the run (here
// the default, English: 1252 and 437); the test needs two pages that spell
// "\xE9" apart, as every western Windows has.
TEST(ModDirectory, ACharacterTheTwoCodePagesSpellApartIsNamed) {
    ASSERT_EQ(1252u, GetACP());
    ASSERT_TRUE(GetOEMCP() == 437 || GetOEMCP() == 850) << GetOEMCP();
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\Users\\Jos\xE9\\Quake3", "\xE9"},
        {"c:\\mods\\caf\xE9s\\m\xFCnster", "\xE9"},
        {"c:\\mods\\\x80uro", "\x80"},  // the console's page has no euro sign at all
        {"C:\\Program Files (x86)\\Quake III Arena\\my_mod-1.32~!#$@+[]", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(c.second, CharacterSpelledTwoWays(c.first)) << c.first;

    std::string name, canonical;
    EXPECT_EQ(
        "Your mod directory c:\\users\\jos\xE9\\mymod holds the character \xE9, which Windows and the "
        "command prompt spell differently: the build batches would name another folder. Choose a folder "
        "whose name does not hold it.",
        ModEntryProblem("My Mod", "  c:\\users\\jos\xE9\\mymod ", name, canonical));
    // What cmd reads is written in its own page.
    EXPECT_EQ("C:\\Users\\Jos\x82\\source", ConsoleText("C:\\Users\\Jos\xE9\\source"));
    EXPECT_EQ("C:\\Program Files\\Quake III Arena", ConsoleText("C:\\Program Files\\Quake III Arena"));
}

// Where both pages are one double-byte page (Japanese, 932: tests/
// CMakeLists.txt runs the tests named Japanese in that locale), a folder may
// be named in Japanese. Some letters there end in the byte of a backslash,
// which whatever reads a name byte by byte takes for a folder boundary:
// those are refused, naming the letter. The second byte of another letter
// ("|" in the katakana "po") is no character of its own.
TEST(ModDirectoryInJapanese, ALetterSpelledWithABackslashByteIsRefusedAndNamed) {
    ASSERT_EQ(932u, GetACP()) << "run by ctest, which starts this test in the Japanese locale";
    ASSERT_EQ(932u, GetOEMCP());
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\ゲーム\\mymod", ""},   {"c:\\ゲーム\\Quake III Arena\\モッド", ""},
        {"c:\\ポート\\mymod", ""},   {"c:\\ゲーム\\ソフト\\mymod", "ソ"},
        {"c:\\mods\\表", "表"},      {"c:\\能力\\mymod", "能"},
        {"c:\\予定ソ\\mymod", "予"},
    };
    for (const auto& c : cases) {
        const std::string typed = Ansi(c.first), character = Ansi(c.second);
        EXPECT_EQ("", CharacterSpelledTwoWays(typed)) << c.first;
        EXPECT_EQ(character, CharacterWithBackslashByte(typed)) << c.first;
        std::string name, canonical;
        const std::string problem = ModEntryProblem("My Mod", typed, name, canonical);
        if (character.empty()) {
            EXPECT_EQ("", problem) << c.first;
            EXPECT_EQ(fw::MakeLower(typed), canonical) << c.first;
        } else {
            EXPECT_EQ("Your mod directory " + typed + " holds the character " + character +
                          ", which Windows spells with the byte of a backslash: the build tools and the game "
                          "would read a folder boundary in it and name another folder. Choose a folder whose "
                          "name does not hold it.",
                      problem);
        }
    }
    // The game and source folders of setup are refused alike.
    EXPECT_NE(std::string::npos,
              FolderNameProblem("The game directory", Ansi("C:\\ソフト\\Quake3"))
                  .find("The game directory " + Ansi("C:\\ソフト\\Quake3 holds the character ソ")));
    EXPECT_EQ("", FolderNameProblem("The game directory", Ansi("C:\\ゲーム\\Quake III Arena")));
}

}  // namespace

/*
 * Checks which strings count as a console password, and how one is kept for a module folder.
 * Obtaining makes a password when no usable one is kept and otherwise returns the kept one;
 * reading fails on a damaged file. The second test's steps depend on the file left by earlier
 * ones.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include "play/ConsolePassword.h"
#include "support/TempDir.h"

using tarnwick_test::ReadBytes;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

namespace {

TEST(ConsolePassword, OnlyThirtyTwoHexDigitsAreAPassword) {
    // The near misses are 31 digits, 33 digits, and 32 characters with a final g or a space in the
    // middle.
    struct Case {
        const char* text;
        bool is;
    } cases[] = {
        {"0123456789abcdef0123456789ABCDEF", true},   {"0123456789abcdef0123456789abcde", false},
        {"0123456789abcdef0123456789abcdef0", false}, {"0123456789abcdef0123456789abcdeg", false},
        {"0123456789abcdef 123456789abcdef", false},  {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.is, play::IsConsolePassword(c.text)) << c.text;
}

// One password per mod, the same whoever spells its folder, kept sealed:
// the file does not hold it in the clear.
TEST(ConsolePassword, OneKeptSealedPerModuleFolderWhateverItsSpelling) {
    TempDir dir;
    CreateDirectoryA((dir / "mymod").c_str(), nullptr);
    CreateDirectoryA((dir / "mymod\\vm").c_str(), nullptr);
    const std::string vm = dir / "mymod\\vm";

    std::string first, again, error;
    ASSERT_TRUE(play::ObtainConsolePassword(vm, first, error)) << error;
    EXPECT_TRUE(play::IsConsolePassword(first));
    const std::string file = play::ConsolePasswordFile(vm);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::string::npos, ReadBytes(file).find(first));

    // Reading comes first because obtaining could hide a missed file by making a new password.
    for (const std::string& spelling : {vm, vm + "\\", dir / "MYMOD\\VM", dir / "mymod\\..\\mymod\\vm"}) {
        ASSERT_TRUE(play::ReadConsolePassword(spelling, again)) << spelling;
        EXPECT_EQ(first, again) << spelling;
        ASSERT_TRUE(play::ObtainConsolePassword(spelling, again, error)) << error;
        EXPECT_EQ(first, again) << spelling;
    }

    // Another mod has another password; a damaged file gives way to a new one.
    std::string other;
    // The test never creates othermod, so obtaining must work without the folder.
    ASSERT_TRUE(play::ObtainConsolePassword(dir / "othermod\\vm", other, error)) << error;
    EXPECT_NE(first, other);
    WriteBytes(file, "not sealed");
    // This must precede the next call, which replaces the damaged file.
    EXPECT_FALSE(play::ReadConsolePassword(vm, again));
    ASSERT_TRUE(play::ObtainConsolePassword(vm, again, error)) << error;
    EXPECT_TRUE(play::IsConsolePassword(again));
    EXPECT_NE(first, again);
    DeleteFileA(file.c_str());
    DeleteFileA(play::ConsolePasswordFile(dir / "othermod\\vm").c_str());
}

}  // namespace

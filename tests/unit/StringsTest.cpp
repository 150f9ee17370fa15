/*
 * Pins down the string helpers in fw by comparing their results for small literals with fixed
 * values. The tests share no state, so their order does not matter. Most of the weight lies on the
 * edges: counts and positions out of range, empty strings, text that is not found, and mixed
 * separators.
 */
#include <gtest/gtest.h>

#include "framework/Strings.h"

namespace {

// Left and Right take a count, so -1 and -3 act as 0, while 50 and 10 give the whole string. Mid
// takes a start position: -2 acts as 0, and 9, one past the last character, gives an empty string,
// as 20 does.
TEST(Strings, LeftRightMidClampTheirCounts) {
    const std::string s = "c:\\quake3";  // 9 characters
    struct Case {
        std::string got, want;
    } cases[] = {
        {fw::Left(s, -1), ""},       {fw::Left(s, 0), ""},
        {fw::Left(s, 2), "c:"},      {fw::Left(s, 9), s},
        {fw::Left(s, 50), s},        {fw::Right(s, -3), ""},
        {fw::Right(s, 0), ""},       {fw::Right(s, 6), "quake3"},
        {fw::Right(s, 9), s},        {fw::Right(s, 10), s},
        {fw::Mid(s, 3), "quake3"},   {fw::Mid(s, 9), ""},
        {fw::Mid(s, 20), ""},        {fw::Mid(s, -2), s},
        {fw::Mid(s, 3, 5), "quake"}, {fw::Mid(s, 3, 100), "quake3"},
        {fw::Mid(s, 3, 0), ""},      {fw::Mid(s, 9, 1), ""},
        {fw::Left("", 3), ""},       {fw::Right("", 3), ""},
        {fw::Mid("", 0), ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.want, c.got);
}

TEST(Strings, FindAndReverseFindGivePositionsOrMinusOne) {
    EXPECT_EQ(2, fw::Find("a\\b\\c", std::string("b")));
    EXPECT_EQ(1, fw::Find("a\\b\\c", '\\'));
    // The search begins at position 2, past the backslash at 1, but the result still counts from
    // the start of the string.
    EXPECT_EQ(3, fw::Find("a\\b\\c", '\\', 2));
    EXPECT_EQ(-1, fw::Find("abc", 'x'));
    EXPECT_EQ(-1, fw::Find("abc", "bcd"));
    // The letter is there at 0, but a start beyond the end finds nothing.
    EXPECT_EQ(-1, fw::Find("abc", 'a', 10));
    EXPECT_EQ(0, fw::Find("MSVCDir=x", "MSVCDir="));
    EXPECT_EQ(3, fw::ReverseFind("a\\b\\c", '\\'));
    EXPECT_EQ(-1, fw::ReverseFind("abc", '\\'));
    EXPECT_EQ(-1, fw::ReverseFind("", ':'));
    // Comparisons are exact: letter case counts.
    EXPECT_EQ(-1, fw::Find("GameVersion", "GAMEVERSION"));
}

TEST(Strings, TrimRemovesTheSixWhiteSpaceCharactersOnly) {
    EXPECT_EQ("my mod", fw::Trim(" \t\r\n\v\fmy mod\f\v\n\r\t "));
    EXPECT_EQ("x \t", fw::TrimLeft("\v x \t"));
    EXPECT_EQ("\v x", fw::TrimRight("\v x \t"));
    EXPECT_EQ("", fw::Trim(" \t "));
    EXPECT_EQ("\xA0x\xA0", fw::Trim("\xA0x\xA0"));  // a no-break space is not white space here
}

TEST(Strings, LowerCaseReplaceFormatAndCaselessEquality) {
    EXPECT_EQ("c:\\quake3\\mymod", fw::MakeLower("C:\\Quake3\\MyMod"));
    EXPECT_EQ("c:\\quake3\\mymod", fw::Replace("c:/quake3/mymod", "/", "\\"));
    EXPECT_EQ("aXXbXX", fw::Replace("a%1b%1", "%1", "XX"));
    EXPECT_EQ("-12", fw::FormatInt(-12));
    EXPECT_EQ("2147483647", fw::FormatInt(2147483647));
    EXPECT_TRUE(fw::EqualNoCase("C:\\Quake3\\MyMod", "c:\\quake3\\mymod"));
    // One path is a prefix of the other, so equality must cover the whole length.
    EXPECT_FALSE(fw::EqualNoCase("c:\\quake3\\mymod", "c:\\quake3\\mymod2"));
}

// The folder above a path, whatever separators end it; none above a bare
// name or a path that starts at the current drive's root.
TEST(Strings, ParentFolderAndTrailingSeparators) {
    const std::pair<const char*, const char*> parents[] = {{"c:\\quake3\\source", "c:\\quake3"},
                                                           {"c:\\quake3\\source\\", "c:\\quake3"},
                                                           {"c:\\quake3\\source/\\", "c:\\quake3"},
                                                           {"C:\\source", "C:"},
                                                           {"Quake3", ""},
                                                           {"\\source", ""},
                                                           {"", ""}};
    for (const auto& p : parents) EXPECT_EQ(p.second, fw::ParentFolder(p.first)) << p.first;
    EXPECT_EQ("c:\\quake3", fw::WithoutTrailingSeparators("c:\\quake3\\/\\"));
    EXPECT_EQ("", fw::WithoutTrailingSeparators("\\"));
}

}  // namespace

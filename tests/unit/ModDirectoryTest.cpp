#include <gtest/gtest.h>

#include <string>

#include "mod/ModDirectory.h"

namespace {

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

}  // namespace

// The name rules that Tarnwick and qvmbuild both apply.
#include <gtest/gtest.h>

#include "common/Names.h"

namespace {

// Length is pinned from both sides, 63 characters pass and 64 fail; an empty name, a blank, a
// quote, a semicolon or a byte beyond ASCII is refused.
TEST(Names, AMapNameIsOneWordTheGameCanHold) {
    const struct {
        std::string name;
        bool ok;
    } cases[] = {
        {"oa_dm1", true},
        {"q3dm17-v2.beta", true},
        {std::string(63, 'm'), true},
        {std::string(64, 'm'), false},
        {"", false},
        {"dm1;quit", false},
        {"dm 1", false},
        {"dm1\"", false},
        {"d\xe9m1", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.ok, names::IsMapName(c.name)) << c.name;
}

// The last part must be exactly vm, in either case and after either slash; C:\vm gives an empty
// name because only the drive stands before it.
TEST(Names, TheModOfAModuleFolder) {
    const struct {
        const char* folder;
        const char* mod;
    } cases[] = {
        {"C:\\Quake3\\mymod\\vm", "mymod"},
        {"C:\\QUAKE3\\MYMOD\\VM", "MYMOD"},
        {"C:/Games/Quake III Arena/My_Mod/Vm", "My_Mod"},
        {"C:\\Quake3\\mymod", ""},
        {"C:\\Quake3\\mymod\\xvm", ""},
        {"C:\\vm", ""},
        {"vm", ""},
        {"", ""},
    };
    // The comparison is case-sensitive, so MYMOD must come back as typed.
    for (const auto& c : cases) EXPECT_EQ(c.mod, names::ModOfModuleFolder(c.folder)) << c.folder;
}

}  // namespace

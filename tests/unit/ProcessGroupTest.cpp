// What a test starts is the test's own: the group holds every program that
// a started program starts in turn, waits for all of them, and ends them.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ProcessGroup;

TEST(ProcessGroup, HoldsWhatItsProgramsStartWaitsForThemAndEndsThem) {
    tarnwick_test::TempDir dir;
    const std::string file = dir / "held.txt";
    tarnwick_test::WriteBytes(file, "x");
    {
        ProcessGroup group;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION process{};
        std::string why;
        // A command interpreter that starts a program which never ends.
        ASSERT_TRUE(group.Start(
            "", "cmd.exe /c \"\"" + tarnwick_test::ProgramDirectory() + "\\hold.exe\" \"" + file + "\"\"",
            dir.path(), si, false, CREATE_NO_WINDOW, process, why))
            << why;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        for (int i = 0; i < 400 && GetFileAttributesA((file + ".held").c_str()) == INVALID_FILE_ATTRIBUTES;
             ++i)
            Sleep(25);
        EXPECT_GE(group.Running(), 2u);
        EXPECT_FALSE(group.WaitAll(300));
        group.EndAll();
        EXPECT_EQ(0u, group.Running());
        EXPECT_TRUE(group.WaitAll(0));
    }
    // Nothing holds the file any longer.
    EXPECT_TRUE(DeleteFileA(file.c_str())) << tarnwick_test::SystemReason(GetLastError());
}

TEST(ProcessGroup, AStartWindowsRefusesSaysWhy) {
    ProcessGroup group;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION process{};
    std::string why;
    EXPECT_FALSE(group.Start("C:\\no\\such\\program.exe", "program.exe", "", si, false, 0, process, why));
    EXPECT_EQ("C:\\no\\such\\program.exe did not start: " + tarnwick_test::SystemText(ERROR_PATH_NOT_FOUND) +
                  " (3)",
              why);
}

}  // namespace

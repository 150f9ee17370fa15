#include <gtest/gtest.h>
#include <windows.h>

#include "common/ConsoleRecord.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

using tarnwick_test::ReadBytes;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

namespace {

TEST(ConsoleRecord, OnlyThirtyTwoHexDigitsAreAPassword) {
    struct Case {
        const char* text;
        bool is;
    } cases[] = {
        {"0123456789abcdef0123456789ABCDEF", true},   {"0123456789abcdef0123456789abcde", false},
        {"0123456789abcdef0123456789abcdef0", false}, {"0123456789abcdef0123456789abcdeg", false},
        {"0123456789abcdef 123456789abcdef", false},  {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.is, console::IsConsolePassword(c.text)) << c.text;
}

// One record per mod, the same whoever spells its folder, kept sealed: the
// file does not hold the password in the clear. Each start makes a new
// password, whose record takes the place of the one before.
TEST(ConsoleRecord, OneKeptSealedPerModuleFolderWhateverItsSpelling) {
    TempDir dir;
    CreateDirectoryA((dir / "mymod").c_str(), nullptr);
    CreateDirectoryA((dir / "mymod\\vm").c_str(), nullptr);
    const std::string vm = dir / "mymod\\vm";

    console::Record first, again;
    std::string error;
    ASSERT_TRUE(console::NewPassword(first.password, error)) << error;
    EXPECT_TRUE(console::IsConsolePassword(first.password));
    first.port = 27961;
    first.started = console::RunningProcess(GetCurrentProcessId());
    EXPECT_NE(0u, first.started.created);
    ASSERT_TRUE(console::KeepRecord(vm, first, error)) << error;
    const std::string file = console::RecordFile(vm);
    ASSERT_FALSE(file.empty());
    EXPECT_EQ(std::string::npos, ReadBytes(file).find(first.password));

    for (const std::string& spelling : {vm, vm + "\\", dir / "MYMOD\\VM", dir / "mymod\\..\\mymod\\vm"}) {
        ASSERT_TRUE(console::ReadRecord(spelling, again)) << spelling;
        EXPECT_EQ(first.password, again.password) << spelling;
        EXPECT_EQ(27961, again.port);
        EXPECT_EQ(first.started.id, again.started.id);
        EXPECT_EQ(first.started.created, again.started.created);
    }

    console::Record second;
    ASSERT_TRUE(console::NewPassword(second.password, error)) << error;
    EXPECT_NE(first.password, second.password);
    ASSERT_TRUE(console::KeepRecord(vm, second, error)) << error;
    ASSERT_TRUE(console::ReadRecord(vm, again));
    EXPECT_EQ(second.password, again.password);
    EXPECT_EQ(0, again.port);
    EXPECT_FALSE(console::ReadRecord(dir / "othermod\\vm", again));

    // A damaged file is no record; forgetting removes it.
    WriteBytes(file, "not sealed");
    EXPECT_FALSE(console::ReadRecord(vm, again));
    console::ForgetRecord(vm);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str()));
}

// What a game started by a start is: the started process while it runs,
// and what it started, even after it ended; not a process that merely has
// the recorded id.
TEST(ConsoleRecord, TheProcessesAStartStartedOutliveIt) {
    TempDir dir;
    const std::string file = dir / "held.txt";
    WriteBytes(file, "");
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    // cmd starts a program that outlives it, then ends, as a launcher does.
    std::string command =
        "cmd /d /c start \"\" /b \"" + tarnwick_test::ProgramDirectory() + "\\hold.exe\" \"" + file + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    tarnwick_test::ProcessGroup group;
    std::string why;
    ASSERT_TRUE(group.Start(std::string(system) + "\\cmd.exe", command, dir.path(), startup, false,
                            CREATE_NO_WINDOW, process, why))
        << why;
    const console::Process started = console::RunningProcess(process.dwProcessId);
    ASSERT_NE(0u, started.created);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    for (int i = 0; i < 300 && GetFileAttributesA((file + ".held").c_str()) == INVALID_FILE_ATTRIBUTES; ++i)
        Sleep(50);

    const std::vector<unsigned long> found = console::StartedBy(started);
    ASSERT_EQ(1u, found.size());
    const HANDLE child = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, found[0]);
    ASSERT_NE(nullptr, child);
    // A record of the holder's id, made a second after the holder began:
    // another process's.
    console::Process later = console::RunningProcess(found[0]);
    later.created += 10000000;
    EXPECT_TRUE(console::StartedBy(later).empty());
    EXPECT_TRUE(console::StartedBy(console::Process{started.id, 0}).empty());
    TerminateProcess(child, 0);
    WaitForSingleObject(child, 10000);
    CloseHandle(child);
    EXPECT_TRUE(console::StartedBy(started).empty());
}

}  // namespace

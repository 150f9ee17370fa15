// Two programs adding projects to one registry at the same moment: every
// project gets a key of its own, and a restarted Tarnwick lists them all.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/RegKey.h"
#include "driver/WindowDriver.h"
#include "res/resource.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;

const int kPerAdder = 50;
const char kRoot[] = "Software\\Pellory";
const char kSync[] = "TarnwickConcurrentAdd";

// ProjectAdder.exe, which lies beside this driver, with what it prints
// going into a file.
class Adder {
public:
    Adder(const std::string& tag, const std::string& output) : m_tag(tag), m_output(output) {}
    ~Adder() {
        if (m_pi.hProcess) {
            CloseHandle(m_pi.hProcess);
            CloseHandle(m_pi.hThread);
        }
        // m_group ends the adder if it still runs.
    }
    Adder(const Adder&) = delete;
    Adder& operator=(const Adder&) = delete;

    bool Start() {
        SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
        HANDLE out = CreateFileA(m_output.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE) return false;
        const std::string exe = tarnwick_test::ProgramDirectory() + "\\ProjectAdder.exe";
        std::string commandLine =
            "\"" + exe + "\" \"" + kRoot + "\" " + m_tag + " " + std::to_string(kPerAdder) + " " + kSync;
        STARTUPINFOA si{};
        si.cb = sizeof si;
        si.dwFlags = STARTF_USESTDHANDLES;
        si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        si.hStdOutput = out;
        si.hStdError = out;
        const bool started = m_group.Start(exe, commandLine, "", si, true, 0, m_pi, m_why);
        CloseHandle(out);
        return started;
    }
    const std::string& why() const { return m_why; }

    DWORD Wait() {
        DWORD code = 99;
        if (WaitForSingleObject(m_pi.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(m_pi.hProcess, &code);
        return code;
    }

    const std::string& tag() const { return m_tag; }
    std::string Output() const { return tarnwick_test::ReadBytes(m_output); }

private:
    std::string m_tag;
    std::string m_output;
    tarnwick_test::ProcessGroup m_group;
    PROCESS_INFORMATION m_pi{};
    std::string m_why;
};

struct Record {
    std::string tag;
    int index;
};

TEST(ConcurrentAdd, TwoProgramsAddingAtOnceGiveEveryProjectItsOwnKey) {
    driver::SeedRegistry("C:\\Quake3", "C:\\Quake3\\source");
    tarnwick_test::TempDir dir;
    // Both adders start up, then wait for the same signal to begin.
    HANDLE ready = CreateSemaphoreA(nullptr, 0, 2, (std::string(kSync) + ".ready").c_str());
    HANDLE go = CreateEventA(nullptr, TRUE, FALSE, (std::string(kSync) + ".go").c_str());
    ASSERT_TRUE(ready && go);
    Adder adders[] = {{"A", dir / "a.txt"}, {"B", dir / "b.txt"}};
    for (Adder& adder : adders) ASSERT_TRUE(adder.Start()) << adder.tag() << ": " << adder.why();
    for (int i = 0; i < 2; ++i) ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(ready, 30000));
    SetEvent(go);

    // Each adder's own account: the number its list line shows for each
    // project, in the order it added them.
    std::map<int, Record> byNumber;
    for (Adder& adder : adders) {
        SCOPED_TRACE(adder.tag());
        EXPECT_EQ(0u, adder.Wait()) << adder.Output();
        std::istringstream lines(adder.Output());
        std::string line;
        int index = 0;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();  // printed in text mode
            const size_t tab = line.find('\t');
            ASSERT_NE(std::string::npos, tab) << line;
            const int number = std::stoi(line.substr(0, tab));
            EXPECT_EQ(adder.tag() + " " + std::to_string(index), line.substr(tab + 1));
            EXPECT_TRUE(byNumber.insert({number, {adder.tag(), index}}).second)
                << "number " << number << " twice";
            ++index;
        }
        EXPECT_EQ(kPerAdder, index);
    }
    CloseHandle(ready);
    CloseHandle(go);

    // Numbers 2 to 2N + 1, none missing, none doubled; each key holds the
    // three values of the one project that took its number.
    ASSERT_EQ(static_cast<size_t>(2 * kPerAdder), byNumber.size());
    EXPECT_EQ(2, byNumber.begin()->first);
    EXPECT_EQ(2 * kPerAdder + 1, byNumber.rbegin()->first);
    int turns = 0;
    std::string previous;
    for (const auto& entry : byNumber) {
        const std::string key = std::string(kRoot) + "\\Project " + std::to_string(entry.first);
        const std::string tagged = entry.second.tag + std::to_string(entry.second.index);
        EXPECT_EQ("C:\\Mods\\" + tagged, driver::ReadRegistryText(HKEY_LOCAL_MACHINE, key, "SourceDir"))
            << key;
        EXPECT_EQ("1", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, key, "ParentProj")) << key;
        EXPECT_EQ(entry.second.tag + " " + std::to_string(entry.second.index),
                  driver::ReadRegistryText(HKEY_LOCAL_MACHINE, key, "ProjName"))
            << key;
        if (entry.second.tag != previous) ++turns;
        previous = entry.second.tag;
    }
    // How much the two really ran side by side: 2 when one ran after the other.
    RecordProperty("turns", turns);

    fw::RegKey root;
    ASSERT_EQ(ERROR_SUCCESS, root.Open(HKEY_LOCAL_MACHINE, kRoot, KEY_READ | KEY_WOW64_32KEY));
    DWORD keys = 0;
    RegQueryInfoKeyA(root.Get(), nullptr, nullptr, nullptr, &keys, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    EXPECT_EQ(static_cast<DWORD>(2 * kPerAdder + 1), keys);

    // A restarted Tarnwick lists project 1 and all that both added.
    {
        TarnwickProcess app;
        ASSERT_TRUE(app.Start()) << app.why();
        HWND list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
        EXPECT_EQ(nullptr, app.WaitForMessageBox(500).hwnd);
        ASSERT_EQ(2 * kPerAdder + 1, driver::ListCount(list));
        EXPECT_EQ("Quake III Original Source", driver::ListText(list, 0));
        int line = 1;
        for (const auto& entry : byNumber) {
            EXPECT_EQ(entry.first, SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(line), 0));
            EXPECT_EQ(entry.second.tag + " " + std::to_string(entry.second.index),
                      driver::ListText(list, line));
            ++line;
        }
        PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
        app.WaitForExit(10000);
    }
    driver::ForgetRegistry();
}

}  // namespace

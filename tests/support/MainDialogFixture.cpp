/*
 * Gives each test a live main dialog over a registry key named after that test. SetUp clears the
 * key, creates the window and calls Restart to open the key; TearDown takes these down again. The
 * helpers read and write project keys through the global g_hAppKey, so they need the root key to
 * be open.
 */
#include "support/MainDialogFixture.h"

#include "framework/App.h"
#include "framework/RegKey.h"
#include "res/resource.h"

namespace tarnwick_test {

std::string MainDialogTest::TestKeyPath() {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
        if (c == '/' || c == '\\') c = '_';
    return "Software\\PelloryTest\\" + name;
}

void MainDialogTest::SetUp() {
    dlg.m_strRootKeyPath = TestKeyPath();
    // A run that was cut short never reached TearDown, so its keys may still be there.
    DeleteKeyTree(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath);
    ASSERT_TRUE(dlg.CreateModal(nullptr));
    // The start-up sequence is the test's to run, not the window's.
    MSG msg;
    // The filter takes UM_STARTUP alone out of the queue, however often it was posted, and leaves
    // other messages waiting.
    while (PeekMessageA(&msg, dlg.GetSafeHwnd(), UM_STARTUP, UM_STARTUP, PM_REMOVE)) {
    }
    fw::SetMainWindow(&dlg);
    g_hAppKey = nullptr;
    Restart();
}

void MainDialogTest::Restart() {
    ASSERT_EQ(ERROR_SUCCESS, dlg.OpenRootKey());
    while (dlg.m_ProjectList.GetCount() > 0) dlg.m_ProjectList.DeleteString(0);
    dlg.m_nHighestProject = 0;
}

void MainDialogTest::TearDown() {
    fw::SetMainWindow(nullptr);
    dlg.CloseRootKey();
    dlg.DestroyWindow();
    // The tree is deleted after the dialog has closed its root key.
    DeleteKeyTree(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath);
}

void MainDialogTest::WriteProjectKey(const std::string& keyName, const char* directory, const char* parent,
                                     const char* name) {
    fw::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(g_hAppKey, keyName, KEY_ALL_ACCESS));
    const std::pair<const char*, const char*> values[] = {
        {"SourceDir", directory}, {"ParentProj", parent}, {"ProjName", name}};
    for (const auto& v : values) {
        if (!v.second) continue;
        // The length leaves out the terminating NUL, so the value is stored without one.
        RegSetValueExA(key.Get(), v.first, 0, REG_SZ, reinterpret_cast<const BYTE*>(v.second),
                       static_cast<DWORD>(strlen(v.second)));
    }
}

void MainDialogTest::WriteProject(int number, const std::string& directory, const std::string& name,
                                  int parent) {
    WriteProjectKey("Project " + std::to_string(number), directory.c_str(), std::to_string(parent).c_str(),
                    name.c_str());
}

bool MainDialogTest::KeyExists(const std::string& keyName) const {
    fw::RegKey key;
    return key.Open(g_hAppKey, keyName, KEY_READ) == ERROR_SUCCESS;
}

std::string MainDialogTest::ReadValue(const std::string& keyName, const std::string& valueName) const {
    char buffer[4096] = {};
    // The spare byte keeps the buffer terminated. A value longer than 4095 bytes makes the call
    // fail and reads as "<missing>" too.
    DWORD size = sizeof buffer - 1;
    if (RegGetValueA(g_hAppKey, keyName.empty() ? nullptr : keyName.c_str(), valueName.c_str(),
                     RRF_RT_ANY | RRF_NOEXPAND, nullptr, buffer, &size) != ERROR_SUCCESS)
        return "<missing>";
    // The returned size counts the terminator, so going through c_str() cuts the text at its first
    // NUL.
    return std::string(buffer, size).c_str();
}

std::vector<std::pair<std::string, int>> MainDialogTest::Lines() const {
    std::vector<std::pair<std::string, int>> lines;
    for (int i = 0; i < dlg.m_ProjectList.GetCount(); ++i)
        lines.emplace_back(dlg.m_ProjectList.GetText(i), static_cast<int>(dlg.m_ProjectList.GetItemData(i)));
    return lines;
}

void MainDialogTest::SelectProject(int number) {
    for (int i = 0; i < dlg.m_ProjectList.GetCount(); ++i) {
        if (static_cast<int>(dlg.m_ProjectList.GetItemData(i)) == number) {
            dlg.m_ProjectList.SetCurSel(i);
            return;
        }
    }
    // This marks the test as failed but lets it go on, with the selection unchanged.
    ADD_FAILURE() << "no line for project " << number;
}

}  // namespace tarnwick_test

// A main dialog of its own for each test: a real window, a registry root key
// of the test's own (HKEY_LOCAL_MACHINE\Software\PelloryTest\<test>), opened
// as the program's root key, and the scripted person in force.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

#include "app/TarnwickDlg.h"
#include "support/Registry.h"
#include "support/ScriptedInteraction.h"

namespace tarnwick_test {

class MainDialogTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A project key as an earlier run, or another program, left it; a value
    // given as nullptr is left out.
    void WriteProjectKey(const std::string& keyName, const char* directory, const char* parent,
                         const char* name);
    void WriteProject(int number, const std::string& directory, const std::string& name, int parent);
    bool KeyExists(const std::string& keyName) const;
    // A value of a key below the root key ("" for the root itself).
    std::string ReadValue(const std::string& keyName, const std::string& valueName) const;

    // The list's lines: text and item data, top to bottom.
    std::vector<std::pair<std::string, int>> Lines() const;
    // Selects the line whose item data is `number`.
    void SelectProject(int number);

    // Opens (creates) the test's root key as g_hAppKey again, as a new run
    // of the program would; the list and counter start empty.
    void Restart();

    static std::string TestKeyPath();

    ScriptedInteraction person;
    CTarnwickDlg dlg;
};

}  // namespace tarnwick_test

// Add Mod: the name and folder of an existing mod, to be put in the list.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "mod/ModDirectory.h"
#include "mod/ModEntryDlg.h"

class CAddModDlg : public CModEntryDlg {
public:
    explicit CAddModDlg(fw::Dialog* parent = nullptr);

    // The projects stored at the moment it is called, none of whose folders
    // may be added again.
    std::function<std::vector<StoredProject>()> m_listProjects;
    // What the folder must hold, relative to it ("ui\" for a folder).
    std::vector<std::string> m_needed;

protected:
    bool OnCommand(int id, int notifyCode) override;
    // OK, Enter, and any other IDOK: the checks, then the end of the dialog.
    void OnOK() override;
    std::string DirectoryProblem(const std::string& canonical) override;

private:
    void OnBrowseDirectory();
};

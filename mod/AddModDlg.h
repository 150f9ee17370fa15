// Add Mod: the name and folder of an existing mod, to be put in the list.
#pragma once

#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "mod/ModDirectory.h"

class CAddModDlg : public fw::Dialog {
public:
    explicit CAddModDlg(fw::Dialog* parent = nullptr);

    // After IDOK: the trimmed name and the folder in its canonical form.
    std::string m_strName;
    std::string m_strDirectory;
    // Where the folder browser starts: the game directory.
    std::string m_strStartFolder;
    // The projects already stored, none of whose folders may be added again.
    std::vector<StoredProject> m_listed;
    // What the folder must hold, relative to it ("ui\" for a folder).
    std::vector<std::string> m_needed;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnCommand(int id, int notifyCode) override;
    // OK, Enter, and any other IDOK: the checks, then the end of the dialog.
    void OnOK() override;

private:
    void OnBrowseDirectory();
};

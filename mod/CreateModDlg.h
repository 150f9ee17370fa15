// Create New Mod: the new mod's name and directory, and whether its game
// version strings are to be stamped.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Dialog.h"

class CCreateModDlg : public fw::Dialog {
public:
    explicit CCreateModDlg(fw::Dialog* parent = nullptr);
    ~CCreateModDlg() override;

    // After IDOK: the trimmed name, the directory in its canonical form, and
    // whether the box was ticked.
    std::string m_strDirectory;
    std::string m_strName;
    bool m_bAlterVersion = false;
    // Where the folder browser starts: the game directory.
    std::string m_strStartFolder;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnCommand(int id, int notifyCode) override;
    // The same checks as the OK button.
    void OnOK() override;

private:
    void OnBrowseDirectory();
    void OnCreateOk();
};

// Create New Mod: the new mod's name and directory, and whether its game
// version strings are to be stamped.
#pragma once

#include "mod/ModEntryDlg.h"

class CCreateModDlg : public CModEntryDlg {
public:
    explicit CCreateModDlg(fw::Dialog* parent = nullptr);
    ~CCreateModDlg() override;

    // After IDOK: whether the box was ticked.
    bool m_bAlterVersion = false;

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

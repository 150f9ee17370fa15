// Second setup page: the compiler's environment batch file. When the page
// closes, however it closes, the compiler environment goes into
// C:\Autoexec.bat.
#pragma once

#include <string>

#include "framework/Dialog.h"

class CSetupDlg2 : public fw::Dialog {
public:
    explicit CSetupDlg2(fw::Dialog* parent = nullptr);

    BOOL DestroyWindow() override;
    // Replaces m_strVcVarsPath by "<MSVCDir>\bin\vcvars32.bat", MSVCDir being
    // taken from the first 1024 bytes of the file it names. False when that
    // file does not exist, cannot be read or sets no MSVCDir; the member is
    // then unchanged and m_strVcVarsProblem says which, for the person.
    bool ResolveVcVarsPath();
    void OnBrowseVcVars();

    std::string m_strSource;
    std::string m_strVcVarsPath;
    std::string m_strVcVarsProblem;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnCommand(int id, int notifyCode) override;

private:
    void SetUpAutoexec();
};

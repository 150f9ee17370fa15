/*
 * Shows a yes, yes-to-all or no question and leaves the answer in m_nChoice, which the caller
 * reads after the dialog has closed.
 */
#include "mod/ReplaceFileDlg.h"

#include "res/resource.h"

CReplaceFileDlg::CReplaceFileDlg(fw::Dialog* parent) : fw::Dialog(IDD_REPLACE_FILE, parent) {}

CReplaceFileDlg::~CReplaceFileDlg() = default;

void CReplaceFileDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_REPLACE_PROMPT, m_strPrompt);
}

bool CReplaceFileDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CReplaceFileDlg> routes[] = {
        {IDC_REPLACE_YES, &CReplaceFileDlg::OnYes},
        {IDC_REPLACE_YES_TO_ALL, &CReplaceFileDlg::OnYesToAll},
        {IDC_REPLACE_NO, &CReplaceFileDlg::OnNo},
    };
    return Route(*this, routes, id, notifyCode) || fw::Dialog::OnCommand(id, notifyCode);
}

void CReplaceFileDlg::OnYes() {
    m_nChoice = choiceYes;
    OnOK();
}

void CReplaceFileDlg::OnYesToAll() {
    m_nChoice = choiceYesToAll;
    OnOK();
}

// Closes through OnOK like the other two, so the dialog's own result does not tell No from Yes;
// only m_nChoice does.
void CReplaceFileDlg::OnNo() {
    m_nChoice = choiceNo;
    OnOK();
}

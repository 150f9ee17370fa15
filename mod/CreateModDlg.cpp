#include "mod/CreateModDlg.h"

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "mod/ModDirectory.h"
#include "res/resource.h"

CCreateModDlg::CCreateModDlg(fw::Dialog* parent) : fw::Dialog(IDD_CREATE_MOD, parent) {}

CCreateModDlg::~CCreateModDlg() = default;

void CCreateModDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_MOD_DIRECTORY, m_strDirectory);
    fw::ExchangeText(dx, IDC_MOD_NAME, m_strName);
    fw::ExchangeCheck(dx, IDC_ALTER_VERSION, m_bAlterVersion);
}

bool CCreateModDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CCreateModDlg> routes[] = {
        {IDC_BROWSE_DIRECTORY, &CCreateModDlg::OnBrowseDirectory},
        {IDC_CREATE_OK, &CCreateModDlg::OnCreateOk},
    };
    return Route(*this, routes, id, notifyCode) || fw::Dialog::OnCommand(id, notifyCode);
}

BOOL CCreateModDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    // The box shows ticked while the member is still false; the member
    // follows the box at the next exchange from the controls.
    CheckDlgButton(m_hWnd, IDC_ALTER_VERSION, BST_CHECKED);
    SetFocus(GetDlgItem(IDC_MOD_NAME));
    return FALSE;
}

void CCreateModDlg::OnBrowseDirectory() {
    UpdateData(true);  // typed text and the tick survive the browse
    const std::string chosen = fw::CurrentInteraction().BrowseForFolder(
        m_hWnd, "Select directory to copy source to", m_strStartFolder);
    if (!chosen.empty()) m_strDirectory = chosen;
    UpdateData(false);
}

void CCreateModDlg::OnOK() {
    // An IDOK from anywhere confirms as the dialog's own OK button does.
    OnCreateOk();
}

void CCreateModDlg::OnCreateOk() {
    UpdateData(true);
    std::string name, canonical;
    const std::string problem = ModEntryProblem(m_strName, m_strDirectory, name, canonical);
    if (!problem.empty()) {
        fw::ShowMessage(problem);
        return;
    }
    m_strName = name;
    m_strDirectory = canonical;
    EndDialog(IDOK);
}

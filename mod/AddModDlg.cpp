#include "mod/AddModDlg.h"

#include "framework/App.h"
#include "framework/Interaction.h"
#include "res/resource.h"

CAddModDlg::CAddModDlg(fw::Dialog* parent) : fw::Dialog(IDD_ADD_MOD, parent) {}

void CAddModDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_MOD_NAME, m_strName);
    fw::ExchangeText(dx, IDC_MOD_DIRECTORY, m_strDirectory);
}

bool CAddModDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CAddModDlg> routes[] = {
        {IDC_BROWSE_DIRECTORY, &CAddModDlg::OnBrowseDirectory},
    };
    return Route(*this, routes, id, notifyCode) || fw::Dialog::OnCommand(id, notifyCode);
}

BOOL CAddModDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    SetFocus(GetDlgItem(IDC_MOD_NAME));
    return FALSE;
}

void CAddModDlg::OnBrowseDirectory() {
    UpdateData(true);  // the typed name survives the browse, and the folder a cancelled one
    const std::string chosen = fw::CurrentInteraction().BrowseForFolder(
        m_hWnd, "Select the folder of the mod to add", m_strStartFolder);
    if (!chosen.empty()) m_strDirectory = chosen;
    UpdateData(false);
}

void CAddModDlg::OnOK() {
    UpdateData(true);
    std::string name, canonical;
    std::string problem = ModEntryProblem(m_strName, m_strDirectory, name, canonical);
    if (problem.empty()) problem = ExistingModProblem(canonical, m_listed, m_needed);
    if (!problem.empty()) {
        // The dialog stays open with what was typed.
        fw::ShowMessage(problem);
        return;
    }
    m_strName = name;
    m_strDirectory = canonical;
    EndDialog(IDOK);
}

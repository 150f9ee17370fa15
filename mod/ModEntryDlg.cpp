/*
 * Passes a mod's name and directory between two edit boxes and the members, and closes with IDOK
 * only after the typed text, the base game folders and a hook for derived dialogs raise no
 * problem, in that order. The start folder and game directory are read here but never set.
 */
#include "mod/ModEntryDlg.h"

#include "framework/App.h"
#include "framework/Interaction.h"
#include "mod/ModDirectory.h"
#include "res/resource.h"

CModEntryDlg::CModEntryDlg(int templateId, fw::Dialog* parent) : fw::Dialog(templateId, parent) {}

BOOL CModEntryDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    SetFocus(GetDlgItem(IDC_MOD_NAME));
    // FALSE keeps the focus set above; TRUE would let Windows move it to the default control.
    return FALSE;
}

void CModEntryDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_MOD_DIRECTORY, m_strDirectory);
    fw::ExchangeText(dx, IDC_MOD_NAME, m_strName);
}

void CModEntryDlg::BrowseDirectory(const std::string& title) {
    // Reads the boxes first, because UpdateData(false) below rewrites them from the members.
    UpdateData(true);
    const std::string chosen = fw::CurrentInteraction().BrowseForFolder(m_hWnd, title, m_strStartFolder);
    if (!chosen.empty()) m_strDirectory = chosen;
    UpdateData(false);
}

void CModEntryDlg::ConfirmEntry() {
    UpdateData(true);
    std::string name, canonical;
    std::string problem = ModEntryProblem(m_strName, m_strDirectory, name, canonical);
    if (problem.empty()) problem = BaseGameFolderProblem("Your mod directory", canonical, m_strGameDir);
    if (problem.empty()) problem = DirectoryProblem(canonical);
    if (!problem.empty()) {
        fw::ShowMessage(problem);
        return;
    }
    m_strName = name;
    m_strDirectory = canonical;
    EndDialog(IDOK);
}

std::string CModEntryDlg::DirectoryProblem(const std::string&) {
    return std::string();
}

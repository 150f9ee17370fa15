/*
 * Fills in what CModEntryDlg leaves open for adding an existing mod: the prompt for browsing, and
 * a folder check against the stored projects and the needed files.
 */
#include "mod/AddModDlg.h"

#include "res/resource.h"

CAddModDlg::CAddModDlg(fw::Dialog* parent) : CModEntryDlg(IDD_ADD_MOD, parent) {}

bool CAddModDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CAddModDlg> routes[] = {
        {IDC_BROWSE_DIRECTORY, &CAddModDlg::OnBrowseDirectory},
    };
    return Route(*this, routes, id, notifyCode) || CModEntryDlg::OnCommand(id, notifyCode);
}

void CAddModDlg::OnBrowseDirectory() {
    BrowseDirectory("Select the folder of the mod to add");
}

void CAddModDlg::OnOK() {
    ConfirmEntry();
}

std::string CAddModDlg::DirectoryProblem(const std::string& canonical) {
    // An unset m_listProjects counts as no stored projects, since calling an empty std::function
    // throws.
    return ExistingModProblem(canonical, m_listProjects ? m_listProjects() : std::vector<StoredProject>(),
                              m_needed);
}

// Remove Mod: a project leaves the registry and the list; its files stay
// on disk for the user to delete.
#include <windows.h>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/Strings.h"

void CTarnwickDlg::OnRemoveMod() {
    const int index = m_ProjectList.GetCurSel();
    if (index == LB_ERR) {
        fw::ShowMessage("Select project to remove from Tarnwick");
        return;
    }
    const int number = static_cast<int>(m_ProjectList.GetItemData(index));
    std::string directory, name;
    int parent = 0;
    GetProject(number, directory, name, parent);  // a key without its values is still removed
    if (number == 1) {
        fw::ShowMessage("Cannot remove original Quake III source from project!");
        return;
    }
    if (RegDeleteKeyA(g_hAppKey, ("Project " + fw::FormatInt(number)).c_str()) != ERROR_SUCCESS) {
        fw::ShowMessage("Project was not successfully removed!");
        return;
    }
    fw::ShowMessage("Project code must be removed manually. Delete directory " + directory);
    m_ProjectList.DeleteString(index);
    if (number == m_nProjectCount) --m_nProjectCount;
}

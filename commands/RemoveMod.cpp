// Remove Mod: a project leaves the registry and the list; its files stay
// on disk for the user to delete.
#include <windows.h>

#include "app/TarnwickDlg.h"
#include "framework/App.h"

void CTarnwickDlg::OnRemoveMod() {
    int line = 0;
    const int number = SelectedProject("Select project to remove from Tarnwick", &line);
    if (!number) return;
    std::string directory, name;
    int parent = 0;
    GetProject(number, directory, name, parent);  // a key without its values is still removed
    // The game source is known by its folder, whatever number the store
    // gave it.
    if (!directory.empty() && SameFolder(directory, m_strSourceDir)) {
        fw::ShowMessage("Cannot remove original Quake III source from project!");
        return;
    }
    if (!DeleteProject(number)) {
        fw::ShowMessage("Project was not successfully removed!");
        return;
    }
    if (directory.empty())
        fw::ShowMessage(
            "The project was removed from the list. Its directory could not be read from its record, so "
            "Tarnwick cannot name it: delete the project's directory manually if you no longer need it.");
    else
        fw::ShowMessage("Project code must be removed manually. Delete directory " + directory);
    m_ProjectList.DeleteString(line);
    if (number == m_nHighestProject) --m_nHighestProject;
}

// The settings view: the stored directories, shown and never changed.
#include "app/TarnwickDlg.h"
#include "setup/SettingsDlg.h"

void CTarnwickDlg::OnSettings() {
    CSettingsDlg view;
    view.m_strGame = m_strGameDir;
    view.m_strSource = m_strSourceDir;
    view.DoModal();
    // Nothing comes back: the directories change only through setup.
}

#include "setup/SettingsDlg.h"

#include "res/resource.h"

CSettingsDlg::CSettingsDlg(fw::Dialog* parent) : fw::Dialog(IDD_SETTINGS, parent) {}

void CSettingsDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_GAME_DIR, m_strGame);
    fw::ExchangeText(dx, IDC_SOURCE_DIR, m_strSource);
}

BOOL CSettingsDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    // The view only shows the directories: what is typed would be lost on
    // OK, so nothing can be typed.
    for (const int id : {IDC_GAME_DIR, IDC_SOURCE_DIR}) SendMessageA(GetDlgItem(id), EM_SETREADONLY, TRUE, 0);
    return TRUE;
}

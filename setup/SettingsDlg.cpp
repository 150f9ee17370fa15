#include "setup/SettingsDlg.h"

#include "res/resource.h"

CSettingsDlg::CSettingsDlg(fw::Dialog* parent) : fw::Dialog(IDD_SETTINGS, parent) {}

void CSettingsDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_GAME_DIR, m_strGame);
    fw::ExchangeText(dx, IDC_SOURCE_DIR, m_strSource);
}

#include "commands/AddFileDlg.h"

#include "framework/Interaction.h"
#include "res/resource.h"

CAddFileDlg::CAddFileDlg(fw::Dialog* parent) : fw::Dialog(IDD_ADD_FILE, parent) {}

void CAddFileDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_FILE_PATH, m_strFilePath);
    fw::ExchangeCheck(dx, IDC_SUB_GAME, m_bGame);
    fw::ExchangeCheck(dx, IDC_SUB_CGAME, m_bCgame);
    fw::ExchangeCheck(dx, IDC_SUB_UI, m_bUI);
}

bool CAddFileDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CAddFileDlg> routes[] = {
        {IDC_ADD_FILE_OK, &CAddFileDlg::OnAddFileOk},
        {IDC_BROWSE_FILE, &CAddFileDlg::OnBrowseFile},
    };
    return Route(*this, routes, id, notifyCode);
}

void CAddFileDlg::OnAddFileOk() {
    OnOK();
}

void CAddFileDlg::OnBrowseFile() {
    // What was typed and ticked survives the browse; a cancelled browse
    // leaves the typed path as it was.
    UpdateData(true);
    fw::ChooseExistingFile(m_hWnd, "*.c", m_strInitialDirectory, m_strFilePath);
    UpdateData(false);
}

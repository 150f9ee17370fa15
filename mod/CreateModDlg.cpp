#include "mod/CreateModDlg.h"

#include <windows.h>

#include "res/resource.h"

CCreateModDlg::CCreateModDlg(fw::Dialog* parent) : CModEntryDlg(IDD_CREATE_MOD, parent) {}

CCreateModDlg::~CCreateModDlg() = default;

void CCreateModDlg::DoDataExchange(fw::DataExchange& dx) {
    CModEntryDlg::DoDataExchange(dx);
    fw::ExchangeCheck(dx, IDC_ALTER_VERSION, m_bAlterVersion);
}

bool CCreateModDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CCreateModDlg> routes[] = {
        {IDC_BROWSE_DIRECTORY, &CCreateModDlg::OnBrowseDirectory},
        {IDC_CREATE_OK, &CCreateModDlg::OnCreateOk},
    };
    return Route(*this, routes, id, notifyCode) || CModEntryDlg::OnCommand(id, notifyCode);
}

BOOL CCreateModDlg::OnInitDialog() {
    CModEntryDlg::OnInitDialog();
    // The box shows ticked while the member is still false; the member
    // follows the box at the next exchange from the controls.
    CheckDlgButton(m_hWnd, IDC_ALTER_VERSION, BST_CHECKED);
    return FALSE;
}

void CCreateModDlg::OnBrowseDirectory() {
    BrowseDirectory("Select directory to copy source to");
}

void CCreateModDlg::OnOK() {
    // An IDOK from anywhere confirms as the dialog's own OK button does.
    OnCreateOk();
}

void CCreateModDlg::OnCreateOk() {
    ConfirmEntry();
}

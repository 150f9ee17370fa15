#include "commands/AddFileDlg.h"

#include <windows.h>
#include <commdlg.h>

#include "framework/FileFind.h"
#include "framework/Interaction.h"
#include "res/resource.h"

CAddFileDlg::CAddFileDlg(fw::Dialog* parent) : fw::Dialog(IDD_ADD_FILE, parent) {}

void CAddFileDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::DDX_Text(dx, IDC_FILE_PATH, m_strFilePath);
    fw::DDX_Check(dx, IDC_SUB_GAME, m_bGame);
    fw::DDX_Check(dx, IDC_SUB_CGAME, m_bCgame);
    fw::DDX_Check(dx, IDC_SUB_UI, m_bUI);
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
    fw::OpenFileRequest request;
    request.owner = m_hWnd;
    request.fileName = "*.c";
    // Browsing must not move the working folder of the whole program.
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
    request.filter = "*.c|*.c||";
    for (;;) {
        std::string chosen;
        if (fw::CurrentInteraction().ChooseFile(request, chosen) == IDCANCEL) break;
        m_strFilePath = chosen;
        if (fw::FileFind::Exists(chosen)) break;
    }
    // Every control shows its member again: the ticks are taken only when
    // the dialog is confirmed, so any made before Browse are cleared.
    UpdateData(false);
}

#include "mod/CreateModDlg.h"

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "mod/ModDirectory.h"
#include "res/resource.h"

CCreateModDlg::CCreateModDlg(fw::Dialog* parent) : fw::Dialog(IDD_CREATE_MOD, parent) {}

CCreateModDlg::~CCreateModDlg() = default;

void CCreateModDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_MOD_DIRECTORY, m_strDirectory);
    fw::ExchangeText(dx, IDC_MOD_NAME, m_strName);
    fw::ExchangeCheck(dx, IDC_ALTER_VERSION, m_bAlterVersion);
}

bool CCreateModDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CCreateModDlg> routes[] = {
        {IDC_BROWSE_DIRECTORY, &CCreateModDlg::OnBrowseDirectory},
        {IDC_CREATE_OK, &CCreateModDlg::OnCreateOk},
    };
    return Route(*this, routes, id, notifyCode) || fw::Dialog::OnCommand(id, notifyCode);
}

BOOL CCreateModDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    // The box shows ticked while the member is still false; the member
    // follows the box at the next exchange from the controls.
    CheckDlgButton(m_hWnd, IDC_ALTER_VERSION, BST_CHECKED);
    SetFocus(GetDlgItem(IDC_MOD_NAME));
    return FALSE;
}

void CCreateModDlg::OnBrowseDirectory() {
    UpdateData(true);  // typed text and the tick survive the browse
    const std::string chosen = fw::CurrentInteraction().BrowseForFolder(
        m_hWnd, "Select directory to copy source to", m_strStartFolder);
    if (!chosen.empty()) m_strDirectory = chosen;
    UpdateData(false);
}

void CCreateModDlg::OnCreateOk() {
    UpdateData(true);
    const std::string name = fw::Trim(m_strName);
    const std::string directory = fw::Trim(m_strDirectory);
    // Blanks alone are no name: the project list would show an empty line.
    if (name.empty() || directory.empty()) {
        fw::ShowMessage("You must provide both a name and directory for your mod!");
        return;
    }
    if (fw::Find(directory, ' ') >= 0) {
        fw::ShowMessage("Your mod directory must be one word, no whitespace");
        return;
    }
    // The directory's last part ends up in the launcher and the generated
    // batches, where cmd.exe would act on these characters.
    if (directory.find_first_of(kBatchSpecialCharacters) != std::string::npos) {
        fw::ShowMessage("Your mod directory must not contain any of these characters: & | < > ^ % \"");
        return;
    }
    std::string canonical, problem;
    if (!CanonicalModDirectory(directory, canonical, problem)) {
        fw::ShowMessage(problem);
        return;
    }
    // What the project store could not read back is never stored.
    if (name.size() > static_cast<size_t>(kMaxStoredText)) {
        fw::ShowMessage("Your mod name must be at most " + fw::FormatInt(kMaxStoredText) +
                        " characters long: Tarnwick could not read a longer one back.");
        return;
    }
    if (canonical.size() > static_cast<size_t>(kMaxStoredText)) {
        fw::ShowMessage("Your mod directory must be at most " + fw::FormatInt(kMaxStoredText) +
                        " characters long: Tarnwick could not read a longer one back.");
        return;
    }
    m_strName = name;
    m_strDirectory = canonical;
    EndDialog(IDOK);
}

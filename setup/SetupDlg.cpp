#include "setup/SetupDlg.h"

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "res/resource.h"

CSetupDlg::CSetupDlg(fw::Dialog* parent) : fw::Dialog(IDD_SETUP, parent) {}

void CSetupDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_GAME_DIR, m_strGame);
    fw::ExchangeText(dx, IDC_SOURCE_DIR, m_strSource);
}

bool CSetupDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CSetupDlg> routes[] = {
        {IDC_BROWSE_GAME, &CSetupDlg::OnBrowseGame},
        {IDC_BROWSE_SOURCE, &CSetupDlg::OnBrowseSource},
    };
    return Route(*this, routes, id, notifyCode);
}

std::string CSetupDlg::BrowseForFolder(const std::string& title, const std::string& startFolder) {
    return fw::CurrentInteraction().BrowseForFolder(m_hWnd, title, startFolder);
}

void CSetupDlg::Browse(std::string& member, int box, const std::string& title) {
    const std::string kept = member;
    // The browser starts at what the box holds now, typed or not.
    member = BrowseForFolder(title, GetItemText(box));
    if (member.empty()) member = kept;
    // Both boxes show their members again; what was typed since the last
    // exchange is replaced.
    UpdateData(false);
}

void CSetupDlg::OnBrowseGame() {
    Browse(m_strGame, IDC_GAME_DIR, "Select Directory Where Quake III Arena is Installed");
}

void CSetupDlg::OnBrowseSource() {
    Browse(m_strSource, IDC_SOURCE_DIR, "Select Directory Where Quake III Arena Source is Installed");
}

void CSetupDlg::OnOK() {
    UpdateData(true);
    for (const std::string* directory : {&m_strGame, &m_strSource}) {
        if (directory->size() > static_cast<size_t>(kMaxStoredText)) {
            fw::ShowMessage("A directory must be at most " + fw::FormatInt(kMaxStoredText) +
                            " characters long: Tarnwick could not read a longer one back.");
            return;
        }
    }
    EndDialog(IDOK);
}

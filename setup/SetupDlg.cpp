#include "setup/SetupDlg.h"

#include <utility>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "gamecode/GameCode.h"
#include "mod/ModDirectory.h"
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

void CSetupDlg::Browse(std::string& member, const std::string& title) {
    // What was typed into either box survives the browse; the browser
    // starts at what this box holds.
    UpdateData(true);
    const std::string chosen = BrowseForFolder(title, member);
    if (!chosen.empty()) member = chosen;
    UpdateData(false);
}

void CSetupDlg::OnBrowseGame() {
    Browse(m_strGame, "Select Directory Where Quake III Arena is Installed");
}

void CSetupDlg::OnBrowseSource() {
    Browse(m_strSource, "Select Directory Where Quake III Arena Source is Installed");
}

void CSetupDlg::OnOK() {
    UpdateData(true);
    if (CanGoOn()) EndDialog(IDOK);
}

void CSetupDlg::OnCancel() {
    // Escape keeps the directories as found or browsed, not as typed since.
    // With no game directory found there is nothing to keep: the page then
    // goes on only as Next does, with what was typed.
    if (fw::Trim(m_strGame).empty())
        OnOK();
    else if (CanGoOn())
        EndDialog(IDCANCEL);
}

bool CSetupDlg::CanGoOn() {
    // Each mod's launcher and its compiled modules go into the game
    // directory: without one they would land at the root of whatever drive
    // is current.
    if (fw::Trim(m_strGame).empty()) {
        fw::ShowMessage(
            "Give the directory where Quake III Arena is installed: Tarnwick writes each mod's launcher and "
            "its compiled modules there.");
        return false;
    }
    for (const std::string* directory : {&m_strGame, &m_strSource}) {
        if (directory->size() > static_cast<size_t>(kMaxStoredText)) {
            fw::ShowMessage(TooLongToStore("A directory"));
            return false;
        }
    }
    // The game folder ends up in the launchers and the q3asm lists, the
    // source folder in gamesource.dat and the toolchain's PATH entry.
    const std::pair<const char*, const std::string*> folders[] = {{"The game directory", &m_strGame},
                                                                  {"The source directory", &m_strSource}};
    for (const auto& folder : folders) {
        const std::string problem = FolderNameProblem(folder.first, fw::Trim(*folder.second));
        if (!problem.empty()) {
            fw::ShowMessage(problem);
            return false;
        }
    }
    // The build templates are written from the source's own lists: a folder
    // that holds no game module Tarnwick can read would build nothing.
    // Without a source (none installed) setup goes on, as it warned.
    const std::string source = fw::Trim(m_strSource);
    if (!source.empty()) {
        gamecode::GameCode code;
        std::string problem;
        if (!gamecode::ReadGameCode(source, code, problem)) {
            fw::ShowMessage(problem);
            return false;
        }
    }
    return true;
}

/*
 * Shows the play settings in a dialog and hands them back checked. The caller fills m_maps and
 * m_settings before DoModal; OnInitDialog puts them into the controls, and OnOK reads the controls
 * into a fresh launcher::Settings, which replaces m_settings only when launcher::Problem finds
 * nothing. Game type and skill are kept as digits alone: a list item shows the value with its
 * meaning, and ValueOf cuts it back.
 */
#include "play/PlaySettingsDlg.h"

#include <windows.h>

#include "framework/App.h"
#include "framework/Strings.h"
#include "res/resource.h"

namespace {

// The choices of the two lists: the value, then what it means.
const char* const kGameTypes[] = {"0  Free for all", "1  Tournament", "3  Team deathmatch",
                                  "4  Capture the flag"};
const char* const kSkills[] = {"1  I Can Win", "2  Bring It On", "3  Hurt Me Plenty", "4  Hardcore",
                               "5  Nightmare!"};

// The value an item stands for: its leading digits.
std::string ValueOf(const std::string& item) {
    // "3  Team deathmatch" gives "3"; an item without a leading digit, such as "(not passed)",
    // gives an empty value.
    size_t n = 0;
    while (n < item.size() && item[n] >= '0' && item[n] <= '9') ++n;
    return item.substr(0, n);
}

// Fills a drop-down list with `items` and selects the one for `value`; a
// value that none stands for (typed into the launcher by hand) is kept as
// an item of its own.
template <size_t N>
void FillChoice(HWND list, const char* const (&items)[N], const std::string& value) {
    int selected = -1;
    for (const char* item : items) {
        const int at = static_cast<int>(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item)));
        if (ValueOf(item) == value) selected = at;
    }
    // Among the game types "2" matches nothing, so it becomes a fifth item and reads back as "2".
    // An empty value shows as "(not passed)" and reads back as empty.
    if (selected < 0) {
        const std::string own = value.empty() ? "(not passed)" : value;
        selected =
            static_cast<int>(SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(own.c_str())));
    }
    SendMessageA(list, CB_SETCURSEL, selected, 0);
}

std::string Chosen(HWND list) {
    const LRESULT at = SendMessageA(list, CB_GETCURSEL, 0, 0);
    if (at == CB_ERR) return "";
    const LRESULT length = SendMessageA(list, CB_GETLBTEXTLEN, at, 0);
    if (length == CB_ERR) return "";
    // The length leaves out the terminating null that CB_GETLBTEXT also writes, so the buffer is
    // one character longer until the resize.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    SendMessageA(list, CB_GETLBTEXT, at, reinterpret_cast<LPARAM>(&text[0]));
    text.resize(static_cast<size_t>(length));
    return ValueOf(text);
}

}  // namespace

CPlaySettingsDlg::CPlaySettingsDlg(fw::Dialog* parent) : fw::Dialog(IDD_PLAY_SETTINGS, parent) {}

BOOL CPlaySettingsDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    HWND map = GetDlgItem(IDC_PLAY_MAP);
    for (const std::string& name : m_maps)
        SendMessageA(map, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SetItemText(IDC_PLAY_MAP, m_settings.map);
    FillChoice(GetDlgItem(IDC_PLAY_GAMETYPE), kGameTypes, m_settings.gametype);
    SetItemText(IDC_PLAY_BOTS, m_settings.bots);
    FillChoice(GetDlgItem(IDC_PLAY_SKILL), kSkills, m_settings.skill);
    SetItemText(IDC_PLAY_MORE, m_settings.more);
    SetFocus(map);
    // FALSE keeps the focus just set on the map; TRUE would let Windows give it to the default
    // control.
    return FALSE;
}

void CPlaySettingsDlg::OnOK() {
    launcher::Settings typed;
    typed.map = fw::Trim(GetItemText(IDC_PLAY_MAP));
    typed.gametype = Chosen(GetDlgItem(IDC_PLAY_GAMETYPE));
    typed.bots = fw::Trim(GetItemText(IDC_PLAY_BOTS));
    typed.skill = Chosen(GetDlgItem(IDC_PLAY_SKILL));
    typed.more = fw::Trim(GetItemText(IDC_PLAY_MORE));
    const std::string problem = launcher::Problem(typed);
    if (!problem.empty()) {
        fw::ShowMessage(problem);
        return;
    }
    m_settings = typed;
    EndDialog(IDOK);
}

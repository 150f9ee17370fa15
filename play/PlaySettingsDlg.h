// Play Settings: how Play Mod starts the game with a mod, the map (or the
// menu), the game type, the bots and further arguments.
#pragma once

#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "play/Launcher.h"

class CPlaySettingsDlg : public fw::Dialog {
public:
    explicit CPlaySettingsDlg(fw::Dialog* parent = nullptr);

    // In: the maps to offer. In and, after IDOK, out: the settings, checked.
    std::vector<std::string> m_maps;
    launcher::Settings m_settings;

protected:
    BOOL OnInitDialog() override;
    // OK and Enter: the checks, then the end of the dialog; a refusal names
    // the first problem and keeps what was typed.
    void OnOK() override;
};

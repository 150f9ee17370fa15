// The settings view: the stored game and source directories.
#pragma once

#include <string>

#include "framework/Dialog.h"

class CSettingsDlg : public fw::Dialog {
public:
    explicit CSettingsDlg(fw::Dialog* parent = nullptr);

    std::string m_strGame;
    std::string m_strSource;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
};

// First setup page: the game directory and the game source directory.
#pragma once

#include <string>

#include "framework/Dialog.h"

class CSetupDlg : public fw::Dialog {
public:
    explicit CSetupDlg(fw::Dialog* parent = nullptr);

    // The chosen directory, or "" when the browser was cancelled, could not
    // run, or the item has no file-system path.
    std::string BrowseForFolder(const std::string& title, const std::string& startFolder);
    void OnBrowseGame();
    void OnBrowseSource();

    std::string m_strGame;
    std::string m_strSource;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnCommand(int id, int notifyCode) override;
    // Next: refuses a directory the program could not read back once stored.
    void OnOK() override;

private:
    void Browse(std::string& member, int box, const std::string& title);
};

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
    // Next and Escape: refused without a game directory, or with a
    // directory the program could not read back once stored.
    void OnOK() override;
    void OnCancel() override;

private:
    bool CanGoOn();
    void Browse(std::string& member, const std::string& title);
};

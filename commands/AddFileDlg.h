// "Add File to Project": the file to add and the subprojects to add it to.
#pragma once

#include <string>

#include "framework/Dialog.h"

class CAddFileDlg : public fw::Dialog {
public:
    explicit CAddFileDlg(fw::Dialog* parent = nullptr);

    void OnAddFileOk();
    void OnBrowseFile();

    std::string m_strFilePath;
    int m_bGame = 0;
    int m_bCgame = 0;
    int m_bUI = 0;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnCommand(int id, int notifyCode) override;
};

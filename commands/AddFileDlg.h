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
    // Whether each subproject's box was ticked.
    bool m_bGame = false;
    bool m_bCgame = false;
    bool m_bUI = false;
    // Where the open-file dialog starts: the project's directory.
    std::string m_strInitialDirectory;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnCommand(int id, int notifyCode) override;
};

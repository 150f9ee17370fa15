// The replace prompt of the source copy: one question about one existing
// target file.
#pragma once

#include <string>

#include "framework/Dialog.h"

class CReplaceFileDlg : public fw::Dialog {
public:
    // The answers kept in m_nChoice.
    enum { choiceYes = 0, choiceYesToAll = 1, choiceNo = -1 };

    explicit CReplaceFileDlg(fw::Dialog* parent = nullptr);
    ~CReplaceFileDlg() override;

    // No until a button says otherwise: a prompt closed with Escape, or one
    // that could not be shown, replaces nothing.
    int m_nChoice = choiceNo;
    std::string m_strPrompt;

protected:
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnCommand(int id, int notifyCode) override;

private:
    void OnYes();
    void OnYesToAll();
    void OnNo();
};

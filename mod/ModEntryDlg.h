// What the dialogs that take a mod's name and directory share: Create New
// Mod and Add Mod.
#pragma once

#include <string>

#include "framework/Dialog.h"

class CModEntryDlg : public fw::Dialog {
public:
    CModEntryDlg(int templateId, fw::Dialog* parent);

    // After IDOK: the trimmed name, and the directory in its canonical form.
    std::string m_strName;
    std::string m_strDirectory;
    // Where the folder browser starts: the game directory.
    std::string m_strStartFolder;
    // The game directory, whose own folder and base game folders are no mod.
    std::string m_strGameDir;

protected:
    // The focus starts in the name box.
    BOOL OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    // Fills the directory box from the folder browser; what else was typed
    // or ticked, and the box itself when the browser is cancelled, stays.
    void BrowseDirectory(const std::string& title);
    // Checks what was typed and ends the dialog with IDOK when it passes;
    // otherwise names the first problem and stays open with what was typed.
    void ConfirmEntry();
    // A further reason why the directory, in its canonical form, cannot be
    // taken; "" when it can.
    virtual std::string DirectoryProblem(const std::string& canonical);
};

// The main dialog: the project list, the command buttons and the menu. It
// owns the state that every command shares for the whole run.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Dialog.h"
#include "framework/ListBox.h"

class CTarnwickDlg : public fw::Dialog {
public:
    explicit CTarnwickDlg(fw::Dialog* parent = nullptr);
    ~CTarnwickDlg() override;

    // Commands of the buttons and the menu.
    void OnCreateMod();
    void OnCompileQvm();
    void OnPlayMod();
    void OnAddFile();
    void OnRemoveMod();
    void OnSettings();
    void OnExit();
    void OnAddModMenu();

    // Handlers of window messages.
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDestroy();
    LRESULT OnStartup(WPARAM wParam, LPARAM lParam);

    fw::ListBox m_ProjectList;
    HICON m_hIcon;
    std::string m_strSourceDir;
    std::string m_strGameDir;
    std::string m_strSubprojects[3];
    int m_nProjectCount;

    // Where the program keeps its state: HKEY_LOCAL_MACHINE\Software\Pellory.
    // Tests give each case a key of its own.
    HKEY m_hRootParent = HKEY_LOCAL_MACHINE;
    std::string m_strRootKeyPath = "Software\\Pellory";

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(fw::DataExchange& dx) override;
    bool OnCommand(int id, int notifyCode) override;
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
};

// The main dialog: the project list, the command buttons and the menu. It
// owns the state that every command shares for the whole run.
#pragma once

#include <windows.h>

#include <string>

#include "framework/Dialog.h"
#include "framework/ListBox.h"

// The open root key of the program's registry state, for the whole run.
extern HKEY g_hAppKey;
// The registry view of that key and of the game's own entries.
extern const REGSAM kRegistryView;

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

    // Project store: the root key's values and the project keys.
    void WriteDirectories();
    bool SetRegValue(const std::string& name, const std::string& text, HKEY key);
    bool GetRegValue(std::string& out, const std::string& name, HKEY key);
    void AddProject(const std::string& directory, const std::string& name, int parent);
    void AddListItem(const std::string& text, int number);
    bool GetProject(int number, std::string& directory, std::string& name, int& parent);
    void LoadProjects();

    // Start-up and setup.
    void ReadDirectories();
    void RunSetup();
    bool DeployTemplates();

    // Mod creation.
    bool EnsureDirectory(const std::string& path, bool ask);
    bool CopySourceTree(const std::string& from, const std::string& to);
    bool CopyDirectoryFiles(const std::string& from, const std::string& to);
    bool WriteAssemblerFiles(const std::string& directory);
    bool WriteSubprojectBatches(const std::string& directory);
    void WriteLauncher(std::string directory);
    void StampGameVersion(std::string directory);

    // The number of the selected line's project; 0 after showing
    // `noSelection` when no line is selected.
    int SelectedProject(const std::string& noSelection);
    // The project's directory; false after a message ending in `consequence`
    // when the record cannot be read or names no directory.
    bool ReadProjectDirectory(int number, std::string& directory, const std::string& consequence);

    // Add File.
    void AppendToSubproject(std::string fileName, const std::string& subdirectory, std::string subproject,
                            const std::string& directory);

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

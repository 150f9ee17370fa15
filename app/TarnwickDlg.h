// The main dialog: the project list, the command buttons and the menu. It
// owns the state that every command shares for the whole run, and every
// command is one of its members. Each subsystem's folder defines its own
// part of the class: the members below are grouped by the file that
// defines them.
#pragma once

#include <windows.h>

#include <iterator>
#include <functional>
#include <string>
#include <vector>

#include "framework/Dialog.h"
#include "framework/ListBox.h"
#include "gamecode/GameCode.h"
#include "mod/ModDirectory.h"

// The open root key of the program's registry state, for the whole run
// (app/ProjectStore.cpp).
extern HKEY g_hAppKey;
// The registry view of that key and of the game's own entries.
extern const REGSAM kRegistryView;

// The longest text the project store can read back (app/ProjectStore.cpp).
const int kMaxStoredText = 255;
// "<subject> must be at most 255 characters long: ...", the refusal of a
// text longer than the project store can read back.
std::string TooLongToStore(const std::string& subject);

class CTarnwickDlg : public fw::Dialog {
public:
    explicit CTarnwickDlg(fw::Dialog* parent = nullptr);
    ~CTarnwickDlg() override;

    // app/TarnwickDlg.cpp: the window, its menu and the window messages.
    void OnExit();
    void OnSysCommand(UINT nID, LPARAM lParam);
    void OnPaint();
    HCURSOR OnQueryDragIcon();
    void OnDestroy();

    // app/Startup.cpp: the start-up sequence.
    LRESULT OnStartup(WPARAM wParam, LPARAM lParam);
    // The game and source directories as setup stored them; false when
    // either is missing or empty.
    bool ReadDirectories();

    // app/ProjectStore.cpp: the root key's values and the project keys.
    // Opens (creating it when missing) the root key as g_hAppKey, closing
    // one opened before; the system's result code.
    LONG OpenRootKey(DWORD* disposition = nullptr);
    // The root key stays open for the run; this ends it.
    void CloseRootKey();
    void WriteDirectories();
    bool SetRegValue(const std::string& name, const std::string& text, HKEY key);
    bool GetRegValue(std::string& out, const std::string& name, HKEY key);
    // False, after a message, when the project could not be recorded.
    bool AddProject(const std::string& directory, const std::string& name, int parent);
    // The game source from m_strSourceDir when no project is listed.
    void RecordGameSource();
    void AddListItem(const std::string& text, int number);
    bool GetProject(int number, std::string& directory, std::string& name, int& parent);
    // False when the key could not be deleted.
    bool DeleteProject(int number);
    void LoadProjects();
    // Every project whose record can be read, in number order.
    std::vector<StoredProject> StoredProjects();
    // The number of the selected line's project, and the line itself in
    // `line` when asked for; 0 after showing `noSelection` when no line is
    // selected.
    int SelectedProject(const std::string& noSelection, int* line = nullptr);
    // The project's directory; false after a message ending in `consequence`
    // when the record cannot be read or names no directory.
    bool ReadProjectDirectory(int number, std::string& directory, const std::string& consequence);

    // setup/Setup.cpp and setup/Settings.cpp: setup and the settings view.
    void RunSetup();
    bool DeployTemplates();
    // The batch templates, lists and gamecode.dat, written from the game
    // code's description; what fails is passed to `failed` (name, reason).
    // Names the headers the modules include that the source cannot give.
    void NameMissingHeaders(const gamecode::GameCode& code);
    void WriteGameCodeTemplates(const std::function<void(const std::string&, const std::string&)>& failed);
    // The build templates every project holds: each subproject's batch and
    // list templates, and compile.bat.
    std::vector<std::string> TemplateNames() const;
    void OnSettings();

    // mod/CreateMod.cpp, mod/SourceCopy.cpp: New Mod and its copy.
    void OnCreateMod();
    bool EnsureDirectory(const std::string& path, bool ask);
    bool CopySourceTree(const std::string& from, const std::string& to);
    bool CopyDirectoryFiles(const std::string& from, const std::string& to);

    // mod/AddMod.cpp: Add Mod, an existing mod folder put in the list.
    void OnAddModMenu();
    // Keeps beside itself each generated batch or list of the mod that
    // differs from what its templates make, naming each in `kept`; false
    // after a message when one cannot be kept.
    bool KeepEditedBuildFiles(const std::string& directory, std::string& kept);

    // release/PackageMod.cpp: Package Mod, the release of a mod as a pk3.
    void OnPackageMod();

    // play/PlaySettings.cpp: File > Play Settings, the launcher's settings.
    void OnPlaySettings();

    // debug/DebugMod.cpp: File > Debug Mod, the mod's native modules built
    // and run under a debugger.
    void OnDebugMod();
    // debug/EditorLaunch.cpp: the editor's build tasks and, per compiler
    // found, its debug configurations, written into a mod that has none.
    void WriteEditorFiles(const std::string& directory);

    // mod/BuildScripts.cpp and play/Launcher.cpp: the generated build files
    // and the launcher.
    // The mod's name: the last component of its project directory.
    static std::string ModName(const std::string& directory);
    // The launcher of the project in `directory`: "<game>\<mod>.bat".
    std::string LauncherPath(const std::string& directory) const;
    // A subproject's generated file: "<dir>\<sub>\<sub><extension>".
    static std::string GeneratedFilePath(const std::string& directory, const std::string& sub,
                                         const char* extension);
    // What the q3asm project file and the subproject batch hold when made
    // from the assembly list and the batch template given.
    std::string AssemblerFileText(const std::string& directory, const std::string& sub,
                                  const std::string& list) const;
    static std::string SubprojectBatchText(const std::string& sub, const std::string& batchTemplate);
    bool WriteAssemblerFiles(const std::string& directory);
    bool WriteSubprojectBatches(const std::string& directory);
    void WriteLauncher(std::string directory);

    // mod/VersionStamp.cpp.
    void StampGameVersion(std::string directory);

    // commands/CompilePlay.cpp, commands/AddFile.cpp, commands/RemoveMod.cpp.
    void OnCompileQvm();
    void OnPlayMod();
    void OnAddFile();
    void OnRemoveMod();

    // The state every command shares.
    fw::ListBox m_ProjectList;
    HICON m_hIcon;
    std::string m_strSourceDir;
    std::string m_strGameDir;
    // The subprojects in the order the build files are written: ui, cgame,
    // game. The one list of them.
    std::string m_strSubprojects[3];
    // The same, in the order the folders are made and copied and Add File
    // appends: game, cgame, ui.
    std::vector<std::string> SubprojectsFromGame() const {
        return std::vector<std::string>(std::rbegin(m_strSubprojects), std::rend(m_strSubprojects));
    }
    // The highest project number this run has listed or added, lowered when
    // that project is removed. It chooses nothing: a new project's number
    // comes from the keys in the registry, which other programs may change.
    int m_nHighestProject;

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

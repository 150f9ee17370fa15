// Every place where the program meets the person at the screen goes through
// this interface: message boxes, modal dialogs, the folder browser, the
// open-file dialog and starting a program through the shell. The program uses
// the Win32 implementation; tests put a scripted one in its place.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace fw {

class Dialog;

struct OpenFileRequest {
    HWND owner = nullptr;
    std::string defaultExtension;  // empty: none
    std::string fileName;          // initial text of the name box, e.g. "*.c"
    DWORD flags = 0;               // OFN_* flags
    std::string filter;            // pairs separated by '|', ending in "||"
    std::string initialDirectory;  // where the dialog starts; empty: the system's choice
};

// A variable that a started program finds in its environment.
struct EnvironmentEntry {
    std::string name;
    std::string value;
};

// The program that a start through the shell started: its process id and
// the time it was created (a file time), which tell it apart from a later
// process that gets the same id. Zero when the shell started none that it
// names (a document handed to a program already running).
struct StartedProcess {
    DWORD id = 0;
    unsigned long long created = 0;
};

struct ShellRequest {
    HWND owner = nullptr;
    std::string verb;
    std::string file;
    std::string parameters;
    std::string directory;
    int show = SW_SHOW;
    // Added to what the started program inherits, for that program alone
    // (and what it starts in turn); never left in this program's own.
    std::vector<EnvironmentEntry> environment;
    // When set, told which program was started.
    StartedProcess* started = nullptr;
};

class Interaction {
public:
    virtual ~Interaction() = default;

    // A message box; returns the button pressed (IDOK, IDYES, IDNO, ...).
    virtual int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT type) = 0;
    // Runs a dialog modally; IDOK, IDCANCEL, another end code, or -1 when
    // the dialog could not be created.
    virtual int RunModal(Dialog& dialog, HWND owner) = 0;
    // The shell's folder browser, starting at `startFolder` when it names
    // one, with a button for a new folder; the chosen directory, or "" when
    // it was cancelled, could not run, or the item has no file-system path.
    virtual std::string BrowseForFolder(HWND owner, const std::string& title,
                                        const std::string& startFolder) = 0;
    // The open-file dialog; IDOK with `path` set to the full path chosen, or
    // IDCANCEL.
    virtual int ChooseFile(const OpenFileRequest& request, std::string& path) = 0;
    // Hands a file to the shell; the shell's result (above 32 on success).
    virtual INT_PTR Launch(const ShellRequest& request) = 0;
};

// Asks for an existing file with the open-file dialog, starting in
// `initialDirectory` and showing files that match `pattern` (such as
// "*.c"), until the person chooses one that exists or cancels. `path` holds
// the last choice, existing or not; it is left as it was when the first
// dialog is cancelled. The dialog leaves the current directory as it was.
void ChooseExistingFile(HWND owner, const std::string& pattern, const std::string& initialDirectory,
                        std::string& path);

// The interface in force; the Win32 one unless a test has put another in.
Interaction& CurrentInteraction();
// Puts an implementation in force; nullptr restores the Win32 one.
void SetInteraction(Interaction* interaction);

class Win32Interaction : public Interaction {
public:
    int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    int RunModal(Dialog& dialog, HWND owner) override;
    std::string BrowseForFolder(HWND owner, const std::string& title,
                                const std::string& startFolder) override;
    int ChooseFile(const OpenFileRequest& request, std::string& path) override;
    INT_PTR Launch(const ShellRequest& request) override;
};

}  // namespace fw

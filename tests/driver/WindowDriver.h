// Works the real Tarnwick.exe from outside, as a person would: starts it,
// finds its windows by caption and class, reads and clicks controls by id,
// answers its message boxes, and sees what it left behind.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "support/Processes.h"
#include "support/Registry.h"
#include "support/TempDir.h"

namespace driver {

struct MessageBoxSeen {
    HWND hwnd = nullptr;
    std::string caption;
    std::string text;
    // Which standard icon the box shows: "exclamation", "stop", "question",
    // "information", or "" when none matched.
    std::string icon;
};

class TarnwickProcess {
public:
    TarnwickProcess() = default;
    ~TarnwickProcess();
    TarnwickProcess(const TarnwickProcess&) = delete;
    TarnwickProcess& operator=(const TarnwickProcess&) = delete;

    // Starts Tarnwick.exe in the working folder `directory` (empty: the
    // driver's own), and waits for its main window. The program is `exe`,
    // or else the Tarnwick.exe that lies beside this driver. False, with
    // why() saying what happened, when Windows refused the start, the
    // program ended first, or no main window came.
    bool Start(const std::string& directory = "", const std::string& exe = "");
    const std::string& why() const { return m_why; }
    bool Running() const;
    // What the program started through the shell (a build in its console,
    // the game through its launcher), and what those started in turn:
    // waits until all of it has ended, or ends it. Whatever is left when
    // this object goes is ended too.
    bool WaitForItsPrograms(DWORD timeoutMs);
    void EndItsPrograms();
    // The text of the console that one of its programs runs in (a build
    // started with Compile QVM), line by line with the blanks at each
    // line's end taken off; "" when none of them has a console. With
    // `holding`, only a console whose text holds it.
    std::string ConsoleText(const std::string& holding = "");
    // Waits for the process to end; its exit code goes to `code`.
    bool WaitForExit(DWORD timeoutMs, DWORD* code = nullptr);

    // A visible top-level window of this process with this caption (and
    // class, when given), waiting up to `timeoutMs`.
    HWND WaitForWindow(const std::string& caption, const char* className = "#32770", DWORD timeoutMs = 15000);
    // The next message box of this process: any dialog but the main
    // window, or only one with the given caption (message boxes carry the
    // program's title) when a dialog of the program stays open beneath.
    MessageBoxSeen WaitForMessageBox(DWORD timeoutMs = 15000, const std::string& caption = "");

    // New Mod through its dialog: clicks New Mod, notes whether the stamp
    // box came ticked (into *cameTicked), types the name and directory,
    // leaves the box `stamp`, presses OK. False when the dialog did not
    // come or did not go.
    bool NewModThroughDialog(const std::string& name, const std::string& directory, bool stamp = true,
                             bool* cameTicked = nullptr);
    // File > Add Mod: types the name and folder and presses OK; true once
    // the dialog has closed. With `browsed`, first presses Browse and OK in
    // the system's folder browser as it opens, and gives what the folder box
    // then shows.
    bool AddModThroughDialog(const std::string& name, const std::string& directory,
                             std::string* browsed = nullptr);
    // Add File through its dialog: clicks Add File, types the path, ticks
    // the boxes given, presses Add File. False when the dialog did not come
    // or did not go.
    bool AddFileThroughDialog(const std::string& path, bool game, bool cgame = false, bool ui = false);

    // The window with the keyboard focus in the program.
    HWND Focus() const;
    // Brings the main window to the front so that keys reach it.
    void Activate(HWND window) const;

    HWND main() const { return m_main; }
    DWORD pid() const { return m_pi.dwProcessId; }

private:
    tarnwick_test::ProcessGroup m_group;
    PROCESS_INFORMATION m_pi{};
    HWND m_main = nullptr;
    std::string m_why;
};

std::string Text(HWND window);
std::string ClassName(HWND window);
DWORD Style(HWND window);
DWORD ExStyle(HWND window);
// The control's rectangle in its dialog's client coordinates.
RECT ClientRect(HWND dialog, HWND control);
// Dialog units of the font the program's dialogs use ("MS Sans Serif",
// 8 points) mapped to pixels, by the dialog manager itself.
RECT DialogUnitsToPixels(int x, int y, int cx, int cy);
// Child windows in Z-order, which is the order of the template and so the
// tab order.
std::vector<HWND> Children(HWND parent);

// A button click as the button reports it, and a menu command.
void Click(HWND dialog, int id);
void MenuCommand(HWND window, int id);
// Keys typed on the keyboard: each virtual key down, then all up in reverse.
void TypeChord(std::initializer_list<WORD> keys);
// A key reported to `window` the way the keyboard would.
void PostKey(HWND window, WORD vk);

using tarnwick_test::DumpDirectory;
using tarnwick_test::DumpKey;

// Chooses `path` in an open-file dialog as a person would: types it into the
// file name box and presses Open.
void ChooseInOpenDialog(HWND dialog, const std::string& path);

// Waits until the window is hidden or destroyed.
bool WaitUntilGone(HWND window, DWORD timeoutMs = 10000);

// The program's registry state as a later run finds it: the two directories
// and project 1. ForgetRegistry removes it all, as before the first run.
void SeedRegistry(const std::string& gameDir, const std::string& sourceDir);
void ForgetRegistry();

// A text value of a key, read in the program's 32-bit view of the
// registry; "<missing>" when the key or value is not there.
std::string ReadRegistryText(HKEY root, const std::string& path, const std::string& name);

// A list box of the program: its number of lines and a line's text (asked
// for as Unicode, which is how Wine carries list texts between processes).
int ListCount(HWND list);
std::string ListText(HWND list, int index);

void Sleep(DWORD ms);

}  // namespace driver

// The application object, the main window, and the services that every
// part of the program uses to speak to the person: message boxes and the
// report of a command that failed with an exception.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

class Dialog;

class App {
public:
    // The one application object registers itself here.
    App();
    virtual ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Runs the program. There is no message loop of our own to run after
    // it, so the program ends when it returns, whatever it returns.
    virtual BOOL InitInstance() = 0;

    static App* Current();
    // The program's entry: runs InitInstance. Every failure has been shown
    // to the person by then, so the process always exits with 0.
    void Run();
};

// The title of the program: its file name without the extension.
std::string AppTitle();

// The window that owns dialogs built without a parent.
void SetMainWindow(Dialog* dialog);
Dialog* GetMainWindow();

// A modal message box owned by the active window and captioned with the
// program's title. When `type` names no icon, the exclamation icon is shown.
int ShowMessage(const std::string& text, UINT type = MB_OK);

// A string of the program's string table, or "" when there is none.
std::string LoadStringResource(UINT id);

// Report of an exception (other than a file exception) that escaped a
// command handler: "Command failed." for a menu command, else "Internal
// application error.", with the stop icon.
void ReportEscapedException(bool menuCommand);

}  // namespace fw

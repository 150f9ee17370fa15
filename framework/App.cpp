/*
 * Holds the program-wide pointers to the application object and main window, and shows messages on
 * their behalf. Neither pointer owns its object. Message boxes go through the current Interaction,
 * so what shows them can be exchanged.
 */
#include "framework/App.h"

#include "framework/Dialog.h"
#include "framework/Interaction.h"

namespace fw {

namespace {
App* g_pApp = nullptr;
Dialog* g_pMainWnd = nullptr;
}  // namespace

App::App() {
    g_pApp = this;
}

App::~App() {
    // Clears the pointer only if a later App has not taken the place.
    if (g_pApp == this) g_pApp = nullptr;
}

App* App::Current() {
    return g_pApp;
}

void App::Run() {
    InitInstance();
}

std::string AppTitle() {
    char path[MAX_PATH + 1] = {};
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string name(path, length);
    const size_t slash = name.find_last_of("\\/");
    // The folders go first, so that a dot in a folder name cannot cut the title: C:\v1.2\tool.exe
    // gives "tool".
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

void SetMainWindow(Dialog* dialog) {
    g_pMainWnd = dialog;
}

Dialog* GetMainWindow() {
    return g_pMainWnd;
}

int ShowMessage(const std::string& text, UINT type) {
    if ((type & MB_ICONMASK) == 0) type |= MB_ICONEXCLAMATION;
    HWND owner = GetActiveWindow();
    // GetActiveWindow knows only this thread's windows and may give null.
    if (!owner && g_pMainWnd) owner = g_pMainWnd->GetSafeHwnd();
    return CurrentInteraction().ShowMessage(owner, text, AppTitle(), type);
}

std::string LoadStringResource(UINT id) {
    char buffer[1024];
    const int length = LoadStringA(GetModuleHandleA(nullptr), id, buffer, sizeof buffer);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

void ReportEscapedException(bool menuCommand) {
    ShowMessage(menuCommand ? "Command failed." : "Internal application error.", MB_OK | MB_ICONSTOP);
}

}  // namespace fw

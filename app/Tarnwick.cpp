#include "app/Tarnwick.h"

#include <winsock2.h>
#include <windows.h>
#include <commctrl.h>
#include <ole2.h>

#include "app/TarnwickDlg.h"
#include "res/resource.h"

bool CTarnwickApp::InitSockets() {
    WSADATA data;
    if (WSAStartup(MAKEWORD(1, 1), &data) != 0) return false;
    if (data.wVersion != MAKEWORD(1, 1)) {
        WSACleanup();
        return false;
    }
    return true;
}

BOOL CTarnwickApp::InitInstance() {
    if (!InitSockets()) {
        fw::ShowMessage(fw::LoadStringResource(IDP_SOCKETS_INIT_FAILED));
        return FALSE;
    }

    // Today's controls draw themselves in the system look; registering the
    // common control classes is all that is left to ask for.
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    InitCommonControlsEx(&controls);
    // The folder browser with a button for a new folder needs OLE on this
    // thread. Without it the program still runs; only a successful start is
    // ended again, since ending one that failed would end another's.
    const bool ole = SUCCEEDED(OleInitialize(nullptr));

    CTarnwickDlg dlg;
    fw::SetMainWindow(&dlg);
    dlg.DoModal();
    fw::SetMainWindow(nullptr);
    if (ole) OleUninitialize();
    WSACleanup();
    // No message loop of our own: the program ends with the main dialog.
    return FALSE;
}

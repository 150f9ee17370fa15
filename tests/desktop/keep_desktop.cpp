// Keeps the Wine desktop of a test run open from the first test to the
// last. The Wine server closes a desktop one second after the last process
// that used it has gone: it tells the desktop's owner (explorer) to quit,
// and a program that arrives in that second may find the desktop's window
// gone under it (X BadWindow) and end before it shows a window of its own.
// Tests start and end programs back to back, so without this one every gap
// between two tests is such a second. Its one window is never shown, and it
// stays through the close request until the run's wineserver -k ends it.
// "keep_desktop <file>" creates the file once it holds the desktop.
#include <windows.h>

namespace {

LRESULT CALLBACK Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CLOSE) return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR commandLine, int) {
    WNDCLASSA type = {};
    type.lpfnWndProc = Proc;
    type.hInstance = instance;
    type.lpszClassName = "TarnwickTestDesktopKeeper";
    if (!RegisterClassA(&type)) return 1;
    if (!CreateWindowExA(WS_EX_TOOLWINDOW, type.lpszClassName, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                         instance, nullptr))
        return 1;
    if (*commandLine) {
        HANDLE ready = CreateFileA(commandLine, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (ready != INVALID_HANDLE_VALUE) CloseHandle(ready);
    }
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
    return 0;
}

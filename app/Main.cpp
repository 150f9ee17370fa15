// Entry point of Tarnwick.exe.
#include <windows.h>

#include "app/Tarnwick.h"

CTarnwickApp theApp;

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    theApp.Run();
    return 0;
}

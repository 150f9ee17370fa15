// The application object: starts Windows Sockets and the common controls,
// then runs the main dialog; the program ends when that dialog closes.
#pragma once

#include "framework/App.h"

class CTarnwickApp : public fw::App {
public:
    BOOL InitInstance() override;

protected:
    // Windows Sockets 1.1; false when it cannot be started. Virtual so that
    // a test can play a machine without sockets.
    virtual bool InitSockets();
};

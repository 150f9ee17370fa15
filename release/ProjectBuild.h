// A project's build as Package Mod runs it: compile.bat without a console
// and without console input, its processes kept together so that the
// person can end all of them, and a window that says what it is doing.
#pragma once

#include <windows.h>

#include <string>

struct ProjectBuildResult {
    enum Outcome {
        finished,    // it ran to its end: `exitCode` says how
        notStarted,  // `output` says why
        cancelled,   // the person ended it; every process of it has gone
    };
    Outcome outcome = notStarted;
    DWORD exitCode = 0;
    // The end of what the build printed, or why it could not start.
    std::string output;
};

// Runs `cmd /d /c compile.bat` in `directory` with its input on the NUL
// device (so that the batch's pause finds no key to wait for), every
// process it starts in one job. While it runs, `owner` is disabled and a
// window of its own shows the build's last line with a Cancel button;
// Cancel (or Escape) ends the whole tree of processes at once.
ProjectBuildResult RunProjectBuild(HWND owner, const std::string& directory, const std::string& mod);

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

// Runs `cmd /d /c compile.bat <arguments>` in `directory` with its input on
// the NUL device (so that the batch's pause finds no key to wait for),
// every process it starts in one job. While it runs, `owner` is disabled
// and a window of its own, captioned `windowCaption`, shows `doing` (by default,
// that the mod is built for Package Mod), the build's last line and a
// Cancel button; Cancel (or Escape) ends the whole tree of processes at once.
ProjectBuildResult RunProjectBuild(HWND owner, const std::string& directory, const std::string& mod,
                                   const std::string& arguments = "", const std::string& windowCaption = "",
                                   const std::string& doing = "");

// The last non-empty lines of a build's output, each ending in CR LF: what
// a message shows of a build that failed.
std::string BuildLastLines(const std::string& output);

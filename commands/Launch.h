// What Play and Debug Mod share: reading the launcher, and starting a
// program through the shell with the refusal told.
#pragma once

#include <string>
#include <vector>

#include "common/ConsoleRecord.h"
#include "framework/Interaction.h"

// The launcher's text; "" when it cannot be read.
std::string LauncherText(const std::string& path);

// Hands `request` to the shell; false after telling the user why when the
// shell refuses.
bool LaunchReported(const fw::ShellRequest& request);

// The console record of a start of the game of `mod`: a new password and
// the first free game port. When no password can be had the person is told
// why, and the game starts without one (a build then cannot reach it).
console::Record NewConsoleRecord(const std::string& mod, const std::string& moduleFolder);

// Keeps `record` as the one of the game that `started` started, after a
// start with its password; tells the person when it cannot be kept.
void KeepConsoleRecord(const std::string& mod, const std::string& moduleFolder, console::Record record,
                       const fw::StartedProcess& started);

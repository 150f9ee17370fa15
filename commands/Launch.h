// What Play and Debug Mod share: reading the launcher, and starting a
// program through the shell with the refusal told.
#pragma once

#include <string>
#include <vector>

#include "framework/Interaction.h"

// The launcher's text; "" when it cannot be read.
std::string LauncherText(const std::string& path);

// Hands `request` to the shell; false after telling the user why when the
// shell refuses.
bool LaunchReported(const fw::ShellRequest& request);

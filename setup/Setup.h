// Helpers of the setup wizard.
#pragma once

#include <string>

// The source directory from the game source's uninstall command line: the
// folder of the last path in it (from the drive letter before its last
// colon), followed by "\source".
std::string SourceDirFromUninstallString(const std::string& uninstall);

// The build task that a code editor runs in a mod folder.
#pragma once

#include <string>

// Writes <directory>\.vscode\tasks.json when the mod has none: a default
// build task that runs compile.bat in the mod's folder, and a problem
// matcher for the "<full path>(<line>): error|warning: <message>" lines of
// qvmbuild, so that the editor opens a failed compile at its line. A task
// file already there is the author's and stays as it is. False, after a
// message, when it could not be written.
bool WriteEditorTasks(const std::string& directory);

// The build tasks that a code editor runs in a mod folder.
#pragma once

#include <string>
#include <vector>

// A further task that builds the mod's native modules: compile.bat with
// `arguments`, each one word of its command line.
struct EditorNativeTask {
    std::string label;
    std::vector<std::string> arguments;
};

// Writes <directory>\.vscode\tasks.json when the mod has none (or has it as
// Tarnwick wrote it before it knew native builds, when there are `native`
// tasks to add): a default build task that runs compile.bat in the mod's
// folder, one task per `native` build, and a problem matcher for the
// "<full path>(<line>): error|warning: <message>" lines of qvmbuild, so that
// the editor opens a failed compile at its line. A task file of the
// author's stays as it is. False, after a message, when it could not be
// written.
bool WriteEditorTasks(const std::string& directory, const std::vector<EditorNativeTask>& native = {});

// The text of tasks.json with the `native` tasks after the default one.
std::string EditorTasksText(const std::vector<EditorNativeTask>& native);

// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);

// Writes `text` as <directory>\.vscode\<name>, the folder made when
// missing. False, after a message naming `what` is missing, when it could
// not be written.
bool WriteEditorFile(const std::string& directory, const std::string& name, const std::string& what,
                     const std::string& text);

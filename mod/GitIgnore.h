// The .gitignore that a new mod starts with, so that its folder is a clean
// repository from the start: what the build and the game make, never a
// source.
#pragma once

#include <string>

// Writes <directory>\.gitignore when the mod has none. It names the
// subprojects' vm folders (objects, the build's record and lock), the
// mod's top vm folder when the project lies in the game's own folder for
// the mod (`gameDir`\<mod>), the dev pk3dir, the release folder, the game's
// configuration, logs, q3key, q3history, screenshots, demos, backups and
// part files. Assembly files are not named: the system-call stubs
// (g_syscalls.asm and their kind) are sources. A .gitignore already there
// is the author's and stays as it is. False, after a message, when it
// could not be written.
bool WriteGitIgnore(const std::string& directory, const std::string& gameDir);

// What that .gitignore holds for the mod in `directory`.
std::string GitIgnoreText(const std::string& directory, const std::string& gameDir);

// Files that Tarnwick writes anew but a person may have edited (a
// subproject's batch and its q3asm list, made from the templates; a
// launcher of an older form): what such a file holds is kept beside it
// before it is written anew.
#pragma once

#include <string>

// The first free "<path>.bak", "<path>.bak1", "<path>.bak2", ...
std::string FreeBackupName(const std::string& path);

// Copies `path` to its first free backup name, given in `backup`; false,
// with the system's error code in `error`, when it cannot. An existing
// copy is never overwritten.
bool KeepBeside(const std::string& path, std::string& backup, unsigned long& error);

// A q3asm list without its output line ("-o ..."), which names the game
// folder of the machine that wrote it and so is no part of an edit.
std::string WithoutOutputLine(const std::string& list);

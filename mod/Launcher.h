// The launcher: the batch in the game folder that starts the game with a
// mod, on the game program found in that folder.
#pragma once

#include <string>
#include <vector>

namespace launcher {

// The game programs a launcher may start, in the order they are looked for:
// ioquake3, then Quake3e, then the original quake3.exe. The 64-bit names
// only where Windows runs 64-bit programs; never a dedicated server.
std::vector<std::string> ProgramNames(bool windows64);

// Whether this Windows runs 64-bit programs (whatever this program's own
// build is).
bool Windows64();

// The first of ProgramNames found as a file in `gameDir`; "" for none.
std::string FindProgram(const std::string& gameDir, bool windows64);

bool IsIoquake3(const std::string& program);
bool IsQuake3e(const std::string& program);

// The launcher's whole text, CR LF line ends: from the game folder, it starts
// `program` there by its full path with the mod; for Quake3e it first makes
// the mod's development pk3dir hold the mod's three modules.
std::string Text(const std::string& gameDir, const std::string& mod, const std::string& program);

// The file name of the game program that a launcher's text starts, as a
// person may also have written it ("quake3", "ioquake3.x86_64.exe",
// "C:\Games\Quake3\quake3e.x64.exe"), in lower case; "" when it names none.
std::string ProgramOf(const std::string& text);

}  // namespace launcher

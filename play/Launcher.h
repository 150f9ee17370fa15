// The launcher: the batch in the game folder that starts the game with a
// mod, on the game program found in that folder, with the mod's play
// settings. The launcher is the one home of those settings, one "set" line
// each, so that a person can read and change them there too.
#pragma once

#include <string>
#include <vector>

namespace launcher {

// The environment variable through which Play hands the launcher the mod's
// console password for one start.
const char kPasswordVariable[] = "TARNWICK_CONSOLE_PASSWORD";
// The one through which it hands the game port for that start, which the
// launcher passes as net_port.
const char kPortVariable[] = "TARNWICK_GAME_PORT";

// How the game starts: `map` empty opens the game's menu; `gametype`
// (g_gametype), `bots` (bot_minplayers) and `skill` (g_spSkill) are passed
// when not empty; `more` are further arguments, as a person types them.
struct Settings {
    std::string map;
    std::string gametype = "0";
    std::string bots = "0";
    std::string skill = "2";
    std::string more;
    bool operator==(const Settings& other) const {
        return map == other.map && gametype == other.gametype && bots == other.bots && skill == other.skill &&
               more == other.more;
    }
};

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

// The launcher's whole text, CR LF line ends: from the folder it lies in
// (the game folder), it starts `program` there by its full path with the
// mod and the settings; for Quake3e it first makes the mod's development
// pk3dir hold the mod's three modules. The line that starts the game also
// ends the batch, so that a launcher rewritten while the game runs is never
// read on from the middle.
std::string Text(const std::string& mod, const std::string& program, const Settings& settings = Settings());

// Reads a launcher written in today's form for `mod`, or in the form before
// it (whose start line left vm_game, vm_cgame and vm_ui as the game kept
// them), as a person may have changed its settings and program lines: true
// with them in `program` and `settings`. False for any other text (an older
// form, other edits), which a rewrite would lose.
bool Read(const std::string& text, const std::string& mod, std::string& program, Settings& settings);

// Whether `text` is a launcher of today's form for `mod`, which a rewrite
// would leave as it is.
bool IsCurrentForm(const std::string& text, const std::string& mod);

// What is wrong with settings that a person typed, as a sentence; "" when
// they can be written.
std::string Problem(const Settings& settings);

// The file name of the game program that a launcher's text starts, as a
// person may also have written it ("quake3", "ioquake3.x86_64.exe",
// "C:\Games\Quake3\quake3e.x64.exe"), in lower case; "" when it names none.
std::string ProgramOf(const std::string& text);

}  // namespace launcher

// Passwords a release must not carry: a .cfg in a pk3 runs on every
// player's and every server's game, so a console or server password set
// there goes out to everyone who downloads the mod.
#pragma once

#include <string>
#include <vector>

#include "release/Zip.h"

struct ConfigSecret {
    int line;             // 1 for the first line of the file
    std::string setting;  // as the file spells it
};

// The commands of the configuration `text` that set rconPassword,
// rconPassword2, g_password or sv_privatePassword to a value that is not
// empty (by set, seta, sets, setu or the bare name), read as the game
// reads a configuration: commands end at a line end or at a ";" outside
// quotes, comments ("//" to the line's end, "/* */") say nothing, an
// argument is quoted or runs to a blank.
std::vector<ConfigSecret> ConfigSecrets(const std::string& text);

// The message for the .cfg entries of a release that set such a password,
// one line per finding with the file, its line and the setting; "" when
// none does. A file that cannot be read is reported elsewhere.
std::string ReleaseSecretsProblem(const std::vector<ZipSource>& entries);

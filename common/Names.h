// The rules on names that Tarnwick, which writes the launcher and the build
// files, and qvmbuild, which builds into the mod's folder and talks to its
// game, both apply: one home each, so the two programs never disagree.
#pragma once

#include <string>

namespace names {

// The characters that cmd acts on inside a batch line: a command joined or
// piped, a redirection, its escape and a variable; and the quote, which
// turns that reading on and off.
extern const char kBatchOperators[];          // & | < > ^ %
extern const char kBatchSpecialCharacters[];  // the operators and the quote

// A map name the game's console takes as one word and that no one could
// make into more: letters, digits, "_", "-" and ".", as long as the game's
// names may be (MAX_QPATH less its end).
bool IsMapName(const std::string& name);

// The last part of a path ("\" or "/" separated).
std::string LastPart(const std::string& path);

// The mod whose module folder `moduleFolder` is (<game>\<mod>\vm, any
// letter case, without a trailing separator): "<mod>" as spelled there;
// "" for a folder of another form.
std::string ModOfModuleFolder(const std::string& moduleFolder);

}  // namespace names

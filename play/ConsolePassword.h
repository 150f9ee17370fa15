// The console password of a mod: what lets a build of the mod ask the game
// that runs it, over the loopback network, to load its map again. One per
// mod, made from the system's strong random source, kept for the person
// alone (protected with the user's own key) in a file under the local
// application data folder, named after the mod's module folder
// (<game>\<mod>\vm), so that Tarnwick, which starts the game, and qvmbuild,
// which builds the modules into that folder, find the same one. It never
// goes into the launcher, a project file or the registry.
//
// Plain Win32, no dialog layer: qvmbuild compiles this file too.
#pragma once

#include <string>

namespace play {

// True for exactly 32 hexadecimal digits, the only form of the password
// that the launcher passes on.
bool IsConsolePassword(const std::string& text);

// The file that keeps the password of the mod whose modules go to
// `moduleFolder`; empty when the local application data folder is unknown.
std::string ConsolePasswordFile(const std::string& moduleFolder);

// Reads the password kept for `moduleFolder`. False when there is none or
// it cannot be read (another user's file, a damaged one).
bool ReadConsolePassword(const std::string& moduleFolder, std::string& password);

// The password kept for `moduleFolder`, made and kept first when there is
// none yet. False, with the reason in `error`, when none can be had.
bool ObtainConsolePassword(const std::string& moduleFolder, std::string& password, std::string& error);

}  // namespace play

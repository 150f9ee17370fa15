// A build reaches the game that runs the mod: a game started with a console
// password takes console commands from this machine over the loopback
// network (the remote console protocol of the game's engines), and a map
// loaded again loads the server module again from disk, and in every client
// the client and menu modules.
#pragma once

#include <string>
#include <vector>

namespace qvmbuild {

// The ports a game takes on this machine: the first, else the next free
// one of the following nine.
const int kFirstGamePort = 27960;
const int kGamePorts = 10;

// After a build that succeeded and linked a module into each of
// `moduleFolders` (<game>\<mod>\vm): looks at the game ports of 127.0.0.1,
// asks only those that a program holds which game runs there, and tells
// every game of that mod, once, to load its map again, with the console
// password kept for the mod. Prints each such game's answer as it comes,
// "no answer" for a held port that stays silent, and one line when no
// password is kept for the mod (then it sends nothing). Prints nothing and
// costs next to nothing when no program holds a game port. Nothing is sent
// anywhere but 127.0.0.1.
void ReloadRunningGames(const std::vector<std::string>& moduleFolders);

// The game ports of 127.0.0.1 that a program holds, in order.
std::vector<int> HeldGamePorts();

}  // namespace qvmbuild

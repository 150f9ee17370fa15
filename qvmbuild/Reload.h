// A build reaches the game that runs the mod: a game started with a console
// password takes console commands from this machine over the loopback
// network (the remote console protocol of the game's engines), and a map
// loaded again loads the server module again from disk, and in every client
// the client and menu modules.
#pragma once

#include <string>
#include <vector>

namespace qvmbuild {

// After a build that succeeded and linked a module into each of
// `moduleFolders` (<game>\<mod>\vm): looks at the game ports of 127.0.0.1,
// asks only those that a program holds which game runs there, and tells the
// game of the mod that the last Play Mod or Debug Mod started (its console
// record), once, to load its map again, with the password of that start: on
// the port that game's process holds, or, where the system names no
// program for it, on the recorded port. Prints that game's answer as it
// comes, "no answer" when its port stays silent, one line naming the other
// games of the mod it leaves alone, and one line when no record is kept for
// the mod (then it sends nothing). Prints nothing and costs next to nothing
// when no program holds a game port. Nothing is sent anywhere but
// 127.0.0.1.
void ReloadRunningGames(const std::vector<std::string>& moduleFolders);

}  // namespace qvmbuild

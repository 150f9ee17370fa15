// The real ioquake3 game client (Debian's ioquake3) on the free base game of
// openarena-data, started from a Windows test as the launcher starts the
// game: a game folder whose ioquake3.x86_64.exe is a shell script that runs
// the Linux client there, with Mesa's software renderer on the test's
// screen (Xvfb), no sound, a 640 by 480 window. Its console reads a FIFO
// that a second script writes; its process id and output go into files of
// the game folder, as the server's do (RealServer.h).
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/RealServer.h"

namespace tarnwick_test {

// False, with the reason, when the client or the free base game is not
// installed here.
bool RealClientInstalled(std::string& why);

// Makes `gameFolder` (which must exist) a game folder of the real client:
// <gameFolder>\baseoa with the free base game's menus, maps, textures and
// bot files (linked, else copied) and a default.cfg, and the script
// ioquake3.x86_64.exe, which starts the client with fs_basepath and
// fs_homepath the game folder, com_basegame baseoa, a log file, and the
// arguments it was given; its process id into client.pid, its output
// appended to client.log.
bool MakeRealClientFolder(const std::string& gameFolder, std::string& why);

// A picture the game wrote (an uncompressed TGA): its size and colours.
struct Picture {
    int width = 0, height = 0;
    size_t colours = 0;            // distinct colours
    double commonest = 0;          // the share of the pixels that the commonest colour has
    std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row from the top

    // How many pixels of rows [top, bottom) have `colour`.
    size_t Count(uint32_t colour, int top, int bottom) const;
};
bool ReadPicture(const std::string& path, Picture& picture, std::string& why);

// The client that the script of a game folder started (by the test or by a
// launcher); ended when this goes.
class RealClient : public RealServer {
public:
    explicit RealClient(const std::string& gameFolder) : RealServer(gameFolder, "client") {}

    // Types `command` into its console.
    bool Console(const std::string& command, std::string& why);
    // Has it write a screenshot named `name` (screenshots\<name>.tga of
    // `gameDirectory`, the mod's folder or the base game's) and waits for
    // it; its path.
    bool Screenshot(const std::string& gameDirectory, const std::string& name, std::string& path,
                    std::string& why);
    // Its resident memory in KB (0 when it is not running).
    size_t MemoryKb() const;
};

}  // namespace tarnwick_test

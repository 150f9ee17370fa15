// What a game says when it loads a module, read back so that a build can
// tell which file each module of the mod came from once the game loaded
// its map again. The server module loads while the game answers the
// remote console, so its lines come in the answer; the client and menu
// modules load after it and print only to the player's console, which the
// game keeps in its log when started with logfile set.
#pragma once

#include <string>
#include <vector>

namespace qvmbuild {

struct ModuleLoad {
    std::string module;  // "qagame", "cgame", "ui"
    std::string from;    // the folder or pak the engine names; empty when it names none
    bool pak = false;    // `from` is a pak
};

// The bytecode modules that `text` shows loaded, in order ("Loading vm file
// vm/<module>.qvm", then ioquake3's "File ... found at/in ..." when it
// follows).
std::vector<ModuleLoad> ModulesLoaded(const std::string& text);

// The logs that a game of `mod` started from `gameFolder` writes its console
// into: its home folder's for ioquake3 (%APPDATA%\Quake3\<mod>), the game
// folder's for the others and for a game whose home is the game folder.
std::vector<std::string> GameLogsOf(const std::string& gameFolder, const std::string& mod);

// What was added to the files since this was made (a file that shrank is
// read from its start: the game began a new log).
class LogTail {
public:
    explicit LogTail(const std::vector<std::string>& files);
    std::string Added();
    // Whether any of the files exists.
    bool Kept() const;

private:
    struct Tail {
        std::string path;
        unsigned long long read = 0;
    };
    std::vector<Tail> m_tails;
};

// One line per module for the build's console: where the game loaded it
// from, and, when that is not the module just built into `moduleFolder`
// (<game>\<mod>\vm), which file won over it.
std::string DescribeLoads(const std::vector<ModuleLoad>& loads, const std::string& moduleFolder);

}  // namespace qvmbuild

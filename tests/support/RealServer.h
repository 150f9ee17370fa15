// The real ioquake3 dedicated server (Debian's ioquake3-server) on the free
// maps of openarena-081-maps and openarena-081-misc, started from a Windows
// test as the launcher starts the game: a game folder whose
// ioquake3.x86_64.exe is a two-line shell script that runs the Linux server
// there (Wine starts such a file like a Windows program, with the game
// folder as its working directory). Wine gives the test no handle to a
// Linux process: the script writes the server's process id and output into
// the game folder, and the test ends the server through a second script.
#pragma once

#include <windows.h>

#include <string>

namespace tarnwick_test {

// The base game's folder name: the free maps' pk3s and a default.cfg.
extern const char kFreeBaseGame[];
// A map of pak1-maps.pk3.
extern const char kFreeMap[];

// False, with the reason, when the server or the free maps are not
// installed here.
bool RealServerInstalled(std::string& why);

// Makes `gameFolder` (which must exist) a game folder of the real server:
// <gameFolder>\baseoa with pak1-maps.pk3 and pak6-misc.pk3 (linked, else
// copied) and a default.cfg, and the script ioquake3.x86_64.exe, which
// starts the server with +set dedicated 1, fs_basepath and fs_homepath the
// game folder, com_basegame baseoa and the arguments it was given, its
// process id into server.pid and its output appended to server.log.
bool MakeRealGameFolder(const std::string& gameFolder, std::string& why);

// The script's text.
std::string RealServerScript();

// A file that a Linux process keeps writing, or one of /proc, read to its
// end.
std::string ReadShared(const std::string& path);
// Starts a Linux script (or any program) as Wine starts a program, in
// `directory`; nothing to wait on.
bool StartScript(const std::string& script, const std::string& arguments, const std::string& directory,
                 std::string& why);

// The server that the script of a game folder started, however it was
// started (by the test, or by a launcher); ended when this goes.
class RealServer {
public:
    explicit RealServer(const std::string& gameFolder) : RealServer(gameFolder, "server") {}
    ~RealServer() { Stop(); }
    RealServer(const RealServer&) = delete;
    RealServer& operator=(const RealServer&) = delete;

    // Starts the game folder's script with `arguments` and waits until the
    // server's output of this start holds `ready` (or it ended, or
    // `limitMs` passed).
    bool Start(const std::string& arguments, const std::string& ready, DWORD limitMs, std::string& why);
    // Waits for a server that another program started: until its output
    // holds `ready`.
    bool WaitFor(const std::string& ready, DWORD limitMs, std::string& why);

    // What the server printed so far.
    std::string Output() const;
    // The UDP port it took at its last start ("Opening IP socket:
    // 0.0.0.0:<port>"); 0 when none yet.
    int Port() const;
    // Its process id (the script's, which it replaced); 0 when unknown.
    DWORD ProcessId() const;
    bool Running() const;
    // Ends it and waits until it is gone.
    void Stop();

protected:
    // The game program of the script <name>: its process id in <name>.pid,
    // its output in <name>.log.
    RealServer(const std::string& gameFolder, const std::string& name) : m_folder(gameFolder), m_name(name) {}
    std::string m_folder;
    std::string m_name;
    DWORD m_pid = 0;
    size_t m_from = 0;  // where the output of the last start begins
};

}  // namespace tarnwick_test

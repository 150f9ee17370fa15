// The console record of one start of a game: what lets a build of the mod
// ask the game that Play Mod (or Debug Mod) started, over the loopback
// network, to load its map again, and no other game. Each start gets a new
// password from the system's strong random source and the first game port
// that no program holds; the record keeps both with the process that was
// started (the launcher, or the debugger or game), for the person alone
// (protected with the user's own key), in a file under the local
// application data folder named after the mod's module folder
// (<game>\<mod>\vm), so that Tarnwick, which starts the game, and qvmbuild,
// which builds the modules into that folder, find the same one. The
// password never goes into the launcher, a project file or the registry.
//
// Plain Win32, no dialog layer: qvmbuild compiles this file too.
#pragma once

#include <string>
#include <vector>

namespace console {

// The ports a game takes on this machine: the one it is given, else the
// next free one of the following nine.
const int kFirstGamePort = 27960;
const int kGamePorts = 10;

bool IsGamePort(int port);

// True for exactly 32 hexadecimal digits, the only form of the password
// that the launcher passes on.
bool IsConsolePassword(const std::string& text);

// A process, told apart from a later one that got the same id by the time
// it was created (a file time; 0 when unknown).
struct Process {
    unsigned long id = 0;
    unsigned long long created = 0;
};

// The process `id` as it runs now; created 0 when it does not run or
// cannot be asked.
Process RunningProcess(unsigned long id);

// The running processes that `started` started, and those that they
// started in turn, with `started` itself when it still runs. A process that
// `started` started lives on after it ends; one whose parent's id was given
// to a later process is told apart by the times they were created.
std::vector<unsigned long> StartedBy(const Process& started);

struct Record {
    std::string password;
    int port = 0;  // the port the game was given; 0 when none was free
    Process started;
};

// The file that keeps the record of the mod whose modules go to
// `moduleFolder`; empty when the local application data folder is unknown.
std::string RecordFile(const std::string& moduleFolder);

// Reads the record kept for `moduleFolder`. False when there is none or it
// cannot be read (another user's file, a damaged one, an older form).
bool ReadRecord(const std::string& moduleFolder, Record& record);

// A new password; false, with the reason in `error`, when none can be had.
bool NewPassword(std::string& password, std::string& error);

// Keeps `record` for `moduleFolder` in place of any before it. False, with
// the reason in `error`, when it cannot be kept; the record before it is
// then removed, as it no longer names the game that runs.
bool KeepRecord(const std::string& moduleFolder, const Record& record, std::string& error);

// Removes the record kept for `moduleFolder`: a start without a password
// leaves no record of an earlier one behind.
void ForgetRecord(const std::string& moduleFolder);

// A game port of 127.0.0.1 that a program holds, and which program when the
// system names one (0 when it names none: under Wine, a program that is not
// a Windows one).
struct PortHolder {
    int port = 0;
    unsigned long owner = 0;
};

// The game ports held, in order of port (one port may be held twice).
std::vector<PortHolder> HeldGamePorts();

// The first game port that no program holds; 0 when all are held.
int FreeGamePort();

}  // namespace console

// Programs that a test starts, owned by the test: each is started in a job
// of the test's own, so that everything it starts in turn (the command
// interpreter a batch runs in, the tools a build runs, the game a launcher
// starts) belongs to the same job. Before the test ends it waits for all of
// them, or ends them: nothing of one test is still running, holding a file
// or writing a log when the next begins. Processes are told apart by the
// job, never by name, since Wine gives a freed process id to the next one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tarnwick_test {

class ProcessGroup {
public:
    ProcessGroup();
    // Ends whatever of the group still runs, and waits for it to go.
    ~ProcessGroup();
    ProcessGroup(const ProcessGroup&) = delete;
    ProcessGroup& operator=(const ProcessGroup&) = delete;

    // CreateProcessA, with the new process in the group before it runs a
    // single instruction. False when Windows refuses the start; `why` then
    // names the program and the system's reason.
    bool Start(const std::string& program, std::string commandLine, const std::string& directory,
               STARTUPINFOA& startup, bool inheritHandles, DWORD flags, PROCESS_INFORMATION& process,
               std::string& why);

    // How many processes of the group run now.
    DWORD Running() const;
    // Waits until none runs; false when some still run after `timeoutMs`.
    bool WaitAll(DWORD timeoutMs);
    // Ends every process of the group and waits until they are gone.
    void EndAll();
    // Ends every process of the group but the one with id `keep`.
    void EndAllBut(DWORD keep);
    // The ids of the processes that run now.
    std::vector<DWORD> Ids() const;

private:
    HANDLE m_job;
};

// What RunCaptured saw of a program and all it started.
struct Captured {
    bool started = false;  // false: `why` says why
    bool ended = false;    // false: still running after the limit, and ended
    DWORD code = 0;        // the program's own exit code
    std::string output;    // standard output and error, as they came
    std::string why;
};

// Runs a command line in `directory` with no console input, as a log or CI
// would, its output and errors into one pipe; waits up to `limitMs` for it
// and everything it started, and ends what still runs then. With `endWhen`,
// it is all ended as soon as that file exists (a run cut short).
Captured RunCaptured(const std::string& program, const std::string& commandLine, const std::string& directory,
                     DWORD limitMs, const std::string& endWhen = std::string());

// Sets an environment variable (nullptr: removes it) for the process's own
// children, and puts the old value back when it goes.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ScopedEnvironment(const char* name, const std::string& value) : ScopedEnvironment(name, value.c_str()) {}
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

// The system's sentence for an error code, with the code.
std::string SystemReason(DWORD code);

// Puts the program `from` (one the build made) at `to`. A test never writes
// a program's file anew: the Wine server keeps what it learnt of an image
// file by the file's identity, so a program copied over one that an earlier
// process had run, or copied to where one was just removed, can be refused
// at its start (CreateProcess error 1359) or fail later. A hard link is the
// build's own file under another name, the same file every time; where the
// link cannot be made (another file system) the file is copied.
bool PlaceProgram(const std::string& from, const std::string& to, std::string& why);

// Puts the stand-in toolchain of the build into the folder `directory`
// (which must exist): lcc.exe (or, as some game code ships it, under
// `compiler`, q3lcc.exe) and q3asm.exe, and lcc's parts q3cpp.exe and
// q3rcc.exe beside them, where either build of lcc can find them.
bool PlaceToolchain(const std::string& directory, std::string& why, const std::string& compiler = "lcc.exe");

}  // namespace tarnwick_test

// Command lines run in cmd.exe, several at a time, each with its standard
// output and error going into a pipe of its own that a thread of its own
// reads, so that no job ever waits on a full pipe and each job's output
// can be printed whole when it ends.
#pragma once

#include <windows.h>

#include <deque>
#include <string>

namespace qvmbuild {

struct Run {
    // A program started by its path with `command` as its whole command
    // line; without one, what cmd runs: "cmd /d /c <command>".
    std::string program;
    std::string command;
    std::string directory;  // where it runs
    // Once it has ended:
    std::string output;
    DWORD exitCode = 0;

    HANDLE process = nullptr;
    HANDLE readEnd = nullptr;
    HANDLE thread = nullptr;
    class Runner* runner = nullptr;
};

class Runner {
public:
    Runner();
    ~Runner();
    Runner(const Runner&) = delete;
    Runner& operator=(const Runner&) = delete;

    // Starts `run`, which must stay where it is until WaitOne has returned
    // it. False with `why` (the command and the system's reason) when
    // Windows refuses.
    bool Start(Run& run, std::string& why);
    // Waits until one of the started runs has ended and its output has
    // been read whole; that run. Only when Running() > 0.
    Run* WaitOne();
    int Running() const { return m_running; }

private:
    static DWORD WINAPI ReadOutput(LPVOID parameter);
    void Ended(Run* run);

    std::string m_cmd;
    HANDLE m_input = INVALID_HANDLE_VALUE;
    CRITICAL_SECTION m_lock;
    HANDLE m_endedCount;
    std::deque<Run*> m_ended;
    int m_running = 0;
};

}  // namespace qvmbuild

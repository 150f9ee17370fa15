#include "qvmbuild/Runner.h"

#include <climits>

#include "qvmbuild/Paths.h"

namespace qvmbuild {

Runner::Runner() {
    // The system's own command interpreter, never one that happens to lie
    // in the working directory.
    char system[MAX_PATH] = {};
    const UINT n = GetSystemDirectoryA(system, MAX_PATH);
    m_cmd =
        (n > 0 && n < MAX_PATH ? std::string(system) : std::string("C:\\Windows\\System32")) + "\\cmd.exe";
    // The jobs read nothing: several at once cannot share the console's
    // input, and none of them must wait for a key.
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    m_input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    InitializeCriticalSection(&m_lock);
    m_endedCount = CreateSemaphoreA(nullptr, 0, LONG_MAX, nullptr);
}

Runner::~Runner() {
    while (m_running > 0) WaitOne();
    if (m_endedCount) CloseHandle(m_endedCount);
    DeleteCriticalSection(&m_lock);
    if (m_input != INVALID_HANDLE_VALUE) CloseHandle(m_input);
}

bool Runner::Start(Run& run, std::string& why) {
    std::string commandLine = run.program.empty() ? "cmd /d /c " + run.command : run.command;
    const std::string& program = run.program.empty() ? m_cmd : run.program;
    why.clear();
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!m_endedCount || !CreatePipe(&readEnd, &writeEnd, nullptr, 0)) {
        why = commandLine + " could not be started: " + SystemReason(GetLastError()) + ".";
        return false;
    }
    // Only this job's own end of its pipe is inheritable, and only while
    // it starts: jobs start one at a time, from this thread, so no other
    // job holds the pipe open after this one has ended.
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = m_input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessA(program.c_str(), &commandLine[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        run.directory.c_str(), &startup, &process);
    const DWORD error = GetLastError();
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        why = commandLine + " could not be started in " + run.directory + ": " + SystemReason(error) + ".";
        return false;
    }
    CloseHandle(process.hThread);
    run.process = process.hProcess;
    run.readEnd = readEnd;
    run.runner = this;
    run.output.clear();
    run.thread = CreateThread(nullptr, 0, ReadOutput, &run, 0, nullptr);
    if (!run.thread) {
        const DWORD threadError = GetLastError();
        // Without a reader the job could block on its output: it is ended.
        TerminateProcess(run.process, 1);
        WaitForSingleObject(run.process, INFINITE);
        CloseHandle(run.process);
        CloseHandle(run.readEnd);
        run.process = run.readEnd = nullptr;
        why = commandLine + " could not be watched: " + SystemReason(threadError) + ".";
        return false;
    }
    ++m_running;
    return true;
}

DWORD WINAPI Runner::ReadOutput(LPVOID parameter) {
    Run* run = static_cast<Run*>(parameter);
    char buffer[4096];
    DWORD n = 0;
    // The pipe ends when the job and everything it started have let go of
    // it.
    while (ReadFile(run->readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) run->output.append(buffer, n);
    WaitForSingleObject(run->process, INFINITE);
    if (!GetExitCodeProcess(run->process, &run->exitCode)) run->exitCode = 1;
    run->runner->Ended(run);
    return 0;
}

void Runner::Ended(Run* run) {
    EnterCriticalSection(&m_lock);
    m_ended.push_back(run);
    LeaveCriticalSection(&m_lock);
    ReleaseSemaphore(m_endedCount, 1, nullptr);
}

Run* Runner::WaitOne() {
    WaitForSingleObject(m_endedCount, INFINITE);
    EnterCriticalSection(&m_lock);
    Run* run = m_ended.front();
    m_ended.pop_front();
    LeaveCriticalSection(&m_lock);
    WaitForSingleObject(run->thread, INFINITE);
    CloseHandle(run->thread);
    CloseHandle(run->process);
    CloseHandle(run->readEnd);
    run->thread = run->process = run->readEnd = nullptr;
    --m_running;
    return run;
}

}  // namespace qvmbuild

/*
 * Starts programs for a test inside a Windows job object and keeps hold of them until they have
 * ended. The group's methods put their questions to the job and keep no list of handles, so
 * programs started by other programs are counted as well. RunCaptured sets up a group of its own
 * for one run, with a thread that drains the output pipe while the group is waited for. The
 * remaining helpers prepare such a run: they put programs on disk and change an environment
 * variable for a while.
 */
#include "support/Processes.h"

#include <thread>

#include "support/Templates.h"

namespace tarnwick_test {

// A job that could not be created is not reported here: m_job stays null, Start then refuses every
// program, and the other methods take the group as empty.
ProcessGroup::ProcessGroup() : m_job(CreateJobObjectA(nullptr, nullptr)) {
    // Should the test itself die, closing its last handle ends the group.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (m_job) SetInformationJobObject(m_job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
}

ProcessGroup::~ProcessGroup() {
    EndAll();
    if (m_job) CloseHandle(m_job);
}

// On success the caller owns the process and thread handles in `process` and must close them, as
// RunCaptured does; after a failure none is left open.
bool ProcessGroup::Start(const std::string& program, std::string commandLine, const std::string& directory,
                         STARTUPINFOA& startup, bool inheritHandles, DWORD flags,
                         PROCESS_INFORMATION& process, std::string& why) {
    if (!m_job) {
        why = "no job object for the test's processes: " + SystemReason(GetLastError());
        return false;
    }
    // With an empty program Windows takes the program from the start of the command line; with an
    // empty directory the process gets the test's own current directory.
    if (!CreateProcessA(program.empty() ? nullptr : program.c_str(), &commandLine[0], nullptr, nullptr,
                        inheritHandles ? TRUE : FALSE, flags | CREATE_SUSPENDED, nullptr,
                        directory.empty() ? nullptr : directory.c_str(), &startup, &process)) {
        why = (program.empty() ? commandLine : program) + " did not start: " + SystemReason(GetLastError());
        return false;
    }
    if (!AssignProcessToJobObject(m_job, process.hProcess)) {
        // The reason is put together before the clean-up, whose calls may set another error code.
        why = "the test could not take charge of " + commandLine + ": " + SystemReason(GetLastError());
        // The process is still suspended and has started nothing, so ending it alone is enough.
        // Clearing `process` afterwards keeps the caller from using closed handles.
        TerminateProcess(process.hProcess, 99);
        WaitForSingleObject(process.hProcess, 10000);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        process = PROCESS_INFORMATION{};
        return false;
    }
    // A caller that asked for CREATE_SUSPENDED itself gets the process still suspended and has to
    // resume it.
    if (!(flags & CREATE_SUSPENDED)) ResumeThread(process.hThread);
    return true;
}

DWORD ProcessGroup::Running() const {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting{};
    if (!m_job || !QueryInformationJobObject(m_job, JobObjectBasicAccountingInformation, &accounting,
                                             sizeof accounting, nullptr))
        return 0;
    return accounting.ActiveProcesses;
}

bool ProcessGroup::WaitAll(DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (Running() > 0) {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 32 ms.
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

void ProcessGroup::EndAll() {
    if (!m_job || Running() == 0) return;
    TerminateJobObject(m_job, 99);
    // TerminateJobObject does not wait for the processes to go, so this does, for 30 seconds at
    // most.
    WaitAll(30000);
}

void ProcessGroup::EndAllBut(DWORD keep) {
    for (DWORD id : Ids()) {
        if (id == keep) continue;
        HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
        if (!process) continue;  // it has ended meanwhile
        TerminateProcess(process, 99);
        WaitForSingleObject(process, 10000);
        CloseHandle(process);
    }
}

// The ids follow a fixed header in one structure, and ULONG_PTR elements give the buffer the
// alignment it needs. In a 64-bit build the structure takes 16 bytes with its first id, so the
// buffer has 2 + 256 elements. Without a job, or when the query fails, the list is empty.
std::vector<DWORD> ProcessGroup::Ids() const {
    // The list, then room for as many ids as a test could ever start.
    std::vector<ULONG_PTR> buffer(sizeof(JOBOBJECT_BASIC_PROCESS_ID_LIST) / sizeof(ULONG_PTR) + 256);
    auto* list = reinterpret_cast<JOBOBJECT_BASIC_PROCESS_ID_LIST*>(buffer.data());
    list->NumberOfAssignedProcesses = 256;
    std::vector<DWORD> ids;
    if (m_job && QueryInformationJobObject(m_job, JobObjectBasicProcessIdList, list,
                                           static_cast<DWORD>(buffer.size() * sizeof(ULONG_PTR)), nullptr)) {
        const ULONG_PTR* id = list->ProcessIdList;
        for (DWORD i = 0; i < list->NumberOfProcessIdsInList; ++i) ids.push_back(static_cast<DWORD>(id[i]));
    }
    return ids;
}

std::string SystemReason(DWORD code) {
    const std::string text = SystemText(code);
    return (text.empty() ? std::string("error") : text) + " (" + std::to_string(code) + ")";
}

bool PlaceProgram(const std::string& from, const std::string& to, std::string& why) {
    // CreateHardLinkA fails where the name is taken, so the old file goes first. A failure here is
    // not looked at, since there may be no old file.
    DeleteFileA(to.c_str());
    if (CreateHardLinkA(to.c_str(), from.c_str(), nullptr) || CopyFileA(from.c_str(), to.c_str(), FALSE))
        return true;
    why = "could not place " + from + " at " + to + ": " + SystemReason(GetLastError());
    return false;
}

Captured RunCaptured(const std::string& program, const std::string& commandLine, const std::string& directory,
                     DWORD limitMs, const std::string& endWhen) {
    Captured result;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        result.why = "no pipe for " + commandLine + ": " + SystemReason(GetLastError());
        return result;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    ProcessGroup group;
    PROCESS_INFORMATION process = {};
    result.started =
        group.Start(program, commandLine, directory, startup, true, CREATE_NO_WINDOW, process, result.why);
    CloseHandle(input);
    // The test's own copy of the write end must be closed before the join below, or ReadFile would
    // never see the end of the pipe. When Start failed, this is what ends the reader.
    CloseHandle(writeEnd);
    // The output ends when the program and every program it ran have let
    // go of the pipe.
    std::thread reader([&result, readEnd] {
        // Reading goes on beside the wait: a program that filled the pipe would otherwise block in
        // its write and never end.
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0)
            result.output.append(buffer, n);
    });
    if (result.started) {
        // Without `endWhen` a single wait covers the whole limit. With it the file is looked for
        // every 50 ms, so a limit of 1000 gives at most 20 looks.
        const DWORD slice = endWhen.empty() ? limitMs : 50;
        for (DWORD waited = 0; waited < limitMs && !result.ended; waited += slice) {
            if (!endWhen.empty() && GetFileAttributesA(endWhen.c_str()) != INVALID_FILE_ATTRIBUTES) break;
            result.ended = group.WaitAll(slice);
        }
        // Also reached when the file turned up, as `ended` is still false then. It has to come
        // before the join, since survivors hold the pipe open, and before the exit code is read.
        if (!result.ended) group.EndAll();
        GetExitCodeProcess(process.hProcess, &result.code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    reader.join();
    CloseHandle(readEnd);
    return result;
}

// Only the pointer to the name is kept, so the name must outlive the object, as a literal does.
ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : m_name(name) {
    std::string old(32767, '\0');
    const DWORD n = GetEnvironmentVariableA(name, &old[0], static_cast<DWORD>(old.size()));
    m_had = n > 0 && n < old.size();
    if (m_had) m_old = old.substr(0, n);
    SetEnvironmentVariableA(name, value);
}

ScopedEnvironment::~ScopedEnvironment() {
    SetEnvironmentVariableA(m_name, m_had ? m_old.c_str() : nullptr);
}

bool PlaceToolchain(const std::string& directory, std::string& why, const std::string& compiler) {
    const std::string standins = ProgramDirectory() + "\\standins\\";
    if (!PlaceProgram(standins + "lcc.exe", directory + "\\" + compiler, why)) return false;
    if (!PlaceProgram(standins + "q3asm.exe", directory + "\\q3asm.exe", why)) return false;
    // The stand-in lcc plays its parts too: it only looks for them where its
    // build would.
    for (const char* part : {"q3cpp.exe", "q3rcc.exe"})
        if (!PlaceProgram(standins + "lcc.exe", directory + "\\" + part, why)) return false;
    return true;
}

}  // namespace tarnwick_test

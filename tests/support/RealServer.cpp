/*
 * Runs the Linux server under Wine and follows it through files alone. MakeRealGameFolder lays out
 * the folder and its two scripts; Start and WaitFor then poll the log and process id that the
 * start script leaves there, and Stop signals the process through the other script. ReadShared
 * underlies the polling: a file that cannot be opened reads as empty, which the callers take as no
 * output, no process id or no process.
 */
#include "support/RealServer.h"

#include <cstdlib>
#include <string>

#include "support/Processes.h"
#include "support/TempDir.h"

namespace tarnwick_test {

const char kFreeBaseGame[] = "baseoa";
const char kFreeMap[] = "oa_dm1";

namespace {

const char kServer[] = "Z:\\usr\\lib\\ioquake3\\ioq3ded";
const char kFreeMaps[] = "Z:\\usr\\share\\games\\openarena\\baseoa\\";
const char* const kFreePaks[] = {"pak1-maps.pk3", "pak6-misc.pk3"};
const char kStopScript[] = "server-stop.exe";

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// The size Windows reports for a file of /proc is 0: read to the end.
std::string ReadShared(const std::string& path) {
    // All three share modes are given, because the open fails when it denies an access the writer
    // already holds.
    HANDLE file =
        CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::string();
    std::string bytes;
    char buffer[65536];
    DWORD n = 0;
    while (ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) bytes.append(buffer, n);
    CloseHandle(file);
    return bytes;
}

// Wine hands back no process for a Linux script: nothing to wait on or
// close.
bool StartScript(const std::string& script, const std::string& arguments, const std::string& directory,
                 std::string& why) {
    std::string commandLine = "\"" + script + "\" " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA(script.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        directory.c_str(), &startup, &process)) {
        why = script + " could not be started: " + SystemReason(GetLastError());
        return false;
    }
    // Where a process does come back, both of its handles are ours to close; the program runs on
    // without them.
    if (process.dwProcessId != 0) {
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    return true;
}

bool RealServerInstalled(std::string& why) {
    for (const std::string& path :
         {std::string(kServer), kFreeMaps + std::string(kFreePaks[0]), kFreeMaps + std::string(kFreePaks[1])})
        if (!Exists(path)) {
            why = path +
                  " is not here: the test command installs ioquake3-server, openarena-081-maps and "
                  "openarena-081-misc.";
            return false;
        }
    return true;
}

// exec keeps the shell's process id, so the id written first is the server's too. The file names
// and $PWD depend on the working directory, so the script must be started in the game folder.
std::string RealServerScript() {
    return std::string("#!/bin/sh\n") +
           "echo $$ >server.pid; exec /usr/lib/ioquake3/ioq3ded +set dedicated 1 +set fs_basepath \"$PWD\" "
           "+set fs_homepath \"$PWD\" +set com_basegame " +
           kFreeBaseGame + " \"$@\" </dev/null >>server.log 2>&1\n";
}

// Can be called again on the same folder: an existing base folder or pk3 is kept, while
// default.cfg and both scripts are written anew. A file that WriteBytes cannot open throws instead
// of returning false.
bool MakeRealGameFolder(const std::string& gameFolder, std::string& why) {
    if (!RealServerInstalled(why)) return false;
    const std::string base = gameFolder + "\\" + kFreeBaseGame;
    if (!CreateDirectoryA(base.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        why = base + " could not be made: " + SystemReason(GetLastError());
        return false;
    }
    for (const char* pak : kFreePaks) {
        const std::string from = kFreeMaps + std::string(pak), to = base + "\\" + pak;
        if (Exists(to)) continue;
        // A hard link needs both paths on one volume; the copy covers the other cases.
        if (!CreateHardLinkA(to.c_str(), from.c_str(), nullptr) &&
            !CopyFileA(from.c_str(), to.c_str(), TRUE)) {
            why = from + " could not be put into " + base + ": " + SystemReason(GetLastError());
            return false;
        }
    }
    // The engine stops without a default.cfg, and an empty one counts as
    // none.
    WriteBytes(base + "\\default.cfg", "// The free base game of the tests.\n");
    WriteBytes(gameFolder + "\\ioquake3.x86_64.exe", RealServerScript());
    WriteBytes(gameFolder + "\\" + kStopScript, "#!/bin/sh\nkill \"$@\" 2>/dev/null\n");
    return true;
}

bool RealServer::Start(const std::string& arguments, const std::string& ready, DWORD limitMs,
                       std::string& why) {
    // The old id has to go before the script runs, or WaitFor could take the last start's process
    // for this one.
    DeleteFileA((m_folder + "\\" + m_name + ".pid").c_str());
    m_pid = 0;
    // The script appends to the log: with 500 bytes already there, the search for `ready` begins
    // at offset 500.
    m_from = Output().size();
    if (!StartScript(m_folder + "\\ioquake3.x86_64.exe", arguments, m_folder, why)) return false;
    return WaitFor(ready, limitMs, why);
}

bool RealServer::WaitFor(const std::string& ready, DWORD limitMs, std::string& why) {
    const ULONGLONG until = GetTickCount64() + limitMs;
    for (;;) {
        if (m_pid == 0) m_pid = ProcessId();
        const std::string output = Output();
        // Looked for before the process is checked, so a server that printed it and then ended
        // still counts.
        if (output.find(ready, m_from) != std::string::npos) return true;
        // Running() is also false while the id is unknown, so it tells of an end only once there
        // is an id.
        if (m_pid != 0 && !Running()) {
            why = "the " + m_name + " (process " + std::to_string(m_pid) + ", \"" +
                  ReadShared("Z:\\proc\\" + std::to_string(m_pid) + "\\stat") +
                  "\") ended before it printed \"" + ready + "\":\n" + output;
            return false;
        }
        if (GetTickCount64() >= until) {
            why = "the " + m_name + " did not print \"" + ready + "\" within " +
                  std::to_string(limitMs / 1000) + " s:\n" + output;
            return false;
        }
        Sleep(2);
    }
}

std::string RealServer::Output() const {
    return ReadShared(m_folder + "\\" + m_name + ".log");
}

int RealServer::Port() const {
    const std::string output = Output(), key = "Opening IP socket: 0.0.0.0:";
    const size_t at = output.rfind(key);
    return at == std::string::npos ? 0 : std::atoi(output.c_str() + at + key.size());
}

DWORD RealServer::ProcessId() const {
    if (m_pid != 0) return m_pid;
    return static_cast<DWORD>(
        std::strtoul(ReadShared(m_folder + "\\" + m_name + ".pid").c_str(), nullptr, 10));
}

bool RealServer::Running() const {
    const DWORD pid = ProcessId();
    if (pid == 0) return false;
    // "<pid> (<name>) <state> ...": the script until it has replaced itself
    // with the server (its command line reads empty meanwhile), then the
    // server; gone, or a zombie, once it has ended.
    const std::string stat = ReadShared("Z:\\proc\\" + std::to_string(pid) + "\\stat");
    // The name may itself hold a ')', so the last one counts. In "1234 (sh) S 1" it is at 8 and
    // the state letter at 10.
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z' &&
           stat[close + 2] != 'X';
}

void RealServer::Stop() {
    if (!Running()) return;
    const std::string pid = std::to_string(ProcessId());
    std::string why;
    for (const char* signal : {"-TERM", "-KILL"}) {
        if (!StartScript(m_folder + "\\" + kStopScript, std::string(signal) + " " + pid, m_folder, why))
            return;
        // Each signal gets up to 250 waits of 20 ms, about 5 s, before the harder one or giving
        // up.
        for (int i = 0; i < 250 && Running(); ++i) Sleep(20);
        if (!Running()) return;
    }
}

}  // namespace tarnwick_test

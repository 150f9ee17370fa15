#include "qvmbuild/AsItStands.h"

#include "qvmbuild/Link.h"
#include "qvmbuild/Plan.h"
#include "qvmbuild/Report.h"

namespace qvmbuild {

namespace {

// Where compile.bat names the files that failed: a file of this build's
// own in the temporary folder.
std::string MarkerPath(const std::string& sub) {
    char temp[MAX_PATH + 1] = {};
    const DWORD n = GetTempPathA(sizeof temp, temp);
    const std::string dir = n > 0 && n < sizeof temp ? std::string(temp, n) : std::string(".\\");
    return FullPath(dir, "qvmbuild-" + std::to_string(GetCurrentProcessId()) + "-" + sub + ".failed");
}

// The first file the marker names.
std::string FirstFailed(const std::string& marker) {
    std::string text;
    DWORD error = 0;
    if (!ReadWhole(marker, text, error)) return std::string();
    const size_t end = text.find_first_of("\r\n");
    return Trim(text.substr(0, end));
}

}  // namespace

void RunAsItStands(Module& module, Report& report) {
    const std::string& sub = module.given.sub;
    if (module.ownLine > 0)
        Print(module.batchName + " has lines of its own (line " + std::to_string(module.ownLine) +
              "): it is run as it stands.\r\n");
    else
        Print(module.batchName + " has no line \"q3asm -f ../" + sub + "\": it is run as it stands.\r\n");
    // What it makes is not known to the record.
    module.record.Load(module.vmDir);
    module.record.objects.clear();
    module.record.hasModule = false;
    std::string why;
    if (StateOf(module.record.path).exists && !module.record.Save(why)) Print(why + "\r\n");
    Remove(module.path);
    if (!module.copy.empty()) Remove(module.copy);
    // Its own lines may compile in any form: a C file a line names counts
    // as made. An object of the list that none makes would be linked from
    // what an earlier build left.
    if (!ListMadeByLines(module, MadeObjects(module), report)) return;
    // Its "call ..\compile" lines run from <sub>\vm and reach the project's
    // compile.bat through the forwarder beside the batch.
    const std::string forwarder = FullPath(module.subDir, "compile.bat");
    if (!StateOf(forwarder).exists) {
        report.Failed(sub, forwarder + ", which its batch calls, is missing: Add Mod writes it anew.");
        return;
    }

    const std::string marker = MarkerPath(sub);
    DeleteFileA(marker.c_str());
    SetEnvironmentVariableA("Q3BUILD_MARK", marker.c_str());
    std::string command = "cmd /d /c call " + sub + ".bat";
    char system[MAX_PATH] = {};
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string cmd = std::string(system) + "\\cmd.exe";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    // With a log, what the batch prints comes through a pipe and is printed
    // and logged as it comes.
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    if (LogKept() && CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writeEnd;
        startup.hStdError = writeEnd;
    }
    PROCESS_INFORMATION process = {};
    const bool started = CreateProcessA(cmd.c_str(), &command[0], nullptr, nullptr, TRUE, 0, nullptr,
                                        module.subDir.c_str(), &startup, &process);
    const DWORD startError = GetLastError();
    SetEnvironmentVariableA("Q3BUILD_MARK", nullptr);
    if (writeEnd) CloseHandle(writeEnd);
    if (!started) {
        if (readEnd) CloseHandle(readEnd);
        report.Failed(sub, module.batchName + " could not be started: " + SystemReason(startError) + ".");
        return;
    }
    CloseHandle(process.hThread);
    if (readEnd) {
        // Ends when the batch and every program it started let go of it.
        char buffer[4096];
        DWORD n = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) Print(std::string(buffer, n));
        CloseHandle(readEnd);
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    const bool failed = StateOf(marker).exists;
    const std::string file = failed ? FirstFailed(marker) : std::string();
    DeleteFileA(marker.c_str());
    if (failed) {
        report.Failed(
            sub,
            module.batchName + ": " + (file.empty() ? std::string("a file") : file) + " did not compile.",
            file);
        return;
    }
    if (!StateOf(module.path).exists) {
        report.Failed(sub, code != 0 ? module.batchName + " stopped at a file that did not compile."
                                     : "q3asm did not write " + module.path + ".");
        return;
    }
    if (!module.copy.empty()) {
        // Written whole: copied beside it, then moved into place.
        const std::string part = PartOf(module.copy);
        DWORD error = 0;
        if (!CopyFileA(module.path.c_str(), part.c_str(), FALSE) ||
            !MoveIntoPlace(part, module.copy, error)) {
            if (error == 0) error = GetLastError();
            Remove(part);
            report.Failed(sub, module.path + " could not be copied to " + module.copy + ": " +
                                   SystemReason(error) + ".");
            return;
        }
    }
    module.linked = true;
    module.built = true;
}

}  // namespace qvmbuild

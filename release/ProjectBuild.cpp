#include "release/ProjectBuild.h"

#include "framework/App.h"
#include "framework/Strings.h"
#include "res/resource.h"

#include <vector>

namespace {

// How much of the build's end a failure can show.
const LONGLONG kKeptOutput = 8192;
// How many of the build's last lines a failure shows.
const size_t kShownLines = 12;
// How often the window shows the build's newest line.
const DWORD kRefreshMs = 250;
// How long a cancelled build's processes get to go.
const DWORD kEndLimitMs = 10000;

std::string LastLine(const std::string& text) {
    const std::string trimmed = fw::TrimRight(text);
    const size_t end = trimmed.find_last_of("\r\n");
    return end == std::string::npos ? trimmed : trimmed.substr(end + 1);
}

// The last `limit` bytes of the file `h`, read at its own offset: the
// build's processes share the position of the handle they inherited.
std::string Tail(HANDLE h, LONGLONG limit) {
    LARGE_INTEGER size = {};
    if (h == INVALID_HANDLE_VALUE || !GetFileSizeEx(h, &size)) return std::string();
    const LONGLONG from = size.QuadPart > limit ? size.QuadPart - limit : 0;
    std::string bytes(static_cast<size_t>(size.QuadPart - from), '\0');
    OVERLAPPED at = {};
    at.Offset = static_cast<DWORD>(from);
    at.OffsetHigh = static_cast<DWORD>(from >> 32);
    DWORD read = 0;
    if (bytes.empty() || !ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &read, &at))
        return std::string();
    bytes.resize(read);
    return bytes;
}

bool JobEmpty(HANDLE job) {
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION info = {};
    return QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &info, sizeof info, nullptr) &&
           info.ActiveProcesses == 0;
}

INT_PTR CALLBACK BuildWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) return TRUE;
    if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) ||
        (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)) {
        // Asked once; the wait ends on the next turn of its loop.
        SetWindowLongPtrA(hwnd, DWLP_USER, 1);
        EnableWindow(GetDlgItem(hwnd, IDCANCEL), FALSE);
        SetDlgItemTextA(hwnd, IDC_BUILD_DOING, "Ending the build...");
        return TRUE;
    }
    return FALSE;
}

}  // namespace

std::string BuildLastLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < output.size()) {
        size_t end = output.find('\n', start);
        if (end == std::string::npos) end = output.size();
        const std::string line = fw::TrimRight(output.substr(start, end - start));
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    std::string text;
    for (size_t i = lines.size() > kShownLines ? lines.size() - kShownLines : 0; i < lines.size(); ++i)
        text += lines[i] + "\r\n";
    return text;
}

ProjectBuildResult RunProjectBuild(HWND owner, const std::string& directory, const std::string& mod,
                                   const std::string& arguments, const std::string& windowCaption,
                                   const std::string& doing) {
    ProjectBuildResult result;
    // Output goes to a file of its own that goes when closed.
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    char temp[MAX_PATH] = "", logName[MAX_PATH] = "";
    if (!GetTempPathA(MAX_PATH, temp) || !GetTempFileNameA(temp, "twb", 0, logName)) {
        result.output = fw::CouldNot("make a file for the build's output in", temp, GetLastError());
        return result;
    }
    HANDLE log = CreateFileA(logName, GENERIC_READ | GENERIC_WRITE,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherited,
                             CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (log == INVALID_HANDLE_VALUE) {
        result.output = fw::CouldNot("write", logName, GetLastError());
        DeleteFileA(logName);
        return result;
    }
    HANDLE none = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                              OPEN_EXISTING, 0, nullptr);
    // Every process of the build, however deep, is in this job, and goes
    // with it: a build never outlives the command that started it.
    HANDLE job = CreateJobObjectA(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job || !SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        result.output = fw::CouldNot("set up the build's processes for", directory, GetLastError());
        if (job) CloseHandle(job);
        if (none != INVALID_HANDLE_VALUE) CloseHandle(none);
        CloseHandle(log);
        return result;
    }
    // The system's own command interpreter, by its whole path: never a
    // cmd.exe that happens to lie beside the program or in the project.
    char system[MAX_PATH];
    const UINT length = GetSystemDirectoryA(system, MAX_PATH);
    const std::string interpreter = std::string(system, length < MAX_PATH ? length : 0) + "\\cmd.exe";
    std::string command = "cmd /d /c compile.bat";
    if (!arguments.empty()) command += " " + arguments;
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = none;
    startup.hStdOutput = log;
    startup.hStdError = log;
    PROCESS_INFORMATION process = {};
    // Suspended until it is in the job, so that nothing it starts escapes.
    BOOL started =
        CreateProcessA(interpreter.c_str(), &command[0], nullptr, nullptr, TRUE,
                       CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, directory.c_str(), &startup, &process);
    DWORD startError = GetLastError();
    if (started && !AssignProcessToJobObject(job, process.hProcess)) {
        startError = GetLastError();
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, kEndLimitMs);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        started = FALSE;
    }
    if (none != INVALID_HANDLE_VALUE) CloseHandle(none);
    if (!started) {
        CloseHandle(job);
        CloseHandle(log);
        result.output = fw::CouldNot("start", interpreter, startError);
        return result;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    // The window says what the build does and offers the way out; the main
    // window stays alive, its commands wait until the build is over.
    char caption[256] = "";
    GetWindowTextA(owner, caption, sizeof caption);
    SetWindowTextA(owner, (std::string(caption) + " - building " + mod + "...").c_str());
    const BOOL wasDisabled = EnableWindow(owner, FALSE);
    HWND window = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_PACKAGE_BUILD), owner,
                                     BuildWindowProc, 0);
    if (window) {
        if (!windowCaption.empty()) SetWindowTextA(window, windowCaption.c_str());
        SetDlgItemTextA(window, IDC_BUILD_DOING,
                        (doing.empty() ? "Building " + mod + " before it is packaged..." : doing).c_str());
        ShowWindow(window, SW_SHOW);
    }
    // A reader of its own, so that the shared position of the build's
    // handle never moves under it.
    HANDLE reader = CreateFileA(logName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    std::string shown;
    bool quit = false, cancelled = false;
    WPARAM quitCode = 0;
    for (;;) {
        const DWORD woke = MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, kRefreshMs, QS_ALLINPUT);
        if (woke == WAIT_OBJECT_0) break;
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            if (window && IsDialogMessageA(window, &msg)) continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // The program is being closed: the build goes with it.
        if (quit || (window && GetWindowLongPtrA(window, DWLP_USER))) {
            cancelled = true;
            break;
        }
        if (window) {
            const std::string line = LastLine(Tail(reader, 512));
            if (line != shown) SetDlgItemTextA(window, IDC_BUILD_LAST, (shown = line).c_str());
        }
    }
    if (cancelled) {
        TerminateJobObject(job, 1);
        const DWORD until = GetTickCount() + kEndLimitMs;
        while (!JobEmpty(job) && static_cast<LONG>(until - GetTickCount()) > 0) Sleep(20);
        WaitForSingleObject(process.hProcess, kEndLimitMs);
    }
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
    if (window) DestroyWindow(window);
    if (!wasDisabled) EnableWindow(owner, TRUE);
    SetWindowTextA(owner, caption);
    if (quit) PostQuitMessage(static_cast<int>(quitCode));
    if (owner) SetForegroundWindow(owner);

    GetExitCodeProcess(process.hProcess, &result.exitCode);
    CloseHandle(process.hProcess);
    // Whatever the batch left running goes now.
    CloseHandle(job);
    result.output = Tail(log, kKeptOutput);
    CloseHandle(log);
    result.outcome = cancelled ? ProjectBuildResult::cancelled : ProjectBuildResult::finished;
    return result;
}

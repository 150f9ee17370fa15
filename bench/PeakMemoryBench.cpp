// The peak working set of the real Tarnwick.exe during New Mod: the program
// is started on a registry that holds the game source as project 1, and New
// Mod of a tree shaped like the game source is driven through its window as
// a person would drive it. The peak is the system's high-water mark of the
// process, read after start-up and again after the command.
//
// Beside it, the same figure for a process of this bench that shows only the
// program's main dialog template and does nothing else: under Wine most of a
// working set is Wine's own, and the difference tells the program's share.
//
// The program keeps its state under its one root key, so the bench runs only
// where that key does not exist: in a throwaway prefix such as bench/run.sh
// makes.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/RegKey.h"
#include "bench/BenchSupport.h"
#include "driver/WindowDriver.h"
#include "res/resource.h"
#include "support/TempDir.h"

using bench::Median;

namespace {

const char kRoot[] = "Software\\Pellory";
const char kBareWindowSwitch[] = "--bare-window";

struct Memory {
    double workingSet = 0, peak = 0;  // MB
};

Memory Read(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    Memory m;
    if (GetProcessMemoryInfo(process, &counters, sizeof counters)) {
        m.workingSet = counters.WorkingSetSize / (1024.0 * 1024.0);
        m.peak = counters.PeakWorkingSetSize / (1024.0 * 1024.0);
    }
    return m;
}

INT_PTR CALLBACK BareProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        DestroyWindow(hwnd);
        PostQuitMessage(0);
        return TRUE;
    }
    return message == WM_INITDIALOG;
}

// The reference process: the main dialog template, shown, and a message
// loop until it is closed.
int ShowBareWindow() {
    HWND dialog = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDD_TARNWICK_DIALOG),
                                     nullptr, BareProc, 0);
    if (!dialog) return 1;
    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        if (!IsDialogMessageA(dialog, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    return 0;
}

struct Search {
    DWORD pid;
    HWND found;
};

BOOL CALLBACK FindVisible(HWND hwnd, LPARAM param) {
    Search& s = *reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != s.pid || !IsWindowVisible(hwnd)) return TRUE;
    s.found = hwnd;
    return FALSE;
}

// The peak of the reference process once its window is up and painted.
bool MeasureBareWindow(Memory& memory) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string commandLine = "\"" + std::string(self) + "\" " + kBareWindowSwitch;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(self, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return false;
    WaitForInputIdle(pi.hProcess, 10000);
    Search s{pi.dwProcessId, nullptr};
    for (int i = 0; i < 200 && !s.found; ++i) {
        EnumWindows(FindVisible, reinterpret_cast<LPARAM>(&s));
        if (!s.found) Sleep(50);
    }
    if (s.found) {
        driver::Sleep(500);  // let it paint and settle
        memory = Read(pi.hProcess);
        PostMessageA(s.found, WM_COMMAND, IDCANCEL, 0);
    }
    if (WaitForSingleObject(pi.hProcess, 10000) != WAIT_OBJECT_0) TerminateProcess(pi.hProcess, 1);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return s.found != nullptr;
}

struct Run {
    Memory started, after;
};

// One run of Tarnwick.exe: start, New Mod of project 1 into `mod`, end.
bool RunNewMod(const std::string& game, const std::string& source, const std::string& mod,
               size_t expectedFiles, Run& run, std::vector<std::string>& unexpected) {
    driver::SeedRegistry(game, source);
    driver::TarnwickProcess app;
    if (!app.Start()) {
        unexpected.push_back("Tarnwick.exe did not show its main window");
        return false;
    }
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, app.pid());
    if (!process) {
        unexpected.push_back("could not open Tarnwick.exe for its memory counters");
        return false;
    }
    run.started = Read(process);

    HWND list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
    bool done = driver::ListCount(list) == 1;
    if (!done) unexpected.push_back("the list does not hold project 1 alone");
    if (done) {
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        driver::Click(app.main(), IDC_NEW_MOD);
        HWND dialog = app.WaitForWindow("Create New Mod");
        done = dialog != nullptr;
        if (!done) unexpected.push_back("Create New Mod did not open");
        if (done) {
            SetWindowTextA(GetDlgItem(dialog, IDC_MOD_NAME), "Bench Mod");
            SetWindowTextA(GetDlgItem(dialog, IDC_MOD_DIRECTORY), mod.c_str());
            driver::Click(dialog, IDC_CREATE_OK);
            driver::WaitUntilGone(dialog);
            const driver::MessageBoxSeen question = app.WaitForMessageBox();
            done = question.hwnd && question.text == "Directory " + mod + " does not exist. Create?";
            if (!done) unexpected.push_back("asked instead: " + question.text);
            if (question.hwnd) {
                driver::Click(question.hwnd, done ? IDYES : IDNO);
                driver::WaitUntilGone(question.hwnd);
            }
        }
        // A message sent to the main window is handled only once the
        // command has returned.
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_NORMAL, 120000, &result))
            unexpected.push_back("New Mod did not end");
        const driver::MessageBoxSeen report = app.WaitForMessageBox(300);
        if (report.hwnd) {
            unexpected.push_back("New Mod reported: " + report.text);
            driver::Click(report.hwnd, IDOK);
        }
    }
    run.after = Read(process);

    if (done && bench::CountFiles(mod) != expectedFiles)
        unexpected.push_back(mod + " holds " + std::to_string(bench::CountFiles(mod)) + " files");
    PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
    if (!app.WaitForExit(20000)) unexpected.push_back("Tarnwick.exe did not end");
    CloseHandle(process);
    tarnwick_test::RemoveTree(mod);
    DeleteFileA((mod + ".bat").c_str());
    return done;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && strcmp(argv[1], kBareWindowSwitch) == 0) return ShowBareWindow();
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    fw::RegKey existing;
    if (existing.Open(HKEY_LOCAL_MACHINE, kRoot, KEY_READ | KEY_WOW64_32KEY) == ERROR_SUCCESS) {
        fprintf(stderr, "HKLM\\%s exists: run this bench in a throwaway prefix (bench/run.sh makes one)\n",
                kRoot);
        return 1;
    }

    const std::string base = bench::RunDirectory("tarnwick-peak-bench");
    const std::string game = base + "\\quake3", source = game + "\\source", mod = game + "\\mod";
    tarnwick_test::RemoveTree(base);
    bench::Tree tree;
    if (!CreateDirectoryA(base.c_str(), nullptr) || !CreateDirectoryA(game.c_str(), nullptr) ||
        !bench::MakeTree(source, tree)) {
        fprintf(stderr, "could not make the source tree in %s\n", source.c_str());
        return 1;
    }
    // The game folder as installed holds the game, which the launcher names.
    HANDLE program = CreateFileA((game + "\\quake3.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (program != INVALID_HANDLE_VALUE) CloseHandle(program);

    std::vector<std::string> unexpected;
    std::vector<double> peaks, startPeaks, bare;
    for (int r = 0; r < runs; ++r) {
        Memory reference;
        if (MeasureBareWindow(reference))
            bare.push_back(reference.peak);
        else
            unexpected.push_back("the bare window did not show");
        Run run;
        // The files copied, three q3asm files, three batches, the three
        // subprojects' compile.bat forwarders, two backups, the editor's
        // build task and the .gitignore.
        if (!RunNewMod(game, source, mod, tree.files.size() + 13, run, unexpected)) break;
        peaks.push_back(run.after.peak);
        startPeaks.push_back(run.started.peak);
    }
    driver::ForgetRegistry();
    tarnwick_test::RemoveTree(base);

    for (const std::string& u : unexpected) fprintf(stderr, "unexpected: %s\n", u.c_str());
    if (!unexpected.empty() || peaks.empty()) return 1;

    const double peak = Median(peaks), started = Median(startPeaks), reference = Median(bare);
    printf(
        "Tarnwick's own share of the peak working set during New Mod: %.1f MB, goal at most 1 MB (its peak "
        "%.1f MB over %.1f MB of a bare process showing the same dialog; %.1f MB after start-up, so New Mod "
        "added %.1f MB; %zu files, %.1f MB copied; median of %zu runs, peaks %.1f-%.1f MB)\n",
        peak - reference, peak, reference, started, peak - started, tree.files.size(), tree.bytes / 1e6,
        peaks.size(), *std::min_element(peaks.begin(), peaks.end()),
        *std::max_element(peaks.begin(), peaks.end()));
    return 0;
}

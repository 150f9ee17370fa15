// The start-up listing of 1,000 and of 10,000 projects, against the least
// any reading of the same records can cost: a bare loop that enumerates the
// root key's subkeys, opens each, reads its three values and closes it.
//
// The program side is the start-up handler itself, as the posted message
// runs it in a main dialog with its real, visible window: it opens the root
// key, reads the two directories and lists the projects; the paint of the
// filled list that follows is part of it. Both sides read the same keys in
// the same process, take turns, and a figure is a ratio of medians.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "framework/RegKey.h"
#include "app/TarnwickDlg.h"
#include "bench/BenchSupport.h"
#include "framework/App.h"
#include "res/resource.h"
#include "support/Registry.h"

using bench::Median;
using bench::Now;
using bench::Quartile;

namespace {

void SetText(HKEY key, const char* name, const std::string& text) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                   static_cast<DWORD>(text.size()));
}

// A root key as a later run finds it: the two directories and projects 1
// to `count`, each a mod of project 1 in a directory of its own.
bool MakeRoot(const std::string& path, int count) {
    tarnwick_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, path);
    fw::RegKey root;
    if (root.Create(HKEY_LOCAL_MACHINE, path, KEY_ALL_ACCESS | kRegistryView) != ERROR_SUCCESS) return false;
    SetText(root.Get(), "GameDir", "c:\\quake3");
    SetText(root.Get(), "SourceDir", "c:\\quake3\\source");
    bool made = true;
    for (int n = 1; n <= count && made; ++n) {
        fw::RegKey project;
        made = project.Create(root.Get(), "Project " + std::to_string(n), KEY_ALL_ACCESS) == ERROR_SUCCESS;
        if (!made) break;
        SetText(project.Get(), "SourceDir",
                n == 1 ? "c:\\quake3\\source" : "c:\\quake3\\mod" + std::to_string(n));
        SetText(project.Get(), "ParentProj", n == 1 ? "0" : "1");
        SetText(project.Get(), "ProjName",
                n == 1 ? "Quake III Original Source" : "Mod number " + std::to_string(n));
    }
    return made;
}

struct ProgramRound {
    double startup = 0;  // the start-up handler
    double paint = 0;    // the paint of the filled window that follows it
    int lines = 0;
    int counter = 0;
};

// A main dialog with its window up and painted, its posted start-up
// message taken away so that the round runs it under the clock.
bool OpenDialog(CTarnwickDlg& dlg, const std::string& path) {
    dlg.m_strRootKeyPath = path;
    if (!dlg.CreateModal(nullptr)) return false;
    MSG msg;
    while (PeekMessageA(&msg, dlg.GetSafeHwnd(), UM_STARTUP, UM_STARTUP, PM_REMOVE)) {
    }
    bench::PumpMessages();
    return true;
}

void CloseDialog(CTarnwickDlg& dlg) {
    dlg.CloseRootKey();
    dlg.DestroyWindow();
    bench::PumpMessages();
}

ProgramRound RunProgram(const std::string& path, bench::BenchPerson& person) {
    ProgramRound round;
    CTarnwickDlg dlg;
    if (!OpenDialog(dlg, path)) {
        person.unexpected.push_back("could not create the main dialog");
        return round;
    }
    const double start = Now();
    dlg.OnStartup(0, 0);
    const double handled = Now();
    UpdateWindow(dlg.GetSafeHwnd());
    const double painted = Now();
    round.startup = handled - start;
    round.paint = painted - handled;
    round.lines = dlg.m_ProjectList.GetCount();
    round.counter = dlg.m_nHighestProject;
    CloseDialog(dlg);
    return round;
}

// The list alone: the same lines added to the list of a fresh main dialog
// as the start-up adds them, drawing held back until all are in, and
// painted; no registry.
double FillListOnly(int count, bench::BenchPerson& person) {
    CTarnwickDlg dlg;
    if (!OpenDialog(dlg, std::string(bench::kBenchKey) + "\\unused")) {
        person.unexpected.push_back("could not create the main dialog");
        return 0;
    }
    HWND list = dlg.m_ProjectList.GetSafeHwnd();
    const double start = Now();
    SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (int n = 1; n <= count; ++n)
        dlg.AddListItem(n == 1 ? "Quake III Original Source" : "Mod number " + std::to_string(n), n);
    SendMessageA(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
    UpdateWindow(dlg.GetSafeHwnd());
    const double took = Now() - start;
    CloseDialog(dlg);
    return took;
}

// The baseline: open the root key, read the two directories, enumerate the
// subkeys, then open each, read its three values and close it.
double RunBare(const std::string& path, int& read) {
    const double start = Now();
    read = 0;
    fw::RegKey root;
    if (root.Open(HKEY_LOCAL_MACHINE, path, KEY_READ | kRegistryView) != ERROR_SUCCESS) return 0;
    char value[256];
    DWORD size, type;
    for (const char* name : {"GameDir", "SourceDir"}) {
        size = sizeof value;
        RegQueryValueExA(root.Get(), name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    }
    std::vector<std::string> names;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(root.Get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        names.emplace_back(name, length);
    }
    for (const std::string& n : names) {
        fw::RegKey project;
        if (project.Open(root.Get(), n, KEY_READ) != ERROR_SUCCESS) continue;
        bool all = true;
        for (const char* v : {"SourceDir", "ParentProj", "ProjName"}) {
            size = sizeof value;
            all = RegQueryValueExA(project.Get(), v, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) ==
                      ERROR_SUCCESS &&
                  all;
        }
        read += all;
    }
    return Now() - start;
}

struct Figures {
    std::vector<double> program, startup, paint, bare, ratios, list;
};

Figures Measure(const std::string& path, int count, int rounds, bench::BenchPerson& person) {
    Figures f;
    int read = 0;
    RunProgram(path, person);  // unmeasured: warm caches on both sides
    RunBare(path, read);
    FillListOnly(count, person);
    for (int r = 0; r < rounds; ++r) {
        double program = 0, bare = 0;
        // The order turns each round, so that neither always follows the other.
        for (int k = 0; k < 2; ++k) {
            if ((r + k) % 2 == 0) {
                const ProgramRound p = RunProgram(path, person);
                if (p.lines != count || p.counter != count)
                    person.unexpected.push_back("the list of " + std::to_string(count) + " has " +
                                                std::to_string(p.lines) + " lines, counter " +
                                                std::to_string(p.counter));
                program = p.startup + p.paint;
                f.startup.push_back(p.startup);
                f.paint.push_back(p.paint);
            } else {
                bare = RunBare(path, read);
                if (read != count)
                    person.unexpected.push_back("the bare loop read " + std::to_string(read) + " of " +
                                                std::to_string(count));
            }
        }
        f.program.push_back(program);
        f.bare.push_back(bare);
        f.ratios.push_back(program / bare);
        f.list.push_back(FillListOnly(count, person));
    }
    return f;
}

void PrintRatio(int count, const Figures& f) {
    printf(
        "listing %d projects vs bare registry reads: %.2f (program %.1f ms, bare %.1f ms, median of %zu; "
        "ratio within a round: median %.2f, quartiles %.2f-%.2f)\n",
        count, Median(f.program) / Median(f.bare), Median(f.program) * 1e3, Median(f.bare) * 1e3,
        f.program.size(), Median(f.ratios), Quartile(f.ratios, 1), Quartile(f.ratios, 3));
}

void PrintParts(int count, const Figures& f) {
    printf(
        "listing %d parts: start-up handler %.1f ms, its paint %.1f ms, list filling alone %.1f ms, "
        "bare reads %.1f ms (median of %zu)\n",
        count, Median(f.startup) * 1e3, Median(f.paint) * 1e3, Median(f.list) * 1e3, Median(f.bare) * 1e3,
        f.program.size());
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;
    const int small = 1000, large = 10000;
    const std::string own = std::string(bench::kBenchKey) + "\\" + std::to_string(GetCurrentProcessId());
    const std::string smallKey = own + "\\" + std::to_string(small),
                      largeKey = own + "\\" + std::to_string(large);

    bench::BenchPerson person;
    fw::SetInteraction(&person);
    if (!MakeRoot(smallKey, small) || !MakeRoot(largeKey, large)) {
        fprintf(stderr, "could not make the bench's registry keys\n");
        return 1;
    }

    // The two sizes take turns too, a few rounds at a time, so that a busy
    // spell of the machine falls on both. The small list, a tenth of the
    // time, gets three times the rounds.
    Figures smallFigures, largeFigures;
    const int step = 3;
    for (int done = 0; done < rounds; done += step) {
        const int now = std::min(step, rounds - done);
        const Figures s = Measure(smallKey, small, 3 * now, person),
                      l = Measure(largeKey, large, now, person);
        for (auto pair : {std::make_pair(&smallFigures, &s), std::make_pair(&largeFigures, &l)}) {
            Figures& into = *pair.first;
            const Figures& from = *pair.second;
            into.program.insert(into.program.end(), from.program.begin(), from.program.end());
            into.startup.insert(into.startup.end(), from.startup.begin(), from.startup.end());
            into.paint.insert(into.paint.end(), from.paint.begin(), from.paint.end());
            into.bare.insert(into.bare.end(), from.bare.begin(), from.bare.end());
            into.ratios.insert(into.ratios.end(), from.ratios.begin(), from.ratios.end());
            into.list.insert(into.list.end(), from.list.begin(), from.list.end());
        }
    }

    fw::SetInteraction(nullptr);
    tarnwick_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, own);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, bench::kBenchKey, kRegistryView,
                    0);  // only when no other run uses it

    for (const std::string& u : person.unexpected) fprintf(stderr, "unexpected: %s\n", u.c_str());
    if (!person.unexpected.empty()) return 1;

    PrintRatio(small, smallFigures);
    PrintRatio(large, largeFigures);
    printf("listing growth from %d to %d projects: program %.1f, bare reads %.1f (10 is linear)\n", small,
           large, Median(largeFigures.program) / Median(smallFigures.program),
           Median(largeFigures.bare) / Median(smallFigures.bare));
    PrintParts(small, smallFigures);
    PrintParts(large, largeFigures);
    return 0;
}

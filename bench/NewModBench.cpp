// New Mod of a tree shaped like the game source, against the least any copy
// of the same files can cost: a bare CreateDirectoryA + CopyFileA loop over a
// list made beforehand. All runs share the process and the warm files, take
// turns, and each goes into a fresh target; a figure is a ratio of medians.
//
// New Mod runs whole, as the button runs it: CTarnwickDlg::OnCreateMod with
// a person of the bench's own who fills Create New Mod (the real dialog,
// hidden) and answers Yes to the directory question. So it makes the
// directories, copies, writes the build files, records the project, writes
// the launcher and stamps the headers (the box comes ticked). Besides the
// whole command, the figures show it less the time its dialog was up, the
// source copy alone, and each step on its own, to tell where time goes.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/TarnwickDlg.h"
#include "bench/BenchSupport.h"
#include "framework/App.h"
#include "framework/Dialog.h"
#include "framework/Interaction.h"
#include "res/resource.h"
#include "support/Registry.h"
#include "support/TempDir.h"

using bench::BenchPerson;
using bench::CountFiles;
using bench::Median;
using bench::Now;
using bench::Tree;
using tarnwick_test::DeleteKeyTree;
using tarnwick_test::RemoveTree;

namespace {

// The baseline: the same directories and files, nothing else.
bool BareCopy(const std::string& from, const std::string& to, const Tree& tree) {
    for (const std::string& d : tree.directories)
        if (!CreateDirectoryA((to + (d.empty() ? "" : "\\" + d)).c_str(), nullptr)) return false;
    for (const std::string& f : tree.files)
        if (!CopyFileA((from + "\\" + f).c_str(), (to + "\\" + f).c_str(), TRUE)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    const std::string base = bench::RunDirectory("tarnwick-bench");
    const std::string game = base + "\\quake3";
    const std::string source = game + "\\source";
    RemoveTree(base);
    Tree tree;
    if (!CreateDirectoryA(base.c_str(), nullptr) || !CreateDirectoryA(game.c_str(), nullptr) ||
        !bench::MakeTree(source, tree)) {
        fprintf(stderr, "could not make the source tree in %s\n", source.c_str());
        return 1;
    }

    // The game folder as installed holds the game, which the launcher names.
    HANDLE program = CreateFileA((game + "\\quake3.exe").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (program != INVALID_HANDLE_VALUE) CloseHandle(program);

    // The main dialog, with a registry root key of the bench's own.
    CTarnwickDlg dlg;
    if (!bench::OpenBenchDialog(dlg)) return 1;
    dlg.m_strGameDir = game;
    dlg.m_strSourceDir = source;
    dlg.AddProject(source, "Quake III Original Source", 0);

    BenchPerson person;
    fw::SetInteraction(&person);

    int targets = 0;
    std::vector<double> dialogTimes;
    auto newMod = [&]() {
        person.directory = game + "\\mod" + std::to_string(++targets);
        dlg.m_ProjectList.SetCurSel(0);
        const double start = Now();
        dlg.OnCreateMod();
        const double took = Now() - start;
        dialogTimes.push_back(person.dialogSeconds);
        // The launcher lies beside the game directory's mods; both go, unmeasured.
        const std::string launcher = game + "\\mod" + std::to_string(targets) + ".bat";
        if (GetFileAttributesA(launcher.c_str()) == INVALID_FILE_ATTRIBUTES)
            person.unexpected.push_back("no launcher " + launcher);
        DeleteFileA(launcher.c_str());
        // Every file copied, plus three q3asm files, three batches, the
        // three subprojects' compile.bat forwarders, two backups, the
        // editor's build task and the .gitignore.
        const size_t made = CountFiles(person.directory);
        if (made != tree.files.size() + 13)
            person.unexpected.push_back(person.directory + " holds " + std::to_string(made) + " files");
        RemoveTree(person.directory);
        return took;
    };
    auto bare = [&]() {
        const std::string target = game + "\\copy" + std::to_string(++targets);
        const double start = Now();
        const bool copied = BareCopy(source, target, tree);
        const double took = Now() - start;
        if (!copied) person.unexpected.push_back("bare copy into " + target + " failed");
        RemoveTree(target);
        return took;
    };

    // The steps of New Mod one by one, as the command runs them, to tell
    // where its time goes.
    const char* const partNames[] = {"directories", "copy",     "q3asm files", "batches",
                                     "record",      "launcher", "stamp"};
    const size_t partCount = sizeof partNames / sizeof *partNames;
    std::vector<std::vector<double>> partTimes(partCount);
    auto parts = [&]() {
        const std::string target = game + "\\part" + std::to_string(++targets);
        const std::function<bool()> steps[] = {
            [&] {
                return dlg.EnsureDirectory(target, false) && dlg.EnsureDirectory(target + "\\game", false) &&
                       dlg.EnsureDirectory(target + "\\cgame", false) &&
                       dlg.EnsureDirectory(target + "\\ui", false);
            },
            [&] { return dlg.CopySourceTree(source, target); },
            [&] { return dlg.WriteAssemblerFiles(target); },
            [&] { return dlg.WriteSubprojectBatches(target); },
            [&] {
                dlg.AddProject(target, "Bench Part", 1);
                return true;
            },
            [&] {
                dlg.WriteLauncher(target);
                return true;
            },
            [&] {
                dlg.StampGameVersion(target);
                return true;
            },
        };
        std::vector<double> took;
        for (size_t i = 0; i < partCount; ++i) {
            const double start = Now();
            const bool done = steps[i]();
            took.push_back(Now() - start);
            if (!done) person.unexpected.push_back(std::string("step failed: ") + partNames[i]);
        }
        DeleteFileA((game + "\\part" + std::to_string(targets) + ".bat").c_str());
        RemoveTree(target);
        return took;
    };

    // A round of each, unmeasured, so that all start with a warm cache.
    newMod();
    bare();
    parts();
    dialogTimes.clear();
    std::vector<double> modTimes, bareTimes;
    for (int r = 0; r < rounds; ++r) {
        // The order turns each round, so that none always follows another.
        for (int k = 0; k < 3; ++k) {
            switch ((r + k) % 3) {
                case 0:
                    modTimes.push_back(newMod());
                    break;
                case 1:
                    bareTimes.push_back(bare());
                    break;
                default: {
                    const std::vector<double> took = parts();
                    for (size_t i = 0; i < partCount; ++i) partTimes[i].push_back(took[i]);
                }
            }
        }
    }

    fw::SetInteraction(nullptr);
    fw::SetMainWindow(nullptr);
    const int projects = dlg.m_ProjectList.GetCount();
    dlg.CloseRootKey();
    dlg.DestroyWindow();
    DeleteKeyTree(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, bench::kBenchKey, kRegistryView,
                    0);  // only when no other run uses it
    RemoveTree(base);

    if (projects != 2 * rounds + 3)
        person.unexpected.push_back("the list has " + std::to_string(projects) + " lines");
    for (const std::string& u : person.unexpected) fprintf(stderr, "unexpected: %s\n", u.c_str());
    if (!person.unexpected.empty()) return 1;

    const double mod = Median(modTimes), plain = Median(bareTimes), copy = Median(partTimes[1]);
    printf(
        "new-mod vs CopyFileA loop: %.2f (%zu files, %.1f MB; new mod %.1f ms, bare %.1f ms, median of %d)\n",
        mod / plain, tree.files.size(), tree.bytes / 1e6, mod * 1e3, plain * 1e3, rounds);
    // The command less the time of its dialog: the program's own work on
    // files and registry.
    std::vector<double> afterDialog;
    for (size_t i = 0; i < modTimes.size(); ++i) afterDialog.push_back(modTimes[i] - dialogTimes[i]);
    const double work = Median(afterDialog);
    printf("new-mod less its dialog vs CopyFileA loop: %.2f (new mod %.1f ms, bare %.1f ms, median of %d)\n",
           work / plain, work * 1e3, plain * 1e3, rounds);
    printf("source copy alone vs CopyFileA loop: %.2f (copy %.1f ms, bare %.1f ms, median of %d)\n",
           copy / plain, copy * 1e3, plain * 1e3, rounds);
    printf("new-mod parts: dialog %.1f ms,", Median(dialogTimes) * 1e3);
    for (size_t i = 0; i < partCount; ++i)
        printf("%s %s %.1f ms", i ? "," : "", partNames[i], Median(partTimes[i]) * 1e3);
    printf(" (median of %d)\n", rounds);
    return 0;
}

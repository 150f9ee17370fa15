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
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/Dialog.h"
#include "framework/Interaction.h"
#include "res/resource.h"
#include "support/Registry.h"
#include "support/TempDir.h"

using tarnwick_test::DeleteKeyTree;
using tarnwick_test::RemoveTree;

namespace {

const char kBenchKey[] = "Software\\PelloryBench";

double Now() {
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// The person at the screen for New Mod: fills the dialog with the next
// mod's directory and says Yes to creating it. Anything else it is shown is
// a fault of the run.
class BenchPerson : public fw::Interaction {
public:
    std::string directory;
    std::vector<std::string> unexpected;

    int ShowMessage(HWND, const std::string& text, const std::string&, UINT type) override {
        if ((type & MB_TYPEMASK) == MB_YESNO && text == "Directory " + directory + " does not exist. Create?")
            return IDYES;
        unexpected.push_back("message: " + text);
        return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
    }

    int RunModal(fw::Dialog& dialog, HWND owner) override {
        const double start = Now();
        const int result = Fill(dialog, owner);
        dialogSeconds = Now() - start;
        return result;
    }

    std::string BrowseForFolder(HWND, const std::string& title) override {
        unexpected.push_back("folder browser: " + title);
        return std::string();
    }
    int ChooseFile(const fw::OpenFileRequest&, std::string&) override {
        unexpected.push_back("open-file dialog");
        return IDCANCEL;
    }
    INT_PTR Launch(const fw::ShellRequest& request) override {
        unexpected.push_back("launch of " + request.file);
        return 2;
    }

    // How long the last Create New Mod took, from its creation to its end.
    double dialogSeconds = 0;

private:
    int Fill(fw::Dialog& dialog, HWND owner) {
        if (dialog.GetTemplateId() != IDD_CREATE_MOD || !dialog.CreateModal(owner)) {
            unexpected.push_back("dialog " + std::to_string(dialog.GetTemplateId()));
            return IDCANCEL;
        }
        HWND hwnd = dialog.GetSafeHwnd();
        SetWindowTextA(GetDlgItem(hwnd, IDC_MOD_NAME), "Bench Mod");
        SetWindowTextA(GetDlgItem(hwnd, IDC_MOD_DIRECTORY), directory.c_str());
        SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(IDC_CREATE_OK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(hwnd, IDC_CREATE_OK)));
        if (!dialog.IsModalEnded()) {
            unexpected.push_back("Create New Mod stayed open");
            dialog.EndDialog(IDCANCEL);
        }
        dialog.FinishModal(nullptr);
        return dialog.ModalResult();
    }
};

// Files in a directory and the directories below it.
size_t CountFiles(const std::string& path) {
    size_t count = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        count += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CountFiles(path + "\\" + name) : 1;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return count;
}

// Deterministic bytes that look like C source, so that nothing in the
// file system could make short work of them.
class Generator {
public:
    uint32_t Next() {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 8;
    }
    // A size between `low` and `high` bytes, most of them small, as in the
    // game source.
    size_t Size(size_t low, size_t high) {
        const double u = (Next() % 10000) / 10000.0;
        return static_cast<size_t>(low * std::pow(static_cast<double>(high) / low, u));
    }
    std::string Text(size_t size) {
        static const std::vector<std::string> words = Words(
            "int float vec3_t gentity_t *ent = if ( ) { } return client->ps.origin 0; VectorCopy trap_Trace "
            "&tr, MASK_SHOT qboolean // level.time");
        std::string text;
        text.reserve(size + 64);
        size_t column = 0;
        while (text.size() < size) {
            const std::string& w = words[Next() % words.size()];
            text += w;
            column += w.size() + 1;
            if (column > 70) {
                text += '\n';
                column = 0;
            } else {
                text += ' ';
            }
        }
        text.resize(size);
        return text;
    }

private:
    static std::vector<std::string> Words(const std::string& line) {
        std::vector<std::string> words;
        for (size_t at = 0, end; at < line.size(); at = end + 1) {
            end = std::min(line.find(' ', at), line.size());
            words.push_back(line.substr(at, end - at));
        }
        return words;
    }

    uint32_t m_state = 20050819u;
};

struct Tree {
    std::vector<std::string> directories;  // relative; "" is the top level
    std::vector<std::string> files;        // relative paths
    uint64_t bytes = 0;
};

// The source of a project: the templates and a few files at the top level,
// the two version headers, and many .c and .h files of 5 to 60 KB in game,
// cgame and ui.
bool MakeTree(const std::string& root, Tree& tree) {
    Generator gen;
    tree.directories = {"", "game", "cgame", "ui"};
    for (const std::string& d : tree.directories)
        if (!CreateDirectoryA((root + (d.empty() ? "" : "\\" + d)).c_str(), nullptr)) return false;
    auto add = [&](const std::string& relative, const std::string& bytes) {
        tree.files.push_back(relative);
        tree.bytes += bytes.size();
        tarnwick_test::WriteBytes(root + "\\" + relative, bytes);
        return true;
    };
    for (const char* sub : {"ui", "cgame", "game"}) {
        const std::string s = sub;
        if (!add(s + ".dat", "@md vm\r\n@cd vm\r\ncall ..\\compile ../" + s + "_main.c\r\n") ||
            !add("build" + s + ".dat", s + "_main\r\n..\\" + s + "_syscalls\r\nq_math\r\nq_shared\r\n"))
            return false;
    }
    if (!add("compile.bat", "@echo off\r\nlcc -DQ3_VM -S -Wf-target=bytecode -Wf-g %1\r\n")) return false;
    for (const char* name : {"readme.txt", "q3_ui.dsp", "code.dsw", "macosx.txt", "unix.mak"})
        if (!add(name, gen.Text(gen.Size(2000, 20000)))) return false;

    const std::string licence = gen.Text(1100) + "\n";
    if (!add("game\\g_local.h", licence + "#define\tGAMEVERSION\t\"baseq3\"\n" + gen.Text(40000)) ||
        !add("game\\bg_public.h", licence + "#define\tGAME_VERSION\t\t\"baseq3-1\"\n" + gen.Text(30000)))
        return false;
    const struct {
        const char* dir;
        const char* prefix;
        int count;
    } modules[] = {{"game", "g_", 150}, {"cgame", "cg_", 110}, {"ui", "ui_", 125}};
    for (const auto& m : modules) {
        for (int i = 0; i < m.count; ++i) {
            const std::string name = std::string(m.dir) + "\\" + m.prefix + "part" + std::to_string(i) +
                                     (i % 4 == 3 ? ".h" : ".c");
            if (!add(name, gen.Text(gen.Size(5 * 1024, 60 * 1024)))) return false;
        }
    }
    return true;
}

// The baseline: the same directories and files, nothing else.
bool BareCopy(const std::string& from, const std::string& to, const Tree& tree) {
    for (const std::string& d : tree.directories)
        if (!CreateDirectoryA((to + (d.empty() ? "" : "\\" + d)).c_str(), nullptr)) return false;
    for (const std::string& f : tree.files)
        if (!CopyFileA((from + "\\" + f).c_str(), (to + "\\" + f).c_str(), TRUE)) return false;
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    // Lower case: New Mod lower-cases the directory it is given.
    std::string base = std::string(temp) + "tarnwick-bench-" + std::to_string(GetCurrentProcessId());
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    const std::string game = base + "\\quake3";
    const std::string source = game + "\\source";
    RemoveTree(base);
    Tree tree;
    if (!CreateDirectoryA(base.c_str(), nullptr) || !CreateDirectoryA(game.c_str(), nullptr) ||
        !MakeTree(source, tree)) {
        fprintf(stderr, "could not make the source tree in %s\n", source.c_str());
        return 1;
    }

    // The main dialog, with a registry root key of the bench's own.
    CTarnwickDlg dlg;
    dlg.m_strRootKeyPath = std::string(kBenchKey) + "\\" + std::to_string(GetCurrentProcessId());
    DeleteKeyTree(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath);
    if (!dlg.CreateModal(nullptr)) {
        fprintf(stderr, "could not create the main dialog\n");
        return 1;
    }
    MSG msg;
    while (PeekMessageA(&msg, dlg.GetSafeHwnd(), UM_STARTUP, UM_STARTUP, PM_REMOVE)) {
    }
    fw::SetMainWindow(&dlg);
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath.c_str(), 0, nullptr, 0,
                        KEY_ALL_ACCESS | kRegistryView, nullptr, &g_hAppKey, nullptr) != ERROR_SUCCESS) {
        fprintf(stderr, "could not open the bench's registry key\n");
        return 1;
    }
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
        // Every file copied, plus three q3asm files, three batches and two backups.
        const size_t made = CountFiles(person.directory);
        if (made != tree.files.size() + 8)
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
    RegCloseKey(g_hAppKey);
    g_hAppKey = nullptr;
    dlg.DestroyWindow();
    DeleteKeyTree(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, kBenchKey, kRegistryView, 0);  // only when no other run uses it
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

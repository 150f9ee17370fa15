// Add File in a mod whose assembly lists hold 5,000 objects each, against
// the least the same result can cost: a bare loop of plain reads and writes
// of the same bytes.
//
// Add File runs whole, as the button runs it: CTarnwickDlg::OnAddFile with
// the bench's person filling Add File to Project (the real dialog, hidden)
// with a new file of the game subproject. It appends a compile block to
// game.dat and an object to buildgame.dat, then writes the q3asm file and
// the batch of the game subproject again from its list and body (each file
// whole under another name, moved into place).
//
// The bare side makes the same files byte for byte: it appends the same two
// lines, then reads game's list and batch body whole and writes each out
// whole behind the same first line and before the same last lines. Once without
// flushing and once flushing each written file as the program does, so that
// the cost of putting the bytes on disk shows apart from the rest. Every
// round starts from the same mod, both sides take turns, and a figure is a
// ratio of medians; the results of both sides are checked against each other.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/TarnwickDlg.h"
#include "bench/BenchSupport.h"
#include "framework/App.h"
#include "res/resource.h"
#include "support/Registry.h"
#include "support/TempDir.h"

using bench::Median;
using bench::Now;
using bench::Quartile;
using tarnwick_test::ReadBytes;
using tarnwick_test::WriteBytes;

namespace {

const int kObjects = 5000;
const char* const kSubprojects[] = {"ui", "cgame", "game"};

struct Files {
    std::vector<std::pair<std::string, std::string>> all;  // path, bytes

    void Put(const std::string& path, const std::string& bytes) { all.emplace_back(path, bytes); }
    void Write() const {
        for (const auto& f : all) WriteBytes(f.first, f.second);
    }
};

// The mod as New Mod would have left it, its lists grown to 5,000 objects:
// the three batch bodies and lists, and the q3asm files and batches made
// from them.
Files MakeMod(const std::string& mod, const std::string& gameDir, const std::string& added, Files& after) {
    Files before;
    const std::string modName = mod.substr(mod.find_last_of('\\') + 1);
    for (const char* sub : kSubprojects) {
        const std::string s = sub;
        std::string body = "@md vm\r\n@cd vm\r\n", list;
        for (int i = 0; i < kObjects; ++i) {
            const std::string object = s + "_part" + std::to_string(i);
            body += "call ..\\compile ../" + object + ".c\r\n@if errorlevel 1 goto quit\r\n";
            list += object + "\r\n";
        }
        for (Files* files : {&before, &after}) {
            if (files == &after && s == "game") {
                body += "call ..\\compile ../" + added + ".c\r\n@if errorlevel 1 goto quit\r\n";
                list += added + "\r\n";
            }
            files->Put(mod + "\\" + s + ".dat", body);
            files->Put(mod + "\\build" + s + ".dat", list);
            files->Put(mod + "\\" + s + "\\" + s + ".q3asm",
                       "-o \"" + gameDir + "\\" + modName + "\\vm\\" + s + ".qvm\"\r\n" + list);
            files->Put(mod + "\\" + s + "\\" + s + ".bat",
                       body + "\r\nq3asm -f ../" + s + "\r\n:quit\r\ncd ..");
        }
    }
    return before;
}

HANDLE OpenForWrite(const std::string& path, DWORD disposition) {
    return CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool WriteAll(HANDLE h, const std::string& bytes) {
    DWORD written = 0;
    return WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
           written == bytes.size();
}

bool ReadAll(const std::string& path, std::string& bytes) {
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    bytes.resize(GetFileSize(h, nullptr));
    DWORD read = 0;
    const bool ok =
        bytes.empty() ||
        (ReadFile(h, &bytes[0], static_cast<DWORD>(bytes.size()), &read, nullptr) && read == bytes.size());
    CloseHandle(h);
    return ok;
}

bool Finish(HANDLE h, bool flush) {
    const bool ok = !flush || FlushFileBuffers(h);
    return CloseHandle(h) && ok;
}

// The baseline: the same two appends, then game's q3asm file and batch
// written whole from its list or body read whole.
bool BareAddFile(const std::string& mod, const std::string& gameDir, const std::string& added, bool flush) {
    const std::string modName = mod.substr(mod.find_last_of('\\') + 1);
    const std::pair<std::string, std::string> appends[] = {
        {mod + "\\game.dat", "call ..\\compile ../" + added + ".c\r\n@if errorlevel 1 goto quit\r\n"},
        {mod + "\\buildgame.dat", added + "\r\n"}};
    for (const auto& a : appends) {
        HANDLE h = OpenForWrite(a.first, OPEN_EXISTING);
        if (h == INVALID_HANDLE_VALUE) return false;
        LARGE_INTEGER zero{};
        if (!SetFilePointerEx(h, zero, nullptr, FILE_END) || !WriteAll(h, a.second) || !Finish(h, flush))
            return false;
    }
    std::string bytes;
    for (const char* sub : {"game"}) {
        const std::string s = sub;
        if (!ReadAll(mod + "\\build" + s + ".dat", bytes)) return false;
        HANDLE h = OpenForWrite(mod + "\\" + s + "\\" + s + ".q3asm", CREATE_ALWAYS);
        if (h == INVALID_HANDLE_VALUE ||
            !WriteAll(h, "-o \"" + gameDir + "\\" + modName + "\\vm\\" + s + ".qvm\"\r\n") ||
            !WriteAll(h, bytes) || !Finish(h, flush))
            return false;
    }
    for (const char* sub : {"game"}) {
        const std::string s = sub;
        if (!ReadAll(mod + "\\" + s + ".dat", bytes)) return false;
        HANDLE h = OpenForWrite(mod + "\\" + s + "\\" + s + ".bat", CREATE_ALWAYS);
        if (h == INVALID_HANDLE_VALUE || !WriteAll(h, bytes) ||
            !WriteAll(h, "\r\nq3asm -f ../" + s + "\r\n:quit\r\ncd ..") || !Finish(h, flush))
            return false;
    }
    return true;
}

// Where a side left the mod differs from the expected result.
void Check(const Files& expected, const std::string& side, std::vector<std::string>& unexpected) {
    for (const auto& f : expected.all)
        if (ReadBytes(f.first) != f.second) unexpected.push_back(side + " left " + f.first + " different");
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 15;

    const std::string base = bench::RunDirectory("tarnwick-addfile-bench");
    const std::string game = base + "\\quake3", source = game + "\\source", mod = game + "\\bigmod";
    const std::string added = "g_benchfile";
    tarnwick_test::RemoveTree(base);
    for (const std::string& d : {base, game, source, mod, mod + "\\game", mod + "\\cgame", mod + "\\ui"}) {
        if (!CreateDirectoryA(d.c_str(), nullptr)) {
            fprintf(stderr, "could not make %s\n", d.c_str());
            return 1;
        }
    }
    Files after;
    const Files before = MakeMod(mod, game, added, after);
    // Add File takes only a file that is there.
    tarnwick_test::WriteBytes(mod + "\\game\\" + added + ".c", "int benchfile;\n");
    uint64_t listBytes = 0;
    for (const auto& f : before.all) listBytes += f.second.size();

    // The main dialog, with a registry root key of the bench's own holding
    // the source as project 1 and the mod as project 2.
    CTarnwickDlg dlg;
    if (!bench::OpenBenchDialog(dlg)) return 1;
    dlg.m_strGameDir = game;
    dlg.m_strSourceDir = source;
    dlg.AddProject(source, "Quake III Original Source", 0);
    dlg.AddProject(mod, "Big Mod", 1);

    bench::BenchPerson person;
    person.addPath = mod + "\\game\\" + added + ".c";
    fw::SetInteraction(&person);

    std::vector<double> dialogTimes;
    auto addFile = [&]() {
        before.Write();
        dlg.m_ProjectList.SetCurSel(1);
        const double start = Now();
        dlg.OnAddFile();
        const double took = Now() - start;
        dialogTimes.push_back(person.dialogSeconds);
        Check(after, "Add File", person.unexpected);
        return took;
    };
    auto bare = [&](bool flush) {
        before.Write();
        const double start = Now();
        const bool done = BareAddFile(mod, game, added, flush);
        const double took = Now() - start;
        if (!done) person.unexpected.push_back("the bare loop failed");
        Check(after, flush ? "the bare loop with flushes" : "the bare loop", person.unexpected);
        return took;
    };
    // The steps of Add File one by one, as the command runs them.
    // What New Mod and Add Mod spend on build files that come out the same:
    // each is read and compared, and left as it is.
    const char* const partNames[] = {"unchanged q3asm files", "unchanged batches"};
    std::vector<std::vector<double>> partTimes(2);
    auto parts = [&]() {
        before.Write();
        const std::function<void()> steps[] = {
            [&] { dlg.WriteAssemblerFiles(mod); },
            [&] { dlg.WriteSubprojectBatches(mod); },
        };
        std::vector<double> took;
        for (const auto& step : steps) {
            const double start = Now();
            step();
            took.push_back(Now() - start);
        }
        Check(before, "writing unchanged build files", person.unexpected);
        return took;
    };

    // A round of each, unmeasured, so that all start with a warm cache.
    addFile();
    bare(false);
    bare(true);
    parts();
    dialogTimes.clear();
    std::vector<double> addTimes, bareTimes, flushedTimes, ratios, flushedRatios;
    for (int r = 0; r < rounds; ++r) {
        double add = 0, plain = 0, flushed = 0;
        // The order turns each round, so that none always follows another.
        for (int k = 0; k < 4; ++k) {
            switch ((r + k) % 4) {
                case 0:
                    addTimes.push_back(add = addFile());
                    break;
                case 1:
                    bareTimes.push_back(plain = bare(false));
                    break;
                case 2:
                    flushedTimes.push_back(flushed = bare(true));
                    break;
                default: {
                    const std::vector<double> took = parts();
                    for (size_t i = 0; i < took.size(); ++i) partTimes[i].push_back(took[i]);
                }
            }
        }
        ratios.push_back(add / plain);
        flushedRatios.push_back(add / flushed);
    }

    fw::SetInteraction(nullptr);
    fw::SetMainWindow(nullptr);
    dlg.CloseRootKey();
    dlg.DestroyWindow();
    tarnwick_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath);
    RegDeleteKeyExA(HKEY_LOCAL_MACHINE, bench::kBenchKey, kRegistryView,
                    0);  // only when no other run uses it
    tarnwick_test::RemoveTree(base);

    for (const std::string& u : person.unexpected) fprintf(stderr, "unexpected: %s\n", u.c_str());
    if (!person.unexpected.empty()) return 1;

    const double add = Median(addTimes), plain = Median(bareTimes), flushed = Median(flushedTimes);
    printf(
        "add-file with %d-line assembly lists vs bare copy of the same bytes: %.2f (add file %.1f ms, bare "
        "%.1f ms, %.1f MB of lists, median of %d; round ratios %.2f-%.2f)\n",
        kObjects, add / plain, add * 1e3, plain * 1e3, listBytes / 1e6, rounds, Quartile(ratios, 1),
        Quartile(ratios, 3));
    printf(
        "add-file vs bare copy flushing each file as it does: %.2f (add file %.1f ms, bare %.1f ms, "
        "median of %d; round ratios %.2f-%.2f)\n",
        add / flushed, add * 1e3, flushed * 1e3, rounds, Quartile(flushedRatios, 1),
        Quartile(flushedRatios, 3));
    // The command less the time of its dialog: the program's own work on
    // files and registry.
    std::vector<double> afterDialog;
    for (size_t i = 0; i < addTimes.size(); ++i) afterDialog.push_back(addTimes[i] - dialogTimes[i]);
    const double work = Median(afterDialog);
    printf(
        "add-file less its dialog vs bare copy: %.2f, vs bare copy with flushes: %.2f (add file %.1f ms, "
        "median of %d)\n",
        work / plain, work / flushed, work * 1e3, rounds);
    printf("add-file parts: dialog %.1f ms,", Median(dialogTimes) * 1e3);
    for (size_t i = 0; i < partTimes.size(); ++i)
        printf("%s %s %.1f ms", i ? "," : "", partNames[i], Median(partTimes[i]) * 1e3);
    printf(" (median of %d)\n", rounds);
    return 0;
}

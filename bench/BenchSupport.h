// What the benchmarks share: the clock, medians, a person at the screen who
// answers the program's dialogs, and a source tree shaped like the game's.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/Interaction.h"

namespace bench {

// The benches' registry keys live below this one, a key per run.
extern const char kBenchKey[];

// The main dialog of a bench: its window made, the start-up message taken
// out of its queue (the bench runs what it measures itself), the main
// window, and a fresh root key of the run's own open as the program's.
bool OpenBenchDialog(CTarnwickDlg& dlg);

// Seconds from the performance counter.
double Now();

double Median(std::vector<double> v);
// The first and third quartile, to show how far the rounds spread.
double Quartile(std::vector<double> v, int which);

// A fresh, lower-case directory name under the temp directory for this run:
// New Mod lower-cases the directory it is given.
std::string RunDirectory(const std::string& stem);

// The person at the screen. Fills Create New Mod with `directory` and says
// Yes to creating it; fills Add File to Project with `addPath`, ticks Game
// and confirms. Anything else it is shown is a fault of the run.
class BenchPerson : public fw::Interaction {
public:
    std::string directory;
    std::string addPath;
    std::vector<std::string> unexpected;
    // How long the last dialog took, from its creation to its end.
    double dialogSeconds = 0;

    int ShowMessage(HWND, const std::string& text, const std::string&, UINT type) override;
    int RunModal(fw::Dialog& dialog, HWND owner) override;
    std::string BrowseForFolder(HWND, const std::string& title, const std::string& startFolder) override;
    int ChooseFile(const fw::OpenFileRequest&, std::string&) override;
    INT_PTR Launch(const fw::ShellRequest& request) override;

private:
    int Fill(fw::Dialog& dialog, HWND owner);
};

// Files in a directory and the directories below it.
size_t CountFiles(const std::string& path);

// Deterministic bytes that look like C source, so that nothing in the file
// system could make short work of them.
class Generator {
public:
    uint32_t Next();
    // A size between `low` and `high` bytes, most of them small, as in the
    // game source.
    size_t Size(size_t low, size_t high);
    std::string Text(size_t size);

private:
    uint32_t m_state = 20050819u;
};

struct Tree {
    std::vector<std::string> directories;  // relative; "" is the top level
    std::vector<std::string> files;        // relative paths
    uint64_t bytes = 0;
};

// The source of a project: the templates and a few files at the top level,
// the two version headers, and many .c and .h files of 5 to 60 KB in game,
// cgame, ui and q3_ui.
bool MakeTree(const std::string& root, Tree& tree);

// Messages waiting for this thread, handled until none is left: the paints
// and the rest that follow a change of the windows.
void PumpMessages();

}  // namespace bench

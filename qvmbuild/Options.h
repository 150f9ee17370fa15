// The command line of qvmbuild, and how many jobs it runs at a time.
#pragma once

#include <string>
#include <vector>

namespace qvmbuild {

extern const char kUsage[];

// One module of the build: its subproject, the module's path and the
// compile rule that compile.bat gives it ("lcc <options>", to which the
// file is added).
struct ModuleArguments {
    std::string sub;
    std::string module;
    std::string rule;
};

struct Options {
    int jobs = 0;        // 0: not given with -j
    std::string copy;    // where the game module is copied (qagame.qvm)
    std::string report;  // the file that names why a build failed
    std::string log;     // where what it prints is kept too
    // The options q3asm is given besides -f (the toolchain the game code
    // ships links with options of its own).
    std::string linkOptions;
    // The project's build templates stand in for its subproject batches
    // and lists (the game source, whose own batches are never run).
    bool templates = false;
    // No running game of the mod is asked to load its map again: a release
    // build must not restart the author's game.
    bool noReload = false;
    // A native build (-n): the modules as libraries of the machine, for the
    // game program's word size ("x86_64" or "x86"), by the compiler -k
    // names ("gcc" or "cl"); -p names them <module>.dll, without the word
    // size.
    std::string native;
    std::string compiler;
    bool plainNames = false;
    std::vector<ModuleArguments> modules;
};

// False with `error` set (a sentence) when the command line is not one
// qvmbuild takes.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// A number of jobs as -j or QVMBUILD_JOBS gives it: a whole number from 1
// to kMaxJobs, decimal digits only. False for anything else.
const int kMaxJobs = 1024;
bool ParseJobs(const std::string& text, int& jobs);

// The number of jobs: -j, else QVMBUILD_JOBS, else the processors the
// machine has. False with `error` set when QVMBUILD_JOBS holds a bad value.
bool JobCount(const Options& options, int& jobs, std::string& error);

}  // namespace qvmbuild

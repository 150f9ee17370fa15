// The include follower on real game code: for each code folder named in
// TARNWICK_BENCH_GAME_CODE (Windows paths, separated by ";": ioquake3's,
// OpenArena's, baseq3a's or id's code folder), what New Mod follows there,
// against the least any follower costs: reading each file the follow found
// once, bare. Each module compiles every C file of its folder (q3_ui's for
// ui) and of qcommon's q_math.c and q_shared.c where there is a qcommon,
// as the modules of those sources do, the native system-call files apart;
// the ui and cgame modules compile game's bg_*.c too. The figures: the
// follow in milliseconds (median of the rounds), the bare reads, their
// ratio, and what the follow found. Without the variable it says how to
// run it and skips.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "gamecode/Includes.h"

using bench::Median;
using bench::Now;

namespace {

std::string Variable(const char* name) {
    char value[32768] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// The C files of `folder` below `code` but the native system-call stubs,
// as the compile lines of `sub` name them.
void AddFolder(const std::string& code, const std::string& sub, const std::string& folder,
               const std::string& pattern, std::vector<gamecode::CompiledFile>& compiled) {
    fw::FileFind find;
    for (bool more = find.FindFile(code + "\\" + folder + "\\" + pattern); more; more = find.FindNextFile()) {
        const std::string name = find.GetFileName();
        if (find.IsDirectory() || name.find("syscalls") != std::string::npos) continue;
        compiled.push_back({sub, "../../" + folder + "/" + name});
    }
}

std::vector<gamecode::CompiledFile> ModuleFiles(const std::string& code) {
    std::vector<gamecode::CompiledFile> compiled;
    const bool shared = fw::FileFind::Exists(code + "\\qcommon\\q_shared.c");
    for (const char* sub : {"ui", "cgame", "game"}) {
        const std::string s = sub;
        AddFolder(code, s, s == "ui" ? "q3_ui" : s, "*.c", compiled);
        if (s != "game") AddFolder(code, s, "game", "bg_*.c", compiled);
        if (shared)
            for (const char* file : {"q_math.c", "q_shared.c"})
                compiled.push_back({s, "../../qcommon/" + std::string(file)});
    }
    return compiled;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const std::string folders = Variable("TARNWICK_BENCH_GAME_CODE");
    if (folders.empty()) {
        printf(
            "include follower: skipped; to run it, set TARNWICK_BENCH_GAME_CODE to the Windows paths of game "
            "code folders (ioquake3's, OpenArena's, baseq3a's, id's code), separated by \";\"\n");
        return 0;
    }
    int status = 0;
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(';', start);
        if (end == std::string::npos) end = folders.size();
        const std::string code = folders.substr(start, end - start);
        start = end + 1;
        if (code.empty()) continue;
        const std::vector<gamecode::CompiledFile> compiled = ModuleFiles(code);
        if (compiled.empty()) {
            fprintf(stderr, "include follower: %s has no module files\n", code.c_str());
            status = 1;
            continue;
        }
        const std::vector<std::string> extra = {"..\\..\\qcommon"};
        std::vector<double> follow, bare;
        gamecode::IncludeClosure closure;
        for (int round = 0; round < rounds; ++round) {
            double t = Now();
            closure = gamecode::FollowIncludes(code, compiled, extra);
            follow.push_back(Now() - t);
            t = Now();
            size_t bytes = 0;
            for (const std::string& file : closure.files) bytes += fw::ReadWholeFile(file).size();
            bare.push_back(Now() - t);
            if (bytes == 0) status = 1;
        }
        printf(
            "include follower, %s: %.1f ms vs reading its files once %.1f ms: %.2f (%zu compiles, %zu files "
            "found, %zu includes missing, median of %d)\n",
            code.c_str(), Median(follow) * 1e3, Median(bare) * 1e3, Median(follow) / Median(bare),
            compiled.size(), closure.files.size(), closure.missing.size(), rounds);
        fflush(stdout);
    }
    return status;
}

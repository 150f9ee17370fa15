// The include follower on real game code: for each code folder named in
// TARNWICK_BENCH_GAME_CODE (Windows paths, separated by ";": ioquake3's,
// OpenArena's, baseq3a's or id's code folder), what New Mod follows there,
// against the least any follower costs: reading each file the follow found
// once, bare. Each module compiles the C files its code's own lists name
// (printed first, with the kind of code told). The figures: the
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
#include "gamecode/GameCode.h"
#include "gamecode/Includes.h"

using bench::Median;
using bench::Now;

namespace {

std::string Variable(const char* name) {
    char value[32768] = {};
    const DWORD n = GetEnvironmentVariableA(name, value, sizeof value);
    return n > 0 && n < sizeof value ? std::string(value, n) : std::string();
}

// The C files of each module as the code's own lists name them, compiled
// from <sub>\vm; the lists read are printed.
std::vector<gamecode::CompiledFile> ModuleFiles(const std::string& code, std::vector<std::string>& extra) {
    std::vector<gamecode::CompiledFile> compiled;
    gamecode::GameCode game;
    std::string problem;
    if (!gamecode::ReadGameCode(code, game, problem)) {
        fprintf(stderr, "include follower: %s\n", problem.c_str());
        return compiled;
    }
    printf("%s (%s):", game.name.c_str(), game.description.c_str());
    for (const gamecode::Module& module : game.modules) {
        printf(" %s %zu files (%s)", module.sub.c_str(), module.files.size(), module.defines.c_str());
        for (const std::string& file : module.files) {
            if (file.size() > 4 && file.compare(file.size() - 4, 4, ".asm") == 0) continue;
            std::string path = "../../" + file;
            std::replace(path.begin(), path.end(), '\\', '/');
            compiled.push_back({module.sub, path});
        }
    }
    printf("; includes %s; undefine %s; tools %s\n", game.includes.c_str(), game.undefine.c_str(),
           game.tools.empty() ? "none" : game.tools.c_str());
    if (!game.includes.empty()) extra.push_back(game.includes.substr(2));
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
        std::vector<std::string> extra;
        const std::vector<gamecode::CompiledFile> compiled = ModuleFiles(code, extra);
        if (compiled.empty()) {
            fprintf(stderr, "include follower: %s has no module files\n", code.c_str());
            status = 1;
            continue;
        }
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
        for (const gamecode::MissingInclude& missing : closure.missing)
            printf("  missing: %s, included by %s\n", missing.name.c_str(), missing.includer.c_str());
        fflush(stdout);
    }
    return status;
}

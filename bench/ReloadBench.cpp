// What a build gains from reaching the running game. A mod whose game
// module prints a text when it starts, built with qvmbuild and the stand-in
// toolchain into <game>\<mod>\vm, runs in the real ioquake3 dedicated server
// on a free map. Each round changes the text and builds: the figure is the
// time from the end of qvmbuild's link (its line "game: ... linked.") to
// the game's answer holding the new text (the server module loaded again
// and started), both as they come out of qvmbuild. Against it, in the same
// run: a new start of that server with the same arguments, from the start
// of its program to the module's text in its output. Goal: the reload 0.25
// of the new start or less.
//
// And the cost that a build which linked a module pays when no game runs:
// the reload's look at the game ports, in a fresh process as a build makes
// it. Goal: 0.05 s or less.
//
// Another Windows program holds the first free game port throughout, as on
// a machine where something took 27960: the game runs on the port after it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "common/ConsoleRecord.h"
#include "qvmbuild/Reload.h"
#include "support/Processes.h"
#include "support/RealServer.h"
#include "support/TempDir.h"
#include "support/Templates.h"

using bench::Median;
using bench::Now;
using tarnwick_test::WriteBytes;

namespace {

const char kMod[] = "reloadbench";
const char kRule[] = "lcc -DQ3_VM -S -Wf-target=bytecode";
const DWORD kLimitMs = 60000;

void Fail(const std::string& why) {
    std::fprintf(stderr, "reload bench: %s\n", why.c_str());
    std::exit(1);
}

// When each wanted text first came out of a build, on the bench's clock.
struct Timed {
    double linked = 0, answered = 0;
    std::string output;
    DWORD code = 1;
};

// Runs qvmbuild from `project` on the game module and stamps the chunks of
// its output as they come.
Timed RunBuild(const std::string& project, const std::string& module, const std::string& text) {
    Timed timed;
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, &inherit, 0)) Fail("no pipe");
    SetHandleInformation(read, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = write;
    startup.hStdError = write;
    startup.hStdInput = nullptr;
    PROCESS_INFORMATION process = {};
    tarnwick_test::ProcessGroup group;
    std::string why;
    const std::string program = tarnwick_test::ProgramDirectory() + "\\qvmbuild.exe";
    if (!group.Start(program, "qvmbuild game \"" + module + "\" \"" + kRule + "\"", project, startup, true, 0,
                     process, why))
        Fail(why);
    CloseHandle(write);
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        const double now = Now();
        timed.output.append(buffer, n);
        if (timed.linked == 0 && timed.output.find("linked.") != std::string::npos) timed.linked = now;
        if (timed.answered == 0 && timed.output.find(text + "\r\n") != std::string::npos)
            timed.answered = now;
    }
    CloseHandle(read);
    WaitForSingleObject(process.hProcess, kLimitMs);
    GetExitCodeProcess(process.hProcess, &timed.code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    group.WaitAll(kLimitMs);
    return timed;
}

void Edit(const std::string& file, const std::string& text) {
    WriteBytes(file, "STANDIN_PRINT(\"" + text + "\")\nint x;\n");
}

// The reload's look at the ports, timed in this fresh process.
int Cold(const std::string& moduleFolder) {
    const double start = Now();
    qvmbuild::ReloadRunningGames({moduleFolder});
    std::printf("%.6f\n", Now() - start);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--cold") return Cold(argv[2]);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::string why;
    tarnwick_test::TempDir dir;
    const std::string root = dir.path(), game = root + "\\Quake3", project = root + "\\src";
    const std::string vm = game + "\\" + kMod + "\\vm", module = vm + "\\qagame.qvm";
    for (const std::string& d :
         {game, game + "\\" + kMod, vm, project, project + "\\game", root + "\\bin_nt"})
        if (!CreateDirectoryA(d.c_str(), nullptr)) Fail(d + " could not be made");
    if (!tarnwick_test::PlaceToolchain(root + "\\bin_nt", why) ||
        !tarnwick_test::MakeRealGameFolder(game, why))
        Fail(why);
    char path[32767] = {};
    GetEnvironmentVariableA("PATH", path, sizeof path);
    tarnwick_test::ScopedEnvironment tools("PATH", root + "\\bin_nt;" + std::string(path));
    tarnwick_test::ScopedEnvironment log("STANDIN_LOG", root + "\\standins.log");
    WriteBytes(project + "\\compile.bat", "@echo off\r\n");
    WriteBytes(project + "\\game\\game.bat",
               "cd vm\r\ncall ..\\compile ../g_main.c\r\n@if errorlevel 1 goto quit\r\nq3asm -f ../game\r\n"
               ":quit\r\ncd ..\r\n");
    WriteBytes(project + "\\game\\game.q3asm", "-o \"" + module + "\"\r\ng_main\r\n");
    const std::string source = project + "\\game\\g_main.c";
    // The other program on the first free port; then the record of a start
    // on the next, as Play keeps it.
    tarnwick_test::ProcessGroup holder;
    const int taken = console::FreeGamePort();
    {
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        const std::string log = root + "\\holder.log";
        if (!taken || !holder.Start(tarnwick_test::ProgramDirectory() + "\\hold.exe",
                                    "hold -udp " + std::to_string(taken) + " \"" + log + "\"", root, startup,
                                    false, CREATE_NO_WINDOW, process, why))
            Fail("no program holds a game port: " + why);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        for (int i = 0; i < 200 && GetFileAttributesA((log + ".held").c_str()) == INVALID_FILE_ATTRIBUTES;
             ++i)
            Sleep(50);
    }
    console::Record record;
    if (!console::NewPassword(record.password, why)) Fail(why);
    record.port = console::FreeGamePort();
    if (!console::KeepRecord(vm, record, why)) Fail(why);
    const std::string password = record.password;

    // The cost of a linked build with no game: before any server runs.
    std::vector<double> cold;
    for (int i = 0; i < 5; ++i) {
        const tarnwick_test::Captured run =
            tarnwick_test::RunCaptured(tarnwick_test::ProgramDirectory() + "\\tarnwick_reload_bench.exe",
                                       "tarnwick_reload_bench --cold \"" + vm + "\"", root, kLimitMs);
        if (!run.started || run.code != 0) Fail("the cold look did not run: " + run.why + run.output);
        cold.push_back(std::atof(run.output.c_str()));
    }
    const std::vector<console::PortHolder> held = console::HeldGamePorts();

    Edit(source, "round 0");
    Timed first = RunBuild(project, module, "round 0");
    if (first.code != 0) Fail("the first build failed:\n" + first.output);
    const std::string arguments = "+set fs_game " + std::string(kMod) + " +set sv_pure 0 +set rconPassword " +
                                  password + " +set net_port " + std::to_string(record.port) + " +devmap " +
                                  tarnwick_test::kFreeMap;
    std::vector<double> reloads, starts;
    {
        tarnwick_test::RealServer server(game);
        if (!server.Start(arguments, "round 0", kLimitMs, why)) Fail(why);
        for (int i = 1; i <= rounds; ++i) {
            // The server answers 10 remote commands at once, then one a
            // second; a reload asks twice.
            if (i > 4) Sleep(2100);
            const std::string text = "round " + std::to_string(i);
            Edit(source, text);
            const Timed timed = RunBuild(project, module, text);
            if (timed.code != 0 || timed.linked == 0 || timed.answered == 0)
                Fail("the reload of round " + std::to_string(i) + " did not answer:\n" + timed.output);
            reloads.push_back(timed.answered - timed.linked);
        }
    }
    const std::string text = "round " + std::to_string(rounds);
    for (int i = 0; i < rounds; ++i) {
        tarnwick_test::RealServer server(game);
        const double start = Now();
        if (!server.Start(arguments, text, kLimitMs, why)) Fail(why);
        starts.push_back(Now() - start);
    }
    const double reload = Median(reloads), start = Median(starts);
    std::printf(
        "reload of a running real server after a build: %.3f s from the link to the new module's "
        "start (median of %d; quartiles %.3f-%.3f), a new start of that server %.3f s (quartiles "
        "%.3f-%.3f): ratio %.2f (goal 0.25 or less)\n",
        reload, rounds, bench::Quartile(reloads, 1), bench::Quartile(reloads, 3), start,
        bench::Quartile(starts, 1), bench::Quartile(starts, 3), reload / start);
    std::printf(
        "cost of the reload to a build that linked a module, no game running: %.4f s (median of 5 "
        "fresh processes; %zu game ports held by other programs meanwhile; goal 0.05 s or less)\n",
        Median(cold), held.size());
    return 0;
}

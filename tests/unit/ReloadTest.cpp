// A build reaches the game that runs its mod: qvmbuild, run as compile.bat
// runs it, on a small project whose modules go to <game>\<mod>\vm, with the
// stand-in toolchain writing real modules and the real ioquake3 dedicated
// server running them on a free map. And with Quake3e's dev pk3dir in the
// mod, the build keeps it holding the modules just built.
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "framework/Interaction.h"
#include "play/Launcher.h"

#include "common/ConsoleRecord.h"
#include "support/Processes.h"
#include "support/RealServer.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ReadBytes;
using tarnwick_test::RealServer;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::WriteBytes;

// How long one build or one server start may take before the test gives up
// on it; never a speed goal.
const DWORD kRunLimitMs = 60000, kStartLimitMs = 30000;
const char kRule[] = "lcc -DQ3_VM -S -Wf-target=bytecode";
const char kMod[] = "reloadtest";

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// A project of the three modules, each of one C file, linked into
// <game>\<mod>\vm (the game module as qagame.qvm), and the stand-in
// toolchain on PATH:
//   <root>\Quake3            the game folder, whose program is the real server
//   <root>\src\<sub>\...     the subprojects ui, cgame and game
//   <root>\bin_nt            the toolchain
class ReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        game = root + "\\Quake3";
        for (const std::string& d : {game, root + "\\src", root + "\\bin_nt"})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        std::string why;
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(root + "\\bin_nt", why)) << why;
        ASSERT_TRUE(tarnwick_test::MakeRealGameFolder(game, why)) << why;
        vm = MakeMod(game, kMod);

        char path[32767] = {};
        GetEnvironmentVariableA("PATH", path, sizeof path);
        environment.push_back(std::make_unique<ScopedEnvironment>("PATH", root + "\\bin_nt;" + path));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", root + "\\standins.log"));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LCC_BUILD", nullptr));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_Q3ASM_BUILD", nullptr));

        WriteBytes(root + "\\src\\compile.bat", "@echo off\r\n");
        for (const char* sub : {"ui", "cgame", "game"}) {
            const std::string subDir = root + "\\src\\" + sub;
            ASSERT_TRUE(CreateDirectoryA(subDir.c_str(), nullptr)) << sub;
            WriteBytes(subDir + "\\" + sub + ".bat",
                       "cd vm\r\ncall ..\\compile ../" + std::string(sub) +
                           "_main.c\r\n@if errorlevel 1 goto quit\r\nq3asm -f ../" + sub +
                           "\r\n:quit\r\ncd ..\r\n");
            WriteBytes(subDir + "\\" + sub + ".q3asm",
                       "-o \"" + ModuleOf(sub) + "\"\r\n" + std::string(sub) + "_main\r\n");
            Edit(sub, std::string(sub) + " of the first build");
        }
    }

    void TearDown() override {
        for (const std::string& folder : kept) DeleteFileA(console::RecordFile(folder).c_str());
        environment.clear();
        holders.EndAll();
    }

    // <folder>\<mod>\vm, made; its path.
    static std::string MakeMod(const std::string& folder, const std::string& mod) {
        CreateDirectoryA((folder + "\\" + mod).c_str(), nullptr);
        CreateDirectoryA((folder + "\\" + mod + "\\vm").c_str(), nullptr);
        return folder + "\\" + mod + "\\vm";
    }

    std::string ModuleOf(const std::string& sub) const {
        return vm + "\\" + (sub == "game" ? "qagame" : sub) + ".qvm";
    }

    // The module's one C file, which prints `text` when the module starts.
    void Edit(const std::string& sub, const std::string& text) {
        WriteBytes(root + "\\src\\" + sub + "\\" + sub + "_main.c",
                   "STANDIN_PRINT(\"" + text + "\")\nint x;\n");
    }

    // A console record of the mod as Play keeps it for a start on `port`
    // of `started`: its new password.
    std::string KeepRecord(int port, const fw::StartedProcess& started = fw::StartedProcess()) {
        console::Record record;
        std::string why;
        EXPECT_TRUE(console::NewPassword(record.password, why)) << why;
        record.port = port;
        record.started.id = started.id;
        record.started.created = started.created;
        EXPECT_TRUE(console::KeepRecord(vm, record, why)) << why;
        kept.push_back(vm);
        return record.password;
    }

    // Another Windows program on the first free game port, which writes
    // each packet it gets into `log`; given `mod`, it answers "getinfo" as a
    // game of that mod (an impostor). Its port.
    int HoldPort(const std::string& log, const std::string& mod = "") {
        const int port = console::FreeGamePort();
        EXPECT_NE(0, port);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        std::string why;
        EXPECT_TRUE(holders.Start(tarnwick_test::ProgramDirectory() + "\\hold.exe",
                                  "hold -udp " + std::to_string(port) + " \"" + log + "\" " + mod, root,
                                  startup, false, CREATE_NO_WINDOW, process, why))
            << why;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        for (int i = 0; i < 200 && !Exists(log + ".held"); ++i) Sleep(50);
        EXPECT_TRUE(Exists(log + ".held"));
        // What the system names as the owner of a Windows program's port.
        for (const console::PortHolder& holder : console::HeldGamePorts())
            if (holder.port == port)
                std::cout << "port " << port << " held by a Windows program (process " << process.dwProcessId
                          << "): the system names owner " << holder.owner << "\n";
        return port;
    }

    static std::string Packets(const std::string& log) {
        return Exists(log) ? ReadBytes(log) : std::string();
    }

    struct Result {
        int code = -1;
        std::string output;
    };

    // qvmbuild as compile.bat runs it, on `subs`, with `options` before them.
    Result Build(const std::vector<std::string>& subs = {"game"}, const std::string& options = "") {
        std::string arguments = "qvmbuild" + (options.empty() ? std::string() : " " + options);
        for (const std::string& sub : subs)
            arguments += " " + sub + " \"" + ModuleOf(sub) + "\" \"" + kRule + "\"";
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            tarnwick_test::ProgramDirectory() + "\\qvmbuild.exe", arguments, root + "\\src", kRunLimitMs);
        Result result;
        result.output = run.output;
        EXPECT_TRUE(run.started) << run.why;
        EXPECT_TRUE(run.ended) << result.output;
        result.code = static_cast<int>(run.code);
        return result;
    }

    // The arguments the launcher gives the game, with the port to try first.
    static std::string Arguments(const std::string& mod, const std::string& password, int port) {
        return "+set fs_game " + mod +
               " +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui 2 +set rconPassword " + password +
               " +set net_port " + std::to_string(port) + " +devmap " + tarnwick_test::kFreeMap;
    }

    static std::string NotStartedLine(const std::string& ports) {
        return "The game of " + std::string(kMod) + " on " + ports +
               " was not started by the last Play Mod or Debug Mod, so it is not told to load the new "
               "modules.\r\n";
    }

    static std::string ReloadLine(int port) {
        return "Loading " + std::string(tarnwick_test::kFreeMap) + " again in the game of " + kMod +
               " on port " + std::to_string(port) + ":\r\n";
    }

    tarnwick_test::TempDir dir;
    std::string root, game, vm;
    std::vector<std::string> kept;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
    tarnwick_test::ProcessGroup holders;
};

// The stand-in's module runs in the real server and prints its text; a
// build that links it tells the running server to load its map again, once,
// and prints the answer, with the new module's text, while the same server
// runs on. A build that links nothing, and a failed one, send nothing.
// Another program holds the first game port meanwhile, and gets no secret.
TEST_F(ReloadTest, ABuildThatLinksReloadsTheRunningGameOfItsMod) {
    const std::string holderLog = root + "\\holder.log";
    HoldPort(holderLog);
    const int given = console::FreeGamePort();
    const std::string password = KeepRecord(given);
    Result first = Build();
    ASSERT_EQ(0, first.code) << first.output;
    EXPECT_EQ(std::string::npos, first.output.find("again in the game of")) << first.output;

    RealServer server(game);
    std::string why;
    ASSERT_TRUE(server.Start(Arguments(kMod, password, given), "game of the first build", kStartLimitMs, why))
        << why;
    const DWORD pid = server.ProcessId();
    const int port = server.Port();
    ASSERT_EQ(given, port) << server.Output();
    // What the system names as the owner of a Linux program's port.
    for (const console::PortHolder& holder : console::HeldGamePorts())
        if (holder.port == port)
            std::cout << "port " << port << " held by the Linux server (its Linux process " << pid
                      << "): the system names owner " << holder.owner << "\n";

    Edit("game", "game of the second build");
    const Result second = Build();
    ASSERT_EQ(0, second.code) << second.output;
    const size_t reload = second.output.find(ReloadLine(port));
    ASSERT_NE(std::string::npos, reload) << second.output;
    EXPECT_EQ(1u, Count(second.output, "again in the game of")) << second.output;
    // The game's answer: the map started again, with the new module.
    const std::string answer = second.output.substr(reload);
    EXPECT_NE(std::string::npos, answer.find("Server: oa_dm1\r\n")) << answer;
    EXPECT_NE(std::string::npos, answer.find("Loading vm file vm/qagame.qvm...\r\n")) << answer;
    EXPECT_NE(std::string::npos, answer.find("game of the second build\r\n")) << answer;
    EXPECT_EQ(std::string::npos, answer.find("game of the first build")) << answer;
    // No new start: the same server, started once, took the command.
    EXPECT_TRUE(server.Running());
    EXPECT_EQ(pid, server.ProcessId());
    EXPECT_EQ(1u, Count(server.Output(), "Opening IP socket")) << server.Output();
    EXPECT_EQ(1u, Count(server.Output(), "Rcon from 127.0.0.1: devmap oa_dm1")) << server.Output();

    // A release build (-R) links and leaves the game as it is.
    Edit("game", "game of the release build");
    const Result release = Build({"game"}, "-R");
    ASSERT_EQ(0, release.code) << release.output;
    EXPECT_NE(std::string::npos, release.output.find("linked")) << release.output;
    EXPECT_EQ(std::string::npos, release.output.find("again in the game of")) << release.output;

    // Nothing linked, nothing sent.
    const Result same = Build();
    ASSERT_EQ(0, same.code) << same.output;
    EXPECT_EQ(std::string::npos, same.output.find("again in the game of")) << same.output;

    // A failed build leaves no module: a reload would start the base
    // game's.
    Edit("game", "STANDIN_SYNTAX_ERROR");
    const Result failed = Build();
    EXPECT_EQ(1, failed.code) << failed.output;
    EXPECT_FALSE(Exists(ModuleOf("game")));
    EXPECT_EQ(std::string::npos, failed.output.find("again in the game of")) << failed.output;
    Sleep(300);
    EXPECT_EQ(1u, Count(server.Output(), "Rcon from")) << server.Output();
    EXPECT_TRUE(server.Running());
    EXPECT_EQ(std::string::npos, Packets(holderLog).find("rcon")) << Packets(holderLog);
}

// Only the game of the mod that the last start started is told, with that
// start's password: a game of the mod started before it with the old
// password, and an impostor that says it runs the mod, get no password; a
// game of another mod is left alone. The build names the games it left in
// one line. With no record kept for the mod nothing is sent.
TEST_F(ReloadTest, OnlyTheGameOfTheLastStartIsToldNeverAnEarlierOneOrAnImpostor) {
    Result first = Build();
    ASSERT_EQ(0, first.code) << first.output;
    const std::string module = ReadBytes(ModuleOf("game"));

    // Each server in a game folder of its own, with the module as its mod's.
    const std::string otherGame = root + "\\Other", earlierGame = root + "\\Earlier";
    std::string why;
    for (const std::string& folder : {otherGame, earlierGame}) {
        ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
        ASSERT_TRUE(tarnwick_test::MakeRealGameFolder(folder, why)) << why;
    }
    WriteBytes(MakeMod(otherGame, "othermod") + "\\qagame.qvm", module);
    WriteBytes(MakeMod(earlierGame, kMod) + "\\qagame.qvm", module);
    RealServer earlier(earlierGame), ours(game), other(otherGame);
    // The game of an earlier start, on the port and password it was given.
    int port = console::FreeGamePort();
    const std::string old = KeepRecord(port);
    ASSERT_TRUE(earlier.Start(Arguments(kMod, old, port), "game of the first build", kStartLimitMs, why))
        << why;
    port = console::FreeGamePort();
    const std::string password = KeepRecord(port);
    ASSERT_NE(old, password);
    ASSERT_TRUE(ours.Start(Arguments(kMod, password, port), "game of the first build", kStartLimitMs, why))
        << why;
    ASSERT_EQ(port, ours.Port()) << ours.Output();
    const std::string impostorLog = root + "\\impostor.log";
    const int impostor = HoldPort(impostorLog, kMod);
    port = console::FreeGamePort();
    ASSERT_TRUE(
        other.Start(Arguments("othermod", password, port), "game of the first build", kStartLimitMs, why))
        << why;

    Edit("game", "game of the second build");
    const Result second = Build();
    ASSERT_EQ(0, second.code) << second.output;
    EXPECT_NE(std::string::npos, second.output.find(ReloadLine(ours.Port()))) << second.output;
    EXPECT_NE(std::string::npos, second.output.find("game of the second build")) << second.output;
    EXPECT_EQ(1u, Count(second.output, "again in the game of")) << second.output;
    const int low = earlier.Port() < impostor ? earlier.Port() : impostor;
    const int high = earlier.Port() < impostor ? impostor : earlier.Port();
    EXPECT_NE(std::string::npos, second.output.find(NotStartedLine("ports " + std::to_string(low) + ", " +
                                                                   std::to_string(high))))
        << second.output;
    EXPECT_EQ(std::string::npos, second.output.find(std::to_string(other.Port()))) << second.output;
    Sleep(300);
    EXPECT_EQ(1u, Count(ours.Output(), "Rcon from 127.0.0.1: devmap oa_dm1")) << ours.Output();
    EXPECT_EQ(std::string::npos, earlier.Output().find("con from")) << earlier.Output();
    EXPECT_EQ(std::string::npos, other.Output().find("con from")) << other.Output();
    EXPECT_NE(std::string::npos, Packets(impostorLog).find("getinfo ")) << Packets(impostorLog);
    EXPECT_EQ(std::string::npos, Packets(impostorLog).find("rcon")) << Packets(impostorLog);

    // No record kept: one line, and not even a question goes out.
    ASSERT_TRUE(DeleteFileA(console::RecordFile(vm).c_str()));
    Edit("game", "game of the third build");
    const Result third = Build();
    ASSERT_EQ(0, third.code) << third.output;
    EXPECT_NE(
        std::string::npos,
        third.output.find("No console password is kept for reloadtest: a game that runs it is not told to "
                          "load the new modules (Play Mod starts the game with one).\r\n"))
        << third.output;
    EXPECT_EQ(std::string::npos, third.output.find("again in the game of")) << third.output;
    Sleep(300);
    EXPECT_EQ(1u, Count(ours.Output(), "Rcon from")) << ours.Output();
    EXPECT_EQ(1u, Count(Packets(impostorLog), "getinfo ")) << Packets(impostorLog);
    EXPECT_TRUE(other.Running());
    EXPECT_TRUE(earlier.Running());
}

// A Windows game that the launcher starts as Play does finds its port taken
// by another program, which took it after Play looked, and moves on to the
// next: the build follows the game's process there, and the program on the
// port Play gave gets no password.
TEST_F(ReloadTest, AGameThatMovedOnFromATakenPortIsFollowedThere) {
    Result first = Build();
    ASSERT_EQ(0, first.code) << first.output;
    std::string why;
    ASSERT_TRUE(tarnwick_test::PlaceProgram(tarnwick_test::ProgramDirectory() + "\\quake3.exe",
                                            game + "\\quake3.exe", why))
        << why;
    launcher::Settings settings;
    settings.map = tarnwick_test::kFreeMap;
    const std::string batch = game + "\\" + kMod + ".bat";
    WriteBytes(batch, launcher::Text(kMod, "quake3.exe", settings));
    WriteBytes(game + "\\quake3.wait", "");

    // Play's look at the ports, then the other program on the port chosen.
    const int given = console::FreeGamePort();
    const std::string holderLog = root + "\\holder.log";
    ASSERT_EQ(given, HoldPort(holderLog));
    console::Record record;
    ASSERT_TRUE(console::NewPassword(record.password, why)) << why;
    fw::ShellRequest request;
    request.verb = "open";
    request.file = batch;
    request.directory = game;
    request.show = SW_HIDE;
    request.environment = {{launcher::kPasswordVariable, record.password},
                           {launcher::kPortVariable, std::to_string(given)}};
    fw::StartedProcess started;
    request.started = &started;
    fw::Win32Interaction shell;
    ASSERT_GT(shell.Launch(request), 32);
    EXPECT_NE(0u, started.id);
    record.port = given;
    record.started.id = started.id;
    record.started.created = started.created;
    ASSERT_TRUE(console::KeepRecord(vm, record, why)) << why;
    kept.push_back(vm);

    // The game took the next port. (Wine names a Windows program as the
    // owner of its port only once it has received there.)
    bool moved = false;
    for (int i = 0; i < 300 && !moved; ++i) {
        for (const console::PortHolder& holder : console::HeldGamePorts())
            moved = moved || holder.port == given + 1;
        if (!moved) Sleep(50);
    }
    ASSERT_TRUE(moved) << (Exists(game + "\\quake3.log") ? ReadBytes(game + "\\quake3.log") : "no game");

    Edit("game", "game of the second build");
    const Result second = Build();
    ASSERT_EQ(0, second.code) << second.output;
    EXPECT_NE(std::string::npos,
              second.output.find(ReloadLine(given + 1) + "------ Server Initialization ------\r\n"))
        << second.output;
    DeleteFileA((game + "\\quake3.wait").c_str());
    EXPECT_EQ("devmap " + std::string(tarnwick_test::kFreeMap) + "\n", ReadBytes(game + "\\quake3.rcon"));
    EXPECT_EQ(std::string::npos, Packets(holderLog).find("rcon")) << Packets(holderLog);
    EXPECT_EQ(std::string::npos, ReadBytes(game + "\\quake3.env").find(record.password));
    for (int i = 0; i < 200 && !console::StartedBy(record.started).empty(); ++i) Sleep(50);
}

// With Quake3e the launcher starts the mod's modules from its dev pk3dir:
// every build that links or removes a module leaves that pk3dir's vm holding
// exactly the modules of the mod's vm. A mod without one gets none.
TEST_F(ReloadTest, TheDevPk3dirHoldsTheModulesOfEveryBuild) {
    const std::vector<std::string> all = {"ui", "cgame", "game"};
    Result result = Build(all);
    ASSERT_EQ(0, result.code) << result.output;
    const std::string pk3dir = game + "\\" + kMod + "\\zz-" + kMod + "-dev.pk3dir";
    EXPECT_FALSE(Exists(pk3dir));

    ASSERT_TRUE(CreateDirectoryA(pk3dir.c_str(), nullptr));
    const std::string dev = pk3dir + "\\vm";
    const auto expectSame = [&](const char* when) {
        SCOPED_TRACE(when);
        for (const char* name : {"qagame.qvm", "cgame.qvm", "ui.qvm"}) {
            const std::string built = vm + "\\" + name, copy = dev + "\\" + name;
            EXPECT_EQ(Exists(built), Exists(copy)) << name;
            if (Exists(built) && Exists(copy)) {
                EXPECT_EQ(ReadBytes(built), ReadBytes(copy)) << name;
            }
        }
        EXPECT_EQ(std::string::npos, tarnwick_test::DumpDirectory(dev).find("part")) << "a copy not moved";
    };
    // Nothing linked: the pk3dir is made to hold them all the same.
    result = Build(all);
    ASSERT_EQ(0, result.code) << result.output;
    expectSame("a build that linked nothing");
    // What the dev pk3dir holds besides the modules stays.
    WriteBytes(pk3dir + "\\readme.txt", "the person's own");

    Edit("cgame", "cgame of the second build");
    result = Build(all);
    ASSERT_EQ(0, result.code) << result.output;
    expectSame("a build that linked cgame");

    Edit("ui", "STANDIN_SYNTAX_ERROR");
    result = Build(all);
    ASSERT_EQ(1, result.code) << result.output;
    EXPECT_FALSE(Exists(vm + "\\ui.qvm"));
    expectSame("a failed build");
    EXPECT_FALSE(Exists(dev + "\\ui.qvm"));

    Edit("ui", "ui of the fourth build");
    result = Build(all);
    ASSERT_EQ(0, result.code) << result.output;
    expectSame("the build after it");
    EXPECT_EQ("the person's own", ReadBytes(pk3dir + "\\readme.txt"));
}

}  // namespace

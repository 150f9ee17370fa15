// qvmbuild.exe run as compile.bat runs it: from the project directory, on a
// subproject batch and q3asm project file of a small project, with Wine's
// real cmd.exe running a compile.bat of the test's own and the stand-in
// toolchain doing the compiles and the link. The stand-in lcc plays either
// build of the real one, so that every header the project includes is
// proven to be found the way that build finds it.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ScopedEnvironment;

using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::Split;
using tarnwick_test::SystemText;
using tarnwick_test::WriteBytes;

// How long one run may take before the test gives up on it: a run here
// takes seconds; never a speed goal.
const DWORD kRunLimitMs = 60000;

// The project's compile.bat: with a file, compiles it into the current
// directory as the real one does, and marks in the events folder when the
// compile began and ended. It names the file only when qvmbuild does not.
const char kCompileBat[] =
    "@echo off\r\n"
    "rem Compiles one file into the current directory.\r\n"
    "if not \"%QVMBUILD_JOB%\"==\"1\" echo %~1\r\n"
    "echo.>\"%~dp0..\\..\\events\\%~n1.start\"\r\n"
    "echo %~n1 begins (job %QVMBUILD_JOB%)\r\n"
    "lcc -DQ3_VM -S -Wf-target=bytecode -I..\\..\\orig -I..\\inc2 %1\r\n"
    "if errorlevel 1 exit /b 1\r\n"
    "echo.>\"%~dp0..\\..\\events\\%~n1.end\"\r\n"
    "echo %~n1 ends\r\n"
    "exit /b 0\r\n";
// The compile rule, as compile.bat hands it to qvmbuild.
const char kRule[] = "lcc -DQ3_VM -S -Wf-target=bytecode -I..\\..\\orig -I..\\inc2";

bool Exists(const std::string& path) {
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

uint64_t TimeOf(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
    return (static_cast<uint64_t>(data.ftLastWriteTime.dwHighDateTime) << 32) |
           data.ftLastWriteTime.dwLowDateTime;
}

void SetTime(const std::string& path, uint64_t time) {
    HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, file) << path;
    FILETIME filetime;
    filetime.dwLowDateTime = static_cast<DWORD>(time);
    filetime.dwHighDateTime = static_cast<DWORD>(time >> 32);
    EXPECT_TRUE(SetFileTime(file, nullptr, nullptr, &filetime)) << path;
    CloseHandle(file);
}

// The names of the files in a folder, one a line.
std::string OnlyNames(const std::string& folder) {
    std::string names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (found.cFileName[0] != '.') names += std::string(found.cFileName) + "\n";
    } while (FindNextFileA(find, &found));
    FindClose(find);
    return names;
}

const uint64_t kMinute = 60ull * 10000000ull;

// The build of the game's toolchain that the stand-in lcc plays.
struct Toolchain {
    const char* name;
    const char* build;  // STANDIN_LCC_BUILD
};
void PrintTo(const Toolchain& toolchain, std::ostream* out) {
    *out << toolchain.name;
}

// A project in a folder of its own:
//   <root>\proj\compile.bat              the test's compile.bat
//   <root>\proj\mod\mod.bat, mod.q3asm   the subproject "mod", with a copy
//   <root>\proj\mod\compile.bat          of compile.bat, as the build puts it
//   <root>\proj\mod\*.c, <root>\proj\game\four.c and their headers
//   <root>\out\mod.qvm                   the module
//   <root>\bin_nt                        the stand-in toolchain, on PATH
class QvmBuildTest : public ::testing::Test {
protected:
    void SetUp() override { Prepare(Toolchain{"Original", "original"}); }

    void Prepare(const Toolchain& toolchain) {
        root = dir.path();
        project = root + "\\proj";
        mod = project + "\\mod";
        vm = mod + "\\vm";
        module = root + "\\out\\mod.qvm";
        log = root + "\\standins.log";
        for (const char* d : {"proj", "proj\\mod", "proj\\mod\\inc2", "proj\\common", "proj\\orig",
                              "proj\\game", "proj\\mod\\sub", "orig", "orig\\sub", "out", "events", "bin_nt"})
            ASSERT_TRUE(CreateDirectoryA((root + "\\" + d).c_str(), nullptr)) << d;
        std::string why;
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(root + "\\bin_nt", why)) << why;

        char path[32767] = {};
        GetEnvironmentVariableA("PATH", path, sizeof path);
        const std::string toolsFirst = root + "\\bin_nt;" + path;
        environment.push_back(std::make_unique<ScopedEnvironment>("PATH", toolsFirst.c_str()));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", log.c_str()));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LCC_BUILD", toolchain.build));
        // Only the engine project's lcc reads LCCDIR for its parts; the
        // original one would look there for cpp.exe and rcc.exe.
        const std::string lccDir = root + "\\bin_nt\\";
        environment.push_back(std::make_unique<ScopedEnvironment>(
            "LCCDIR", std::string(toolchain.build) == "engine" ? lccDir.c_str() : nullptr));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LCC_COST_US_PER_BYTE", nullptr));
        environment.push_back(std::make_unique<ScopedEnvironment>("QVMBUILD_JOBS", nullptr));

        WriteBytes(project + "\\compile.bat", kCompileBat);
        WriteBytes(mod + "\\compile.bat", kCompileBat);
        WriteSources();
        WriteModule({"../one.c", "../two.c", "../three.c", "../../game/four.c"});
    }

    void TearDown() override { environment.clear(); }

    // The sources, each header where only some of the rules by which the
    // two builds of lcc look for it would find it (from mod\vm, with -I
    // ..\..\orig and -I..\inc2).
    void WriteSources() {
        // Through local.h, a header in another folder, which includes
        // local.h back (found beside the compiled file).
        WriteBytes(mod + "\\one.c", "#include \"local.h\"\n#include \"extra.h\"\nint one;\n");
        WriteBytes(mod + "\\local.h", "#include \"../common/shared.h\"\n");
        WriteBytes(project + "\\common\\shared.h",
                   "#ifndef SHARED_H\n#define SHARED_H\n#include \"local.h\"\n#endif\n");
        // extra.h: the engine project's build finds it in the folder of a file
        // included before (common); the original one through -I..\inc2 read
        // from vm (mod\inc2). Each build finds only its own.
        WriteBytes(project + "\\common\\extra.h", "int extra;\n");
        WriteBytes(mod + "\\inc2\\extra.h", "int extra;\n");
        // o.h: -I..\..\orig read from vm (the original build) is proj\orig;
        // read from mod (the engine project's) the orig folder beside proj.
        // q.h: the engine project's build adds the folder part of each name
        // included, below the compiled file's folder, whatever folder the
        // name was found in: "sub/p.h", found through -I, makes it find
        // mod\sub\q.h; the original one finds proj\orig\q.h through -I.
        WriteBytes(mod + "\\two.c", "#include \"o.h\"\n#include \"q.h\"\nint two;\n");
        WriteBytes(project + "\\orig\\o.h", "int o;\n");
        WriteBytes(project + "\\orig\\q.h", "int q;\n");
        WriteBytes(root + "\\orig\\o.h", "#include \"sub/p.h\"\nint o;\n");
        WriteBytes(root + "\\orig\\sub\\p.h", "int p;\n");
        WriteBytes(mod + "\\sub\\q.h", "int q;\n");
        WriteBytes(mod + "\\three.c", "#include \"../common/shared.h\"\nint three;\n");
        // A file of another module's folder, with its header beside it.
        WriteBytes(project + "\\game\\four.c", "#include \"g.h\"\nint four;\n");
        WriteBytes(project + "\\game\\g.h", "int g;\n");
        // A hand-written object of the module, as the system-call stubs are.
        WriteBytes(mod + "\\stub.asm", "code\r\n");
    }

    // The subproject batch as Tarnwick writes it, in the spellings a person
    // might leave, and its q3asm project file.
    void WriteModule(const std::vector<std::string>& files, const std::string& extraObject = "") {
        std::string batch =
            "@ECHO OFF\r\n  rem The test's module.\r\n@rem\r\nif not exist vm md vm\r\ncd vm\r\n";
        std::string list = "-o \"" + module + "\"\r\n..\\stub\r\n";
        for (size_t i = 0; i < files.size(); ++i) {
            batch += "call ..\\compile " + files[i] + "\r\n";
            batch += i % 2 ? "\tIF ERRORLEVEL 1 GOTO QUIT\r\n" : "@if errorlevel 1 goto quit\r\n";
            const std::string name = files[i].substr(files[i].rfind('/') + 1);
            list += name.substr(0, name.rfind('.')) + "\r\n";
        }
        WriteBytes(mod + "\\mod.bat", batch + "\r\nq3asm -f ../mod\r\n:quit\r\ncd ..");
        WriteBytes(mod + "\\mod.q3asm", list + extraObject);
    }

    struct Result {
        int code = -1;
        std::string output;
    };

    // Runs qvmbuild from the project directory, as compile.bat does, with
    // `options` before the include directories and the module's arguments.
    Result Run(const std::string& options) {
        return RunLine(options + (options.empty() ? "" : " ") + "mod \"" + module + "\" \"" + kRule + "\"");
    }

    Result RunLine(const std::string& arguments) {
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            ProgramDirectory() + "\\qvmbuild.exe", "qvmbuild " + arguments, project, kRunLimitMs);
        Result result;
        result.output = run.output;
        if (!run.started) {
            ADD_FAILURE() << run.why;
            return result;
        }
        EXPECT_TRUE(run.ended) << "qvmbuild did not end within " << kRunLimitMs / 1000 << " s\n"
                               << result.output;
        result.code = static_cast<int>(run.code);
        return result;
    }

    // The files the stand-in lcc compiled since the log was cleared, by
    // name, sorted; and whether q3asm ran.
    std::vector<std::string> Compiled() const {
        std::vector<std::string> names;
        for (const std::string& line : LogLines("lcc")) {
            const std::string input = line.substr(line.rfind('\t') + 1);
            const std::string name = input.substr(input.find_last_of("/\\") + 1);
            names.push_back(name.substr(0, name.rfind('.')));
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    bool Linked() const { return !LogLines("q3asm").empty(); }
    std::vector<std::string> LogLines(const std::string& tool) const {
        std::vector<std::string> lines;
        if (!Exists(log)) return lines;
        for (const std::string& line : Split(ReadBytes(log), "\r\n"))
            if (line.compare(0, tool.size() + 1, tool + "\t") == 0) lines.push_back(line);
        return lines;
    }
    void ClearLog() const { DeleteFileA(log.c_str()); }

    // The last line qvmbuild prints for a module it built.
    static std::string EndLine(size_t compiled, size_t total, bool linked) {
        return "mod: " + std::to_string(compiled) + " compiled, " + std::to_string(total - compiled) +
               " up to date; " + (linked ? "linked." : "the module is up to date.") + "\r\n";
    }

    static bool EndsWith(const std::string& text, const std::string& end) {
        return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
    }

    tarnwick_test::TempDir dir;
    std::string root, project, mod, vm, module, log;
    // Put back in the reverse order of setting, when the test ends.
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};

class QvmBuildIncludes : public QvmBuildTest, public ::testing::WithParamInterface<Toolchain> {
protected:
    void SetUp() override { Prepare(GetParam()); }
};
INSTANTIATE_TEST_SUITE_P(Toolchains, QvmBuildIncludes,
                         ::testing::Values(Toolchain{"Original", "original"}, Toolchain{"Engine", "engine"}),
                         [](const ::testing::TestParamInfo<Toolchain>& info) { return info.param.name; });

// What a change makes qvmbuild do: which files it compiles again, and
// whether it links. Changes are of content: file times say nothing.
struct Change {
    const char* what;
    const char* edited;  // below the test's folder; "" for nothing
    std::vector<std::string> compiled;
    // Whether the module is linked again: only when an object or the list
    // came out other than before; `readBy` names the only build whose lcc
    // reads the edited header, and so makes another object of it.
    bool linked;
    const char* readBy;
};

TEST_P(QvmBuildIncludes, CompilesWhatAChangeReachesThroughEveryIncludeRuleAndLinksOnlyThen) {
    Result first = Run("");
    ASSERT_EQ(0, first.code) << first.output;
    EXPECT_EQ((std::vector<std::string>{"four", "one", "three", "two"}), Compiled());
    EXPECT_TRUE(Linked());
    EXPECT_TRUE(EndsWith(first.output, EndLine(4, 4, true))) << first.output;

    const std::vector<std::string> all = {"four", "one", "three", "two"};
    const Change changes[] = {
        {"nothing", "", {}, false, nullptr},
        {"a header included through a header", "proj\\mod\\local.h", {"one", "three"}, true, nullptr},
        {"a header in another folder, included by two",
         "proj\\common\\shared.h",
         {"one", "three"},
         true,
         nullptr},
        {"a header in the folder of an included file (engine build)",
         "proj\\common\\extra.h",
         {"one"},
         true,
         "engine"},
        {"a header on -I read from vm (original build)",
         "proj\\mod\\inc2\\extra.h",
         {"one"},
         true,
         "original"},
        {"a header on -I read from vm (original build), included alone",
         "proj\\orig\\o.h",
         {"two"},
         true,
         "original"},
        {"a header on -I read from the source's folder (engine build)", "orig\\o.h", {"two"}, true, "engine"},
        {"a header in a folder that an included name adds below the compiled file's (engine build)",
         "proj\\mod\\sub\\q.h",
         {"two"},
         true,
         "engine"},
        {"a header beside a source in another folder", "proj\\game\\g.h", {"four"}, true, nullptr},
        {"a source", "proj\\mod\\two.c", {"two"}, true, nullptr},
        // Every object is made again, and comes out as it was.
        {"compile.bat", "proj\\compile.bat", all, false, nullptr},
        // Not the object that was written: made again, as it was.
        {"an object", "proj\\mod\\vm\\three.asm", {"three"}, false, nullptr},
        {"a hand-written object", "proj\\mod\\stub.asm", {}, true, nullptr},
        {"a comment in the q3asm project file", "proj\\mod\\mod.q3asm", {}, false, nullptr},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        if (*change.edited) {
            const std::string path = root + "\\" + change.edited;
            const bool object = std::string(change.edited).find(".asm") != std::string::npos;
            const bool list = std::string(change.edited).find(".q3asm") != std::string::npos;
            WriteBytes(path, ReadBytes(path) + (list ? "// changed\r\n" : object ? "; changed\r\n" : "\n"));
        }
        const std::string before = ReadBytes(module);
        const uint64_t time = TimeOf(module);
        ClearLog();
        const Result result = Run("");
        ASSERT_EQ(0, result.code) << result.output;
        EXPECT_EQ(change.compiled, Compiled()) << result.output;
        const bool linked =
            change.linked && (!change.readBy || GetParam().build == std::string(change.readBy));
        EXPECT_EQ(linked, Linked()) << result.output;
        EXPECT_TRUE(EndsWith(result.output, EndLine(change.compiled.size(), 4, linked))) << result.output;
        if (!linked) {
            // An up-to-date module is left as it is.
            EXPECT_EQ(time, TimeOf(module));
            EXPECT_EQ(before, ReadBytes(module));
        }
    }

    // A module that is missing, or not the one written, is linked again
    // from the objects there are.
    for (const char* what : {"missing", "written over"}) {
        SCOPED_TRACE(what);
        if (what == std::string("missing"))
            ASSERT_TRUE(DeleteFileA(module.c_str()));
        else
            WriteBytes(module, "; another project's module\r\n");
        ClearLog();
        const Result relink = Run("");
        ASSERT_EQ(0, relink.code) << relink.output;
        EXPECT_TRUE(Compiled().empty());
        EXPECT_TRUE(Linked());
        EXPECT_TRUE(EndsWith(relink.output, EndLine(0, 4, true))) << relink.output;
        // The original module header, whichever build linked it.
        EXPECT_EQ(std::string("\x44\x14\x72\x12", 4), ReadBytes(module).substr(0, 4));
    }
}

// The first file that does not compile stops the build: no further job
// starts, the one running ends and is printed, the failed file's object
// and the module and its copy are removed, and the report names the file.
TEST_F(QvmBuildTest, AFailureStartsNoFurtherJobAndLeavesNoModule) {
    WriteModule({"../one.c", "../two.c", "../three.c", "../four.c", "../five.c", "../six.c"});
    // one.c takes seconds, two.c fails at once.
    std::string padding;
    for (int i = 0; i < 6000; ++i) padding += "/* a long file, to keep lcc busy a while */\n";
    WriteBytes(mod + "\\one.c", "int one;\n" + padding);
    WriteBytes(mod + "\\two.c", "#error STANDIN_FAIL\n");
    for (const char* name : {"three", "four", "five", "six"})
        WriteBytes(mod + "\\" + name + ".c", std::string("int ") + name + ";\n");
    ASSERT_TRUE(CreateDirectoryA(vm.c_str(), nullptr));
    // An object of an earlier build of two.c, a module and its copy.
    WriteBytes(vm + "\\two.asm", "; source of an earlier two.c\r\n");
    WriteBytes(module, "; an earlier module\r\n");
    const std::string copy = root + "\\out\\copy.qvm", report = root + "\\out\\failed.txt";
    WriteBytes(copy, "; an earlier module\r\n");
    ScopedEnvironment cost("STANDIN_LCC_COST_US_PER_BYTE", "10");

    const Result result = Run("-j 2 -c \"" + copy + "\" -r \"" + report + "\"");
    EXPECT_EQ(1, result.code) << result.output;
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), Compiled()) << result.output;
    EXPECT_FALSE(Linked());
    const std::vector<std::string> lines = Split(result.output, "\r\n");
    ASSERT_GE(lines.size(), 3u) << result.output;
    EXPECT_EQ("[1/6] ../two.c", lines[0]) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("#error STANDIN_FAIL")) << result.output;
    EXPECT_NE(std::string::npos, result.output.find("[2/6] ../one.c\r\n")) << result.output;
    EXPECT_TRUE(EndsWith(result.output, "\r\nmod: ../two.c did not compile.\r\n")) << result.output;
    EXPECT_FALSE(Exists(vm + "\\two.asm"));
    EXPECT_TRUE(Exists(vm + "\\one.asm"));
    EXPECT_FALSE(Exists(module));
    EXPECT_FALSE(Exists(copy));
    EXPECT_EQ("mod: ../two.c did not compile.\r\n", ReadBytes(report));
}

// What fails outside the compiles fails the build too.
TEST_F(QvmBuildTest, ALinkThatFailsOrACompilerNotFoundLeavesNoModule) {
    const std::string copy = root + "\\out\\copy.qvm";
    // The q3asm project file names an object that nothing makes, outside
    // the folder of the compiles (as the hand-written system-call stubs
    // are).
    WriteModule({"../one.c"}, "..\\missing\r\n");
    WriteBytes(module, "; an earlier module\r\n");
    WriteBytes(copy, "; an earlier module\r\n");
    Result result = Run("-c \"" + copy + "\"");
    EXPECT_EQ(1, result.code) << result.output;
    EXPECT_TRUE(Linked());
    EXPECT_NE(std::string::npos, result.output.find("Error opening ..\\missing.asm")) << result.output;
    EXPECT_TRUE(EndsWith(result.output, "mod: the link failed (q3asm ended with exit code 1).\r\n"))
        << result.output;
    EXPECT_FALSE(Exists(module));
    EXPECT_FALSE(Exists(copy));
    // Nothing of the link is left beside the module.
    EXPECT_EQ("", OnlyNames(root + "\\out"));

    // A compile rule whose compiler is nowhere: the build says so.
    WriteModule({"../one.c", "../two.c"});
    WriteBytes(module, "; an earlier module\r\n");
    ClearLog();
    result = RunLine("mod \"" + module + "\" \"nolcc -DQ3_VM -S -Wf-target=bytecode\"");
    EXPECT_EQ(1, result.code) << result.output;
    EXPECT_FALSE(Exists(log));
    EXPECT_TRUE(EndsWith(result.output, "mod: ../one.c could not be compiled: nolcc was not found.\r\n"))
        << result.output;
    EXPECT_FALSE(Exists(module));
}

// A batch that a person has changed runs as it stands, in the subproject's
// folder, with its output as it comes; the module it makes is its own.
TEST_F(QvmBuildTest, ABatchWithLinesOfItsOwnRunsAsItStands) {
    const struct {
        const char* line;  // put before "call ..\compile ../two.c"
        const char* message;
    } cases[] = {
        {"echo compiling", "mod\\mod.bat has lines of its own (line 8): it is run as it stands.\r\n"},
        {"call ..\\compile \"../two.c\"",
         "mod\\mod.bat has lines of its own (line 8): it is run as it stands.\r\n"},
        {"rem q3asm -f ../mod comes later", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        WriteModule({"../one.c", "../two.c", "../three.c"});
        std::string batch = ReadBytes(mod + "\\mod.bat");
        const std::string call = "call ..\\compile ../two.c";
        batch.replace(batch.find(call), 0, std::string(c.line) + "\r\n");
        WriteBytes(mod + "\\mod.bat", batch);
        WriteBytes(module, "; an earlier module\r\n");
        ClearLog();
        const Result result = Run("");
        EXPECT_EQ(0, result.code) << result.output;
        if (c.message) {
            EXPECT_EQ(0u, result.output.find(c.message)) << result.output;
            EXPECT_NE(std::string::npos, result.output.find("one begins")) << result.output;
            EXPECT_TRUE(Linked());
        } else {
            // A remark is no line of its own.
            EXPECT_TRUE(EndsWith(result.output, EndLine(3, 3, true))) << result.output;
        }
        // The original module header: the original q3asm writes no other.
        EXPECT_EQ(std::string("\x44\x14\x72\x12", 4), ReadBytes(module).substr(0, 4));
    }
    // No link line at all: the batch runs, and makes no module.
    WriteBytes(mod + "\\mod.bat", "cd vm\r\ncall ..\\compile ../one.c\r\ncd ..\r\n");
    const Result result = Run("");
    EXPECT_EQ(1, result.code);
    EXPECT_EQ(0u,
              result.output.find("mod\\mod.bat has no line \"q3asm -f ../mod\": it is run as it stands.\r\n"))
        << result.output;
    EXPECT_FALSE(Exists(module));
}

// Jobs run as many at a time as -j, else QVMBUILD_JOBS, else the number of
// processors says; each job's output comes whole, after its count.
TEST_F(QvmBuildTest, JobsRunTogetherAsToldAndEachOneIsPrintedWhole) {
    const std::vector<std::string> names = {"one", "two", "three", "five"};
    WriteModule({"../one.c", "../two.c", "../three.c", "../five.c"});
    // Each compile takes a good part of a second.
    std::string padding;
    for (int i = 0; i < 1500; ++i) padding += "/* some lines, to keep lcc busy a while */\n";
    for (const std::string& name : names)
        WriteBytes(mod + "\\" + name + ".c", "int " + name + ";\n" + padding);
    ScopedEnvironment cost("STANDIN_LCC_COST_US_PER_BYTE", "10");
    const std::string spans = root + "\\spans.log";
    ScopedEnvironment told("STANDIN_SPANS", spans);
    const DWORD processors = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);

    const struct {
        const char* options;
        const char* variable;  // QVMBUILD_JOBS; nullptr: not set
        bool together;
    } cases[] = {
        {"-j 2", nullptr, true}, {"-j1", "2", false},           {"", "2", true},
        {"", "1", false},        {"", nullptr, processors > 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " QVMBUILD_JOBS=" + (c.variable ? c.variable : "(not set)"));
        RemoveTree(vm);
        DeleteFileA(spans.c_str());
        ScopedEnvironment jobs("QVMBUILD_JOBS", c.variable);
        const Result result = Run(c.options);
        ASSERT_EQ(0, result.code) << result.output;

        // Each count with its file; the compiles say nothing.
        const std::vector<std::string> lines = Split(result.output, "\r\n");
        ASSERT_EQ(4 + 2u, lines.size()) << result.output;
        std::vector<std::string> seen;
        for (size_t k = 0; k < 4; ++k) {
            const std::string prefix = "[" + std::to_string(k + 1) + "/4] ../";
            ASSERT_EQ(prefix, lines[k].substr(0, prefix.size())) << result.output;
            seen.push_back(lines[k].substr(prefix.size(), lines[k].size() - prefix.size() - 2));
        }
        std::sort(seen.begin(), seen.end());
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, seen);
        EXPECT_EQ(EndLine(4, 4, true), lines[4] + "\r\n");

        // Whether any two compiles ran at the same time.
        std::vector<std::pair<long long, long long>> ran;
        for (const std::string& line : Split(ReadBytes(spans), "\r\n")) {
            const std::vector<std::string> fields = Split(line, "\t");
            if (fields.size() == 4 && fields[0] == "lcc")
                ran.emplace_back(std::stoll(fields[2]), std::stoll(fields[3]));
        }
        ASSERT_EQ(4u, ran.size());
        bool together = false;
        for (const auto& a : ran)
            for (const auto& b : ran)
                if (&a != &b && a.first < b.second && b.first < a.second) together = true;
        EXPECT_EQ(c.together, together);
    }
}

// A bad number of jobs, or a command line qvmbuild does not take, is
// refused before anything runs.
TEST_F(QvmBuildTest, ABadNumberOfJobsOrCommandLineIsRefused) {
    const std::string rest = " mod \"" + module + "\" \"" + kRule + "\"";
    const char kThree[] = "qvmbuild: each module needs its subproject, its path and its compile rule.";
    const struct {
        std::string arguments;
        const char* variable;  // QVMBUILD_JOBS
        const char* message;
    } cases[] = {
        {"-j 0" + rest, nullptr, "qvmbuild: -j takes a number of jobs from 1 to 1024, not \"0\"."},
        {"-j x" + rest, nullptr, "qvmbuild: -j takes a number of jobs from 1 to 1024, not \"x\"."},
        {"-j -2" + rest, nullptr, "qvmbuild: -j takes a number of jobs from 1 to 1024, not \"-2\"."},
        {"-j 1025" + rest, nullptr, "qvmbuild: -j takes a number of jobs from 1 to 1024, not \"1025\"."},
        {"-j 99999999999" + rest, nullptr,
         "qvmbuild: -j takes a number of jobs from 1 to 1024, not \"99999999999\"."},
        {rest + " -j", nullptr, "qvmbuild: -j needs a number of jobs."},
        {rest, "two", "qvmbuild: QVMBUILD_JOBS takes a number of jobs from 1 to 1024, not \"two\"."},
        {rest, "0", "qvmbuild: QVMBUILD_JOBS takes a number of jobs from 1 to 1024, not \"0\"."},
        {rest, " 2", "qvmbuild: QVMBUILD_JOBS takes a number of jobs from 1 to 1024, not \" 2\"."},
        {"-x" + rest, nullptr, "qvmbuild: unknown option -x."},
        {"-c" + rest, nullptr, kThree},
        {"mod", nullptr, kThree},
        {rest + " more", nullptr, kThree},
        {"-c \"" + root + "\\out\\copy.qvm\"" + rest + rest, nullptr,
         "qvmbuild: -c names the copy of the game module, and no module is game's."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        ScopedEnvironment jobs("QVMBUILD_JOBS", c.variable);
        const Result result = RunLine(c.arguments);
        EXPECT_EQ(2, result.code) << result.output;
        EXPECT_EQ(0u, result.output.find(c.message)) << result.output;
        EXPECT_NE(std::string::npos, result.output.find("\r\nusage: qvmbuild ")) << result.output;
        EXPECT_FALSE(Exists(log));
        EXPECT_FALSE(Exists(vm));
    }
}

// The copy of the game module (qagame.qvm beside game.qvm) is made again
// when it is missing or not the module's bytes, whatever its time says, and
// left alone otherwise.
TEST_F(QvmBuildTest, TheCopyFollowsTheModule) {
    // The copy belongs to the game module: a small one of its own.
    const std::string gameDir = project + "\\game";
    WriteBytes(gameDir + "\\game.bat",
               "if not exist vm md vm\r\ncd vm\r\ncall ..\\compile ../g.c\r\nq3asm -f ../game\r\ncd ..");
    WriteBytes(gameDir + "\\game.q3asm", "-o \"" + module + "\"\r\ng\r\n");
    WriteBytes(gameDir + "\\g.c", "int g;\n");
    const std::string copy = root + "\\out\\copy.qvm";
    auto run = [&] { return RunLine("-c \"" + copy + "\" game \"" + module + "\" \"" + kRule + "\""); };
    Result result = run();
    ASSERT_EQ(0, result.code) << result.output;
    const std::string built = ReadBytes(module);
    EXPECT_EQ(built, ReadBytes(copy));
    const uint64_t moduleTime = TimeOf(module);

    std::string sameSize = built;
    sameSize[0] = sameSize[0] == 'x' ? 'y' : 'x';
    const struct {
        const char* what;
        const std::string* bytes;  // of the copy; nullptr: no copy
        int64_t age;               // of the copy against the module, in minutes
        bool copied;
    } cases[] = {
        {"missing", nullptr, 0, true},
        // Of the same size and time it would pass for the copy recorded:
        // size and time speak for a file once the build has settled them.
        {"other bytes of the same size, older", &sameSize, -5, true},
        {"other bytes, newer", &sameSize, 5, true},
        {"the module's bytes, older", &built, -5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileA(copy.c_str());
        if (c.bytes) {
            WriteBytes(copy, *c.bytes);
            SetTime(copy, moduleTime + c.age * static_cast<int64_t>(kMinute));
        }
        const uint64_t before = TimeOf(copy);
        result = run();
        ASSERT_EQ(0, result.code) << result.output;
        EXPECT_EQ(built, ReadBytes(copy));
        if (!c.copied) {
            EXPECT_EQ(before, TimeOf(copy));
        }
        // The module itself is up to date and left as it is.
        EXPECT_EQ(moduleTime, TimeOf(module));
        EXPECT_TRUE(EndsWith(result.output, "game: 0 compiled, 1 up to date; the module is up to date.\r\n"))
            << result.output;
    }
}

// An object that the list names in the module's vm and no compile line
// makes (its C file renamed, say) is refused, whatever lies there: a clean
// build could not open it. An object that the build made and no line makes
// any more is forgotten and removed.
TEST_F(QvmBuildTest, AnObjectNoCompileLineMakesIsRefusedAndAnOldOneRemoved) {
    ASSERT_EQ(0, Run("").code);
    ASSERT_TRUE(Exists(vm + "\\two.asm"));
    // two.c renamed to deux.c, in the batch only.
    WriteBytes(mod + "\\deux.c", ReadBytes(mod + "\\two.c"));
    WriteModule({"../one.c", "../deux.c", "../three.c", "../../game/four.c"});
    std::string list = ReadBytes(mod + "\\mod.q3asm");
    list.replace(list.find("deux"), 4, "two");
    WriteBytes(mod + "\\mod.q3asm", list);
    const std::string report = root + "\\out\\failed.txt";
    Result result = Run("-r \"" + report + "\"");
    EXPECT_EQ(1, result.code) << result.output;
    const std::string refusal =
        "mod: mod\\mod.q3asm line 4 names two, which no compile line of mod\\mod.bat makes: a clean build "
        "could not open two.asm.\r\n";
    EXPECT_TRUE(EndsWith(result.output, refusal)) << result.output;
    EXPECT_EQ(refusal, ReadBytes(report));
    EXPECT_FALSE(Exists(vm + "\\two.asm"));
    EXPECT_FALSE(Exists(module));

    WriteModule({"../one.c", "../deux.c", "../three.c", "../../game/four.c"});
    ClearLog();
    result = Run("");
    EXPECT_EQ(0, result.code) << result.output;
    EXPECT_EQ((std::vector<std::string>{"deux"}), Compiled()) << result.output;
}

// Headers are followed where each build of lcc finds them beyond the
// rule's -I folders: the original one's "include" folder (read from where
// it runs) and the folders of INCLUDE, split at ";" whatever blanks and
// brackets their names hold.
TEST_F(QvmBuildTest, HeadersOnIncludeAndInTheCompilersIncludeFolderAreFollowed) {
    const std::string barInc = root + "\\Program Files (x86)\\BarInc";
    for (const std::string& d : {root + "\\Program Files (x86)", barInc, vm, vm + "\\include"})
        ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
    WriteBytes(barInc + "\\barinc.h", "int barinc;\n");
    WriteBytes(vm + "\\include\\drv.h", "int drv;\n");
    WriteBytes(mod + "\\one.c", ReadBytes(mod + "\\one.c") + "#include <barinc.h>\n");
    WriteBytes(mod + "\\two.c", ReadBytes(mod + "\\two.c") + "#include <drv.h>\n");
    ScopedEnvironment include("INCLUDE", barInc + ";" + root + "\\Another Folder");
    ASSERT_EQ(0, Run("").code);
    const struct {
        std::string edited;
        std::vector<std::string> compiled;
    } changes[] = {
        {barInc + "\\barinc.h", {"one"}},
        {vm + "\\include\\drv.h", {"two"}},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.edited);
        WriteBytes(change.edited, ReadBytes(change.edited) + "int more;\n");
        ClearLog();
        const Result result = Run("");
        EXPECT_EQ(0, result.code) << result.output;
        EXPECT_EQ(change.compiled, Compiled()) << result.output;
        EXPECT_TRUE(Linked());
    }
}

// The module folder is held once, however the modules spell it: a build
// whose two modules name one folder in two spellings does not wait for
// itself.
TEST_F(QvmBuildTest, AFolderInTwoSpellingsIsHeldOnce) {
    const std::string folder = root + "\\Output Folder";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    char shortName[MAX_PATH] = {};
    ASSERT_NE(0u, GetShortPathNameA(folder.c_str(), shortName, MAX_PATH));
    ASSERT_NE(folder, std::string(shortName));
    ASSERT_TRUE(CreateDirectoryA((project + "\\two").c_str(), nullptr));
    WriteBytes(project + "\\two\\compile.bat", kCompileBat);
    WriteBytes(project + "\\two\\two.bat",
               "@echo off\r\nif not exist vm md vm\r\ncd vm\r\ncall ..\\compile ../../mod/three.c\r\n"
               "@if errorlevel 1 goto quit\r\nq3asm -f ../two\r\n:quit\r\ncd ..");
    const std::string first = folder + "\\mod.qvm", second = std::string(shortName) + "\\two.qvm";
    module = first;
    WriteModule({"../one.c", "../two.c", "../three.c", "../../game/four.c"});
    WriteBytes(project + "\\two\\two.q3asm", "-o \"" + second + "\"\r\nthree\r\n");
    const Result result =
        RunLine("mod \"" + first + "\" \"" + kRule + "\" two \"" + second + "\" \"" + kRule + "\"");
    EXPECT_EQ(0, result.code) << result.output;
    EXPECT_EQ(std::string::npos, result.output.find("waiting")) << result.output;
    EXPECT_TRUE(Exists(first));
    EXPECT_TRUE(Exists(folder + "\\two.qvm"));
}

// A build that waits for another says every ten seconds whom it waits for,
// as the holder left its process and project beside the lock.
TEST_F(QvmBuildTest, AWaitingBuildSaysWhomItWaitsFor) {
    HANDLE lock =
        CreateFileA((root + "\\out\\qvmbuild.lock").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    WriteBytes(root + "\\out\\qvmbuild.holder", "4242\tC:\\mods\\other\r\n");
    std::thread release([lock] {
        Sleep(11500);
        CloseHandle(lock);
    });
    const Result result = Run("");
    release.join();
    EXPECT_EQ(0, result.code) << result.output;
    EXPECT_EQ(
        0u, result.output.find("Another build is writing to " + root +
                               "\\out: waiting for the build of process 4242, project C:\\mods\\other.\r\n"))
        << result.output;
    EXPECT_NE(std::string::npos,
              result.output.find("Still waiting for the build of process 4242, project C:\\mods\\other.\r\n"))
        << result.output;
    EXPECT_TRUE(Exists(module));
    // The holder's note goes with its hold.
    EXPECT_FALSE(Exists(root + "\\out\\qvmbuild.holder"));
}

// A lock that cannot be opened for another reason than a build's hold is an
// error that names it, and the build changes nothing; a failure while the
// build is prepared is reported, and under the hold leaves no module.
TEST_F(QvmBuildTest, AHoldThatCannotBeTakenChangesNothingAndAFailureBeforeTheCompilesLeavesNoModule) {
    ASSERT_EQ(0, Run("").code);
    const std::string before = ReadBytes(module), report = root + "\\out\\failed.txt";
    const std::string lock = root + "\\out\\qvmbuild.lock";
    WriteBytes(lock, "");
    ASSERT_TRUE(SetFileAttributesA(lock.c_str(), FILE_ATTRIBUTE_READONLY));
    Result result = Run("-r \"" + report + "\"");
    SetFileAttributesA(lock.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(lock.c_str());
    EXPECT_EQ(1, result.code) << result.output;
    const std::string refusal =
        "qvmbuild: " + root + "\\out could not be held for this build: " + lock + " is read-only.\r\n";
    EXPECT_EQ(refusal, result.output);
    EXPECT_EQ(refusal, ReadBytes(report));
    EXPECT_EQ(before, ReadBytes(module));
    // A folder where the lock would be: no build's hold, and refused as the
    // system refuses it.
    ASSERT_TRUE(CreateDirectoryA(lock.c_str(), nullptr));
    result = Run("");
    RemoveDirectoryA(lock.c_str());
    EXPECT_EQ(1, result.code) << result.output;
    EXPECT_EQ(0u, result.output.find("qvmbuild: " + root + "\\out could not be held for this build: " + lock +
                                     ": "))
        << result.output;
    EXPECT_EQ(before, ReadBytes(module));

    ASSERT_TRUE(DeleteFileA((mod + "\\mod.q3asm").c_str()));
    result = Run("-r \"" + report + "\"");
    EXPECT_EQ(1, result.code) << result.output;
    EXPECT_EQ(0u, ReadBytes(report).find("mod: " + mod + "\\mod.q3asm could not be read: "))
        << ReadBytes(report);
    EXPECT_FALSE(Exists(module));
}

// A build that changed nothing reads no object or module it wrote: their
// facts were settled when they were written.
TEST_F(QvmBuildTest, ABuildThatChangedNothingReadsNoObjectOrModule) {
    ASSERT_EQ(0, Run("").code);
    // Unreadable files are as good as missing to a build that reads them:
    // held open with no sharing, an object read again would compile again.
    std::vector<HANDLE> held;
    for (const std::string& path : {vm + "\\one.asm", vm + "\\two.asm", module}) {
        held.push_back(CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_NE(INVALID_HANDLE_VALUE, held.back()) << path;
    }
    ClearLog();
    const Result result = Run("");
    for (HANDLE h : held) CloseHandle(h);
    EXPECT_EQ(0, result.code) << result.output;
    EXPECT_TRUE(Compiled().empty()) << result.output;
    EXPECT_FALSE(Linked());
    EXPECT_TRUE(EndsWith(result.output, EndLine(0, 4, false))) << result.output;
}

}  // namespace

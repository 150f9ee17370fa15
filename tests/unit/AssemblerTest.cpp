// The module header: whichever build of q3asm links a module, it comes out
// with the header the original game loads. The stand-in q3asm plays both
// builds: the original one, which refuses -vq3, and the engine project's,
// which writes a newer header unless given -vq3.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::Split;
using tarnwick_test::WriteBytes;

const DWORD kRunLimitMs = 60000;
const uint32_t kVmMagic = 0x12721444, kVmMagicVer2 = 0x12721445;

uint32_t Int(const std::string& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// A module that holds a stub object only, linked in <root>\proj\mod\vm:
//   <root>\proj\mod\mod.bat, mod.q3asm, stub.asm
//   <root>\out\mod.qvm    the module
//   <root>\bin_nt         the stand-in q3asm, on PATH
class ModuleHeader : public ::testing::Test {
protected:
    void SetUp() override {
        root = dir.path();
        project = root + "\\proj";
        vm = project + "\\mod\\vm";
        module = root + "\\out\\mod.qvm";
        log = root + "\\standins.log";
        for (const char* d : {"proj", "proj\\mod", "proj\\mod\\vm", "out", "bin_nt"})
            ASSERT_TRUE(CreateDirectoryA((root + "\\" + d).c_str(), nullptr)) << d;
        std::string why;
        ASSERT_TRUE(
            PlaceProgram(ProgramDirectory() + "\\standins\\q3asm.exe", root + "\\bin_nt\\q3asm.exe", why))
            << why;
        char path[32767] = {};
        GetEnvironmentVariableA("PATH", path, sizeof path);
        environment.push_back(std::make_unique<ScopedEnvironment>("PATH", root + "\\bin_nt;" + path));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", log));
        WriteBytes(project + "\\mod\\mod.bat",
                   "if not exist vm md vm\r\ncd vm\r\nq3asm -f ../mod\r\n:quit\r\ncd ..");
        WriteBytes(project + "\\mod\\mod.q3asm", "-o \"" + module + "\"\r\n..\\stub\r\n");
        WriteBytes(project + "\\mod\\stub.asm", "code\r\n");
    }
    void TearDown() override { environment.clear(); }

    // The arguments of each q3asm run that the stand-in logged.
    std::vector<std::string> Assemblies() const {
        std::vector<std::string> runs;
        for (const std::string& line : Split(ReadBytes(log), "\r\n")) {
            const std::vector<std::string> fields = Split(line, "\t");
            if (fields.size() < 2 || fields[0] != "q3asm") continue;
            std::string arguments;
            for (size_t i = 2; i < fields.size(); ++i) arguments += (i > 2 ? " " : "") + fields[i];
            runs.push_back(arguments);
        }
        return runs;
    }

    tarnwick_test::TempDir dir;
    std::string root, project, vm, module, log;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};

TEST_F(ModuleHeader, TheStandInPlaysBothBuildsOfQ3asm) {
    const struct Case {
        const char* build;
        const char* arguments;
        const char* list;  // after the output line
        DWORD code;
        uint32_t magic;       // 0: no module
        uint32_t headerSize;  // the code's offset
        const char* answer;   // in its output
    } cases[] = {
        {"original", "-f ../mod", "..\\stub\r\n", 0, kVmMagic, 32, ""},
        {"original", "-vq3 -f ../mod", "..\\stub\r\n", 1, 0, 0, "Unknown option: -vq3"},
        {"original", "-vq3", "", 1, 0, 0, "Unknown option: -vq3"},
        {"engine", "-f ../mod", "..\\stub\r\n", 0, kVmMagicVer2, 36, ""},
        {"engine", "-vq3 -f ../mod", "..\\stub\r\n", 0, kVmMagic, 32, ""},
        {"engine", "-vq3", "", 1, 0, 0, "No file to assemble"},
        // Only -o is read from the list: anything else there is an object.
        {"engine", "-f ../mod", "-vq3\r\n..\\stub\r\n", 1, 0, 0, "Error opening -vq3.asm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.build) + " q3asm " + c.arguments);
        DeleteFileA(module.c_str());
        WriteBytes(project + "\\mod\\mod.q3asm", "-o \"" + module + "\"\r\n" + c.list);
        ScopedEnvironment build("STANDIN_Q3ASM_BUILD", c.build);
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            root + "\\bin_nt\\q3asm.exe", std::string("q3asm ") + c.arguments, vm, kRunLimitMs);
        ASSERT_TRUE(run.started) << run.why;
        EXPECT_EQ(c.code, run.code) << run.output;
        EXPECT_NE(std::string::npos, run.output.find(c.answer)) << run.output;
        const std::string bytes =
            GetFileAttributesA(module.c_str()) == INVALID_FILE_ATTRIBUTES ? "" : ReadBytes(module);
        if (!c.magic) {
            EXPECT_EQ("", bytes);
            continue;
        }
        ASSERT_GT(bytes.size(), c.headerSize);
        EXPECT_EQ(c.magic, Int(bytes, 0));
        EXPECT_EQ(c.headerSize, Int(bytes, 8));
        // The code, then the data and lit segments, which end the file; the
        // lit segment ends with what the link read.
        const uint32_t data = Int(bytes, 16);
        EXPECT_LE(c.headerSize + Int(bytes, 12), data);
        EXPECT_EQ(bytes.size(), data + Int(bytes, 20) + Int(bytes, 24));
        EXPECT_EQ(data + Int(bytes, 20), bytes.find("; stand-in qvm"));
    }
}

// Measured with both real builds: an object that cannot be read stops the
// link before anything is written, so the module of before stays; a module
// in folders that do not exist yet is written, the folders made.
TEST_F(ModuleHeader, TheStandInStopsAtAMissingObjectAndMakesTheModulesFolders) {
    const std::string deeper = root + "\\out\\new\\deeper\\mod.qvm";
    for (const char* build : {"original", "engine"}) {
        SCOPED_TRACE(build);
        ScopedEnvironment q3asm("STANDIN_Q3ASM_BUILD", build);
        ScopedEnvironment lcc("STANDIN_LCC_BUILD", build);
        WriteBytes(module, "the module of before");
        WriteBytes(project + "\\mod\\mod.q3asm", "-o \"" + module + "\"\r\n..\\stub\r\nnosuch\r\n");
        tarnwick_test::Captured run =
            tarnwick_test::RunCaptured(root + "\\bin_nt\\q3asm.exe", "q3asm -f ../mod", vm, kRunLimitMs);
        ASSERT_TRUE(run.started) << run.why;
        EXPECT_EQ(1u, run.code) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("Error opening nosuch.asm: No such file or directory"))
            << run.output;
        EXPECT_EQ("the module of before", ReadBytes(module));

        tarnwick_test::RemoveTree(root + "\\out\\new");
        WriteBytes(project + "\\mod\\mod.q3asm", "-o \"" + deeper + "\"\r\n..\\stub\r\n");
        run = tarnwick_test::RunCaptured(root + "\\bin_nt\\q3asm.exe", "q3asm -f ../mod", vm, kRunLimitMs);
        ASSERT_TRUE(run.started) << run.why;
        EXPECT_EQ(0u, run.code) << run.output;
        EXPECT_NE(GetFileAttributesA(deeper.c_str()), INVALID_FILE_ATTRIBUTES) << run.output;
    }
}

TEST_F(ModuleHeader, QvmbuildLinksTheOriginalHeaderWithEitherBuild) {
    const struct Case {
        const char* build;
        const char* link;  // what the link ran
    } cases[] = {
        {"original", "-f qvmbuild-link-mod"},
        // The engine project's build writes the map only when asked.
        {"engine", "-vq3 -m -f qvmbuild-link-mod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.build);
        DeleteFileA(module.c_str());
        DeleteFileA(log.c_str());
        ScopedEnvironment build("STANDIN_Q3ASM_BUILD", c.build);
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            ProgramDirectory() + "\\qvmbuild.exe", "qvmbuild mod \"" + module + "\" \"lcc -DQ3_VM -S\"",
            project, kRunLimitMs);
        ASSERT_TRUE(run.started) << run.why;
        EXPECT_EQ(0u, run.code) << run.output;
        EXPECT_EQ(std::vector<std::string>{c.link}, Assemblies());
        const std::string bytes = ReadBytes(module);
        ASSERT_GT(bytes.size(), 32u) << run.output;
        EXPECT_EQ(kVmMagic, Int(bytes, 0));
        EXPECT_EQ(32u, Int(bytes, 8));
    }
}

}  // namespace

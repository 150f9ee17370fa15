// A failed compile opens at its line: qvmbuild repeats each message of the
// toolchain as "<full path>(<line>): error|warning: <message>", and the build
// task that New Mod and Add Mod write into a mod (.vscode\tasks.json) reads
// those lines with its problem matcher. The messages come from the stand-in
// toolchain in the real tools' forms, for both builds, through Wine's cmd;
// the matcher is the one read from the written file.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/EditorTasks.h"
#include "qvmbuild/Diagnostics.h"
#include "res/resource.h"
#include "support/MainDialogFixture.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ModalRun;
using tarnwick_test::PlaceProgram;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::Split;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// How long one run may take before the test gives up on it; never a speed
// goal.
const DWORD kRunLimitMs = 60000;

// ---- A small JSON reader: what an editor needs of tasks.json ----

struct Json {
    enum Type { kNull, kBool, kNumber, kString, kArray, kObject } type = kNull;
    std::string text;  // a string's value, a number's or a literal's spelling
    std::vector<Json> items;
    std::vector<std::pair<std::string, Json>> members;

    // The member `name` of an object; a null value when there is none.
    const Json& operator[](const std::string& name) const {
        static const Json none;
        for (const auto& member : members)
            if (member.first == name) return member.second;
        return none;
    }
};

class JsonReader {
public:
    explicit JsonReader(const std::string& text) : m_text(text) {}

    // The whole text as one value; false when it is not JSON.
    bool Read(Json& value) {
        if (!Value(value)) return false;
        Blanks();
        return m_at == m_text.size();
    }

private:
    void Blanks() {
        while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
    }
    bool Take(char c) {
        Blanks();
        if (m_at >= m_text.size() || m_text[m_at] != c) return false;
        ++m_at;
        return true;
    }
    bool String(std::string& out) {
        if (!Take('"')) return false;
        out.clear();
        while (m_at < m_text.size() && m_text[m_at] != '"') {
            char c = m_text[m_at++];
            if (static_cast<unsigned char>(c) < ' ') return false;
            if (c == '\\') {
                if (m_at >= m_text.size()) return false;
                const char e = m_text[m_at++];
                const std::string from = "\"\\/bfnrt", to = "\"\\/\b\f\n\r\t";
                const size_t i = from.find(e);
                if (i == std::string::npos) return false;  // \u is not needed here
                c = to[i];
            }
            out += c;
        }
        return Take('"');
    }
    bool Value(Json& value) {
        Blanks();
        if (m_at >= m_text.size()) return false;
        const char c = m_text[m_at];
        if (c == '"') {
            value.type = Json::kString;
            return String(value.text);
        }
        if (c == '[') {
            value.type = Json::kArray;
            ++m_at;
            if (Take(']')) return true;
            do {
                value.items.emplace_back();
                if (!Value(value.items.back())) return false;
            } while (Take(','));
            return Take(']');
        }
        if (c == '{') {
            value.type = Json::kObject;
            ++m_at;
            if (Take('}')) return true;
            do {
                std::string name;
                if (!String(name) || !Take(':')) return false;
                value.members.emplace_back(name, Json());
                if (!Value(value.members.back().second)) return false;
            } while (Take(','));
            return Take('}');
        }
        const size_t start = m_at;
        while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) ||
                                        m_text[m_at] == '-' || m_text[m_at] == '.'))
            ++m_at;
        value.text = m_text.substr(start, m_at - start);
        if (value.text == "true" || value.text == "false") {
            value.type = Json::kBool;
            return true;
        }
        if (value.text == "null") return true;
        value.type = Json::kNumber;
        return !value.text.empty() && (value.text[0] == '-' || std::isdigit(static_cast<unsigned char>(c)));
    }

    const std::string& m_text;
    size_t m_at = 0;
};

// ---- The problem matcher of a tasks.json ----

struct Problem {
    std::string file;
    int line = 0;
    std::string severity;
    std::string message;

    bool operator==(const Problem& other) const {
        return fw::EqualNoCase(file, other.file) && line == other.line && severity == other.severity &&
               message == other.message;
    }
};

std::ostream& operator<<(std::ostream& out, const Problem& problem) {
    return out << problem.file << "(" << problem.line << "): " << problem.severity << ": " << problem.message;
}

// The matcher of the file's default build task, as an editor reads it: its
// pattern's expression and which group holds what. The expression keeps to
// what both JavaScript and ECMAScript std::regex read alike.
struct Matcher {
    std::regex expression;
    int file = 0, line = 0, severity = 0, message = 0;
    std::string fileLocation;

    // Each output line that the expression matches, in order, as the
    // editor's terminal hands it on: without its line end.
    std::vector<Problem> Apply(const std::string& output) const {
        std::vector<Problem> problems;
        for (std::string text : Split(output, "\n")) {
            if (!text.empty() && text.back() == '\r') text.pop_back();
            std::smatch match;
            if (!std::regex_search(text, match, expression)) continue;
            problems.push_back({match[file], std::stoi(match[line]), match[severity], match[message]});
        }
        return problems;
    }
};

// Reads tasks.json and its default build task's matcher; a failure of the
// test when the file is not what an editor can use.
bool ReadMatcher(const std::string& tasksJson, Matcher& matcher) {
    Json root;
    if (!JsonReader(ReadBytes(tasksJson)).Read(root)) {
        ADD_FAILURE() << tasksJson << " is not JSON:\n" << ReadBytes(tasksJson);
        return false;
    }
    for (const Json& task : root["tasks"].items) {
        if (task["group"]["kind"].text != "build" || task["group"]["isDefault"].text != "true") continue;
        const Json& pattern = task["problemMatcher"]["pattern"];
        try {
            matcher.expression = std::regex(pattern["regexp"].text, std::regex::ECMAScript);
        } catch (const std::regex_error& e) {
            ADD_FAILURE() << pattern["regexp"].text << ": " << e.what();
            return false;
        }
        matcher.file = std::stoi("0" + pattern["file"].text);
        matcher.line = std::stoi("0" + pattern["line"].text);
        matcher.severity = std::stoi("0" + pattern["severity"].text);
        matcher.message = std::stoi("0" + pattern["message"].text);
        matcher.fileLocation = task["problemMatcher"]["fileLocation"].text;
        return true;
    }
    ADD_FAILURE() << tasksJson << " has no default build task";
    return false;
}

// ---- The editor's lines, case by case ----

struct Output {
    const char* what;
    const char* output;
    bool failed;  // the compile's
    const char* lines;
};

// A compile in C:\m\game\vm: the names the tools print, with drives, blanks
// and colons where they may stand, and lines that are no messages.
TEST(DiagnosticLines, CompileMessagesNameTheFileAndLineTheyStandAt) {
    const Output cases[] = {
        {"lcc", "../g_main.c:12: syntax error; found `x' expecting `;'\r\n", true,
         "C:\\m\\game\\g_main.c(12): error: syntax error; found `x' expecting `;'\r\n"},
        {"lcc, in a header named with a drive and a blank",
         "C:\\m\\game\\g_main.c: C:\\inc dir/q.h:3: illegal expression\n", true,
         "C:\\inc dir\\q.h(3): error: illegal expression\r\n"},
        {"a warning", "../g.c:4: warning: missing return value\r\n", false,
         "C:\\m\\game\\g.c(4): warning: missing return value\r\n"},
        {"a message that holds a colon and a number", "../g.c:5: found `a:1: b'\r\n", true,
         "C:\\m\\game\\g.c(5): error: found `a:1: b'\r\n"},
        {"q3cpp: the innermost file",
         "cpp: ../g_local.h:40 ../g_main.c:23 Could not find include file \"x.h\"\r\n", true,
         "C:\\m\\game\\g_local.h(40): error: Could not find include file \"x.h\"\r\n"},
        {"q3cpp: a file with a drive", "cpp: C:\\x\\h.h:2 ../g.c:1 Syntax error in #if/#elsif\r\n", true,
         "C:\\x\\h.h(2): error: Syntax error in #if/#elsif\r\n"},
        {"q3cpp in a compile that did not fail", "cpp: ../g.c:7 No newline at end of file\r\n", false,
         "C:\\m\\game\\g.c(7): warning: No newline at end of file\r\n"},
        {"no messages",
         "lcc: cannot find q3cpp.exe on PATH\r\n[1/2] ../g.c\r\n12: no file\r\nZ:\\tmp\\x: no line\r\n"
         "../g.c:0: no line either\r\ncpp: no location\r\n\r\n",
         true, ""},
    };
    for (const Output& c : cases)
        EXPECT_EQ(c.lines, qvmbuild::CompileDiagnostics(c.output, "C:\\m\\game\\vm", c.failed)) << c.what;
}

// A link in C:\m\game\vm, whose g_main.asm lcc wrote with its directives.
TEST(DiagnosticLines, LinkMessagesNameTheCLineOfTheirAsmLine) {
    const std::map<std::string, std::string> files = {
        {"C:\\m\\game\\vm\\g_main.asm",
         "export vmMain\r\ncode\r\nproc vmMain 0 0\r\nfile \"../g_main.c\"\r\nline 30\r\n;30:int "
         "vmMain(void) {\r\n"
         "ADDRGP4 g_x\r\nfile \"../g_local.h\"\r\nline 12\r\nADDRGP4 g_y\r\nendproc vmMain 0 0\r\n"},
        {"C:\\m\\game\\g_syscalls.asm", "code\r\nequ trap_Print -1\r\nADDRGP4 trap_Missing\r\n"},
    };
    std::map<std::string, int> reads;
    const qvmbuild::FileReader read = [&](const std::string& path, std::string& text) {
        ++reads[path];
        const auto file = files.find(path);
        if (file == files.end()) return false;
        text = file->second;
        return true;
    };
    const std::string output =
        "outputFilename: C:\\q\\vm\\game.qvm\r\npass 0: g_main\r\n"
        "g_main:3 Multiple definitions for vmMain\r\n"
        "pass 1: g_main\r\n"
        "g_main:7 ERROR: symbol g_x undefined\r\n"
        "g_main:10 error: symbol g_y undefined\r\n"
        "g_main:2 Unknown token: x\r\n"
        "..\\g_syscalls:3 ERROR: symbol trap_Missing undefined\r\n"
        "g_gone:4 ERROR: symbol g_z undefined\r\n"
        "2 total errors\r\ncode segment:      44\r\n";
    EXPECT_EQ(
        // A function's proc line: the directives of its own first line.
        "C:\\m\\game\\g_main.c(30): error: Multiple definitions for vmMain\r\n"
        "C:\\m\\game\\g_main.c(30): error: symbol g_x undefined\r\n"
        "C:\\m\\game\\g_local.h(12): error: symbol g_y undefined\r\n"
        // Before any directive, without directives, or unread: the .asm.
        "C:\\m\\game\\vm\\g_main.asm(2): error: Unknown token: x\r\n"
        "C:\\m\\game\\g_syscalls.asm(3): error: symbol trap_Missing undefined\r\n"
        "C:\\m\\game\\vm\\g_gone.asm(4): error: symbol g_z undefined\r\n",
        qvmbuild::LinkDiagnostics(output, "C:\\m\\game\\vm", read));
    for (const auto& r : reads) EXPECT_EQ(1, r.second) << r.first;
    EXPECT_EQ(3u, reads.size());
}

// ---- The messages through qvmbuild ----

struct Toolchain {
    const char* name;
    const char* build;  // STANDIN_LCC_BUILD
};
void PrintTo(const Toolchain& toolchain, std::ostream* out) {
    *out << toolchain.name;
}

// The test's compile.bat, as the project's own compiles one file into the
// current directory, with the debug directives that map q3asm's lines back.
const char kCompileBat[] =
    "@echo off\r\n"
    "lcc -DQ3_VM -S -Wf-target=bytecode -Wf-g -I..\\..\\game %1\r\n"
    "if errorlevel 1 exit /b 1\r\n"
    "exit /b 0\r\n";

// A small server module: a C file that includes a header of its own, which
// includes one in a folder beside it, a second C file, and the hand-written
// system-call stub.
const std::vector<std::pair<std::string, std::string>> kSources = {
    {"game\\g_main.c",
     "#include \"g_local.h\"\n\nint STANDIN_DEFINES(level);\n\nint STANDIN_PROC(vmMain)(void) {\n"
     "    STANDIN_USES(trap_Print);\n    return STANDIN_USES(level);\n}\n\nint STANDIN_PROC(G_Log)(void) {\n"
     "    return 0;\n}\n"},
    {"game\\g_local.h", "#include \"../common/q_shared.h\"\nint trap_Print(const char *text);\n"},
    {"common\\q_shared.h", "#define Q_SHARED 1\n"},
    {"game\\g_util.c", "#include \"g_local.h\"\n\nint STANDIN_PROC(G_Util)(void) {\n    return 0;\n}\n"},
    {"game\\g_syscalls.asm", "code\r\nequ trap_Print -1\r\n"},
};

// One fault, the line the tool prints for it (in the original build's words;
// the engine project's q3asm says "error:" where it says "ERROR:") and what
// the matcher finds in qvmbuild's output: the file, relative to the project,
// and a text that the line it names holds.
struct Fault {
    const char* what;
    const char* file;  // replaced in the sources
    const char* text;
    const char* tool;
    const char* named;
    int line;
    const char* severity;
    const char* message;
    const char* marker;
    int code;  // qvmbuild's
};

const Fault kFaults[] = {
    {"a syntax error in a C file", "game\\g_util.c",
     "#include \"g_local.h\"\n\nint STANDIN_PROC(G_Util)(void) {\n    return 0 STANDIN_SYNTAX_ERROR\n}\n",
     "../g_util.c:4: syntax error; found `STANDIN_SYNTAX_ERROR' expecting `;'", "game\\g_util.c", 4, "error",
     "syntax error; found `STANDIN_SYNTAX_ERROR' expecting `;'", "STANDIN_SYNTAX_ERROR", 1},
    {"a syntax error in a header of another folder", "common\\q_shared.h",
     "#define Q_SHARED 1\n\nint shared STANDIN_SYNTAX_ERROR\n",
     "../g_main.c: ../../common/q_shared.h:3: syntax error; found `STANDIN_SYNTAX_ERROR' expecting `;'",
     "common\\q_shared.h", 3, "error", "syntax error; found `STANDIN_SYNTAX_ERROR' expecting `;'",
     "STANDIN_SYNTAX_ERROR", 1},
    {"a warning, which builds", "game\\g_util.c",
     "#include \"g_local.h\"\n\nint STANDIN_PROC(G_Util)(void) {\n    STANDIN_WARNING\n}\n",
     "../g_util.c:4: warning: missing return value", "game\\g_util.c", 4, "warning", "missing return value",
     "STANDIN_WARNING", 0},
    {"q3cpp: an include of an included file not found", "game\\g_local.h",
     "#include \"../common/q_shared.h\"\n#include \"g_team.h\"\n",
     "cpp: ../g_local.h:2 ../g_main.c:1 Could not find include file \"g_team.h\"", "game\\g_local.h", 2,
     "error", "Could not find include file \"g_team.h\"", "g_team.h", 1},
    {"q3asm: a symbol defined nowhere", "game\\g_util.c",
     "#include \"g_local.h\"\n\nint STANDIN_PROC(G_Util)(void) {\n    return STANDIN_USES(g_nowhere);\n}\n",
     "g_util:12 ERROR: symbol g_nowhere undefined", "game\\g_util.c", 4, "error",
     "symbol g_nowhere undefined", "STANDIN_USES(g_nowhere)", 1},
    {"q3asm: a function defined twice", "game\\g_util.c",
     "#include \"g_local.h\"\n\nint STANDIN_PROC(G_Util)(void) {\n    return 0;\n}\n\n"
     "int STANDIN_PROC(G_Log)(void) {\n    return 1;\n}\n",
     "g_util:13 Multiple definitions for G_Log", "game\\g_util.c", 7, "error",
     "Multiple definitions for G_Log", "STANDIN_PROC(G_Log)", 1},
    {"q3asm: the hand-written stub, named as its .asm", "game\\g_syscalls.asm",
     "code\r\nequ trap_Print -1\r\nADDRGP4 trap_Missing\r\n",
     "..\\g_syscalls:3 ERROR: symbol trap_Missing undefined", "game\\g_syscalls.asm", 3, "error",
     "symbol trap_Missing undefined", "trap_Missing", 1},
};

// Each fault in a project of its own, in a folder whose name has blanks and
// brackets, as the game's folder often has:
//   <root>\<n>\Arena (1.32)\compile.bat, game\..., common\q_shared.h
//   <root>\<n>\Arena (1.32)\vm\game.qvm      the module
//   <root>\bin_nt                            the stand-in toolchain, on PATH
class Diagnostics : public ::testing::TestWithParam<Toolchain> {
protected:
    void SetUp() override {
        root = dir.path();
        ASSERT_TRUE(CreateDirectoryA((root + "\\bin_nt").c_str(), nullptr));
        std::string why;
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(root + "\\bin_nt", why)) << why;
        char path[32767] = {};
        GetEnvironmentVariableA("PATH", path, sizeof path);
        environment.push_back(std::make_unique<ScopedEnvironment>("PATH", root + "\\bin_nt;" + path));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", root + "\\standins.log"));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LCC_BUILD", GetParam().build));
        // Only the engine project's lcc reads LCCDIR for its parts; the
        // original one would look there for cpp.exe and rcc.exe.
        const std::string lccDir = root + "\\bin_nt\\";
        environment.push_back(std::make_unique<ScopedEnvironment>(
            "LCCDIR", std::string(GetParam().build) == "engine" ? lccDir.c_str() : nullptr));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LCC_COST_US_PER_BYTE", nullptr));
        // One job at a time: a fault in a header is met by the first file
        // that includes it, and then no other compile starts.
        environment.push_back(std::make_unique<ScopedEnvironment>("QVMBUILD_JOBS", "1"));
    }
    void TearDown() override { environment.clear(); }

    // The project of fault `n`, with `fault`'s file in place of the sound one.
    std::string MakeProject(int n, const Fault& fault) {
        const std::string project = root + "\\" + std::to_string(n) + "\\Arena (1.32)";
        for (const std::string& d : {root + "\\" + std::to_string(n), project, project + "\\game",
                                     project + "\\common", project + "\\vm"})
            EXPECT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        for (const auto& source : kSources)
            WriteBytes(project + "\\" + source.first,
                       source.first == fault.file ? fault.text : source.second);
        WriteBytes(project + "\\compile.bat", kCompileBat);
        WriteBytes(project + "\\game\\compile.bat", kCompileBat);
        WriteBytes(
            project + "\\game\\game.bat",
            "if not exist vm md vm\r\ncd vm\r\ncall ..\\compile ../g_main.c\r\n"
            "if errorlevel 1 goto quit\r\ncall ..\\compile ../g_util.c\r\nif errorlevel 1 goto quit\r\n"
            "\r\nq3asm -f ../game\r\n:quit\r\ncd ..");
        WriteBytes(project + "\\game\\game.q3asm",
                   "-o \"" + project + "\\vm\\game.qvm\"\r\ng_main\r\n..\\g_syscalls\r\ng_util\r\n");
        return project;
    }

    // qvmbuild as compile.bat runs it, from the project's folder.
    tarnwick_test::Captured Build(const std::string& project) {
        const tarnwick_test::Captured run = tarnwick_test::RunCaptured(
            ProgramDirectory() + "\\qvmbuild.exe",
            "qvmbuild game \"" + project +
                "\\vm\\game.qvm\" \"lcc -DQ3_VM -S -Wf-target=bytecode -Wf-g -I..\\..\\game\"",
            project, kRunLimitMs);
        EXPECT_TRUE(run.started) << run.why;
        EXPECT_TRUE(run.ended) << run.output;
        return run;
    }

    bool Engine() const { return std::string(GetParam().build) == "engine"; }

    TempDir dir;
    std::string root;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};
INSTANTIATE_TEST_SUITE_P(Toolchains, Diagnostics,
                         ::testing::Values(Toolchain{"Original", "original"}, Toolchain{"Engine", "engine"}),
                         [](const ::testing::TestParamInfo<Toolchain>& info) { return info.param.name; });

// Line `number` of a file (from 1), without its line end.
std::string LineOf(const std::string& path, int number) {
    const std::vector<std::string> lines = Split(ReadBytes(path), "\n");
    if (number < 1 || static_cast<size_t>(number) > lines.size()) return std::string();
    std::string line = lines[number - 1];
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

TEST_P(Diagnostics, EachMessageKeepsTheToolsLineAndTheTaskMatcherOpensItsFileAndLine) {
    int n = 0;
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.what);
        const std::string project = MakeProject(++n, fault);
        // The task file as New Mod and Add Mod write it, read back as the
        // editor reads it.
        ASSERT_TRUE(WriteEditorTasks(project));
        Matcher matcher;
        ASSERT_TRUE(ReadMatcher(project + "\\.vscode\\tasks.json", matcher));
        EXPECT_EQ("absolute", matcher.fileLocation);

        const tarnwick_test::Captured run = Build(project);
        EXPECT_EQ(fault.code, static_cast<int>(run.code)) << run.output;

        // The tool's own line is there as the tool printed it.
        std::string tool = fault.tool;
        const size_t upper = tool.find(" ERROR: ");
        if (Engine() && upper != std::string::npos) tool.replace(upper, 8, " error: ");
        EXPECT_NE(std::string::npos, run.output.find(tool + "\r\n")) << run.output;

        // The matcher finds that one message, at a line that holds the fault.
        const std::string file = project + "\\" + fault.named;
        EXPECT_EQ((std::vector<Problem>{{file, fault.line, fault.severity, fault.message}}),
                  matcher.Apply(run.output))
            << run.output;
        EXPECT_NE(std::string::npos, LineOf(file, fault.line).find(fault.marker)) << LineOf(file, fault.line);
    }
}

// A sound module gives the matcher nothing, however much the tools print.
TEST_P(Diagnostics, ASoundBuildGivesTheMatcherNothing) {
    const std::string project = MakeProject(0, Fault{"", "", "", "", "", 0, "", "", "", 0});
    ASSERT_TRUE(WriteEditorTasks(project));
    Matcher matcher;
    ASSERT_TRUE(ReadMatcher(project + "\\.vscode\\tasks.json", matcher));
    const tarnwick_test::Captured run = Build(project);
    EXPECT_EQ(0u, run.code) << run.output;
    EXPECT_TRUE(fw::FileFind::Exists(project + "\\vm\\game.qvm")) << run.output;
    EXPECT_TRUE(matcher.Apply(run.output).empty()) << run.output;
}

// ---- The task file that New Mod and Add Mod write ----

// The names in a folder, sorted.
std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do
        if (std::string(found.cFileName) != "." && std::string(found.cFileName) != "..")
            names.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

const char kSubs[][6] = {"ui", "cgame", "game"};

// The installed source as project 1 in a game folder, with the templates.
class EditorTasks : public tarnwick_test::MainDialogTest {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        game = tmp / "Quake3";
        source = game + "\\source";
        CreateDirectoryA(game.c_str(), nullptr);
        // The game folder as installed holds the game.
        WriteBytes(game + "\\quake3.exe", "MZ");
        MakeProject(source);
        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = source;
        WriteProject(1, source, "Quake III Original Source", 0);
        dlg.LoadProjects();
    }

    static void MakeProject(const std::string& directory) {
        CreateDirectoryA(directory.c_str(), nullptr);
        for (const std::string sub : kSubs) {
            CreateDirectoryA((directory + "\\" + sub).c_str(), nullptr);
            WriteBytes(directory + "\\" + sub + ".dat",
                       "@md vm\r\n@cd vm\r\ncall ..\\compile ../" + sub + "_main.c\r\n");
            WriteBytes(directory + "\\build" + sub + ".dat", sub + "_main\r\n");
        }
        WriteBytes(directory + "\\compile.bat", "@echo off\r\n");
    }

    // Add Mod of `directory`; `message`, when given, is the one it shows.
    void AddMod(const std::string& name, const std::string& directory, const std::string& message = "") {
        person.ExpectModal(IDD_ADD_MOD, [=](ModalRun& run) {
            run.SetText(IDC_MOD_NAME, name);
            run.SetText(IDC_MOD_DIRECTORY, directory);
            run.Click(IDOK);
        });
        if (!message.empty()) person.ExpectMessage(message, IDOK);
        dlg.OnAddModMenu();
    }

    std::string Messages() const {
        std::string texts;
        for (const auto& message : person.messages) texts += message.text + "\n";
        return texts;
    }

    // The default build task of a written tasks.json: what it runs, where.
    static void ExpectBuildTask(const std::string& tasksJson) {
        Json root;
        ASSERT_TRUE(JsonReader(ReadBytes(tasksJson)).Read(root)) << ReadBytes(tasksJson);
        ASSERT_EQ(1u, root["tasks"].items.size());
        const Json& task = root["tasks"].items[0];
        std::string command = task["command"].text;
        for (const Json& arg : task["args"].items) command += " " + arg.text;
        // No console input: compile.bat's closing pause must not wait for a
        // key in the editor's terminal.
        EXPECT_EQ("cmd /d /c compile.bat < nul", command);
        EXPECT_EQ("process", task["type"].text);
        EXPECT_EQ("${workspaceFolder}", task["options"]["cwd"].text);
        EXPECT_EQ("build", task["group"]["kind"].text);
        EXPECT_EQ("true", task["group"]["isDefault"].text);
        Matcher matcher;
        ASSERT_TRUE(ReadMatcher(tasksJson, matcher));
        // A path with brackets and blanks, as the game's folder has.
        EXPECT_EQ(
            (std::vector<Problem>{{"C:\\Games\\Arena (1.32)\\m\\game\\g_main.c", 12, "error", "x: y"},
                                  {"C:\\m\\cgame\\cg_draw.c", 3, "warning", "missing return value"}}),
            matcher.Apply("C:\\Games\\Arena (1.32)\\m\\game\\g_main.c(12): error: x: y\r\n"
                          "../g_main.c:12: x: y\r\n"
                          "C:\\m\\cgame\\cg_draw.c(3): warning: missing return value\r\n"
                          "cpp: ../g_local.h:2 ../g_main.c:1 Could not find include file \"a(1): b\"\r\n"));
    }

    TempDir tmp;
    std::string game, source;
};

TEST_F(EditorTasks, NewModAndAddModWriteTheBuildTaskIntoAModThatHasNone) {
    // New Mod, from the installed source.
    const std::string made = fw::MakeLower(game + "\\mymod");
    SelectProject(1);
    person.ExpectModal(IDD_CREATE_MOD, [=](ModalRun& run) {
        run.SetText(IDC_MOD_NAME, "My Mod");
        run.SetText(IDC_MOD_DIRECTORY, made);
        run.SetCheck(IDC_ALTER_VERSION, BST_UNCHECKED);
        run.Click(IDC_CREATE_OK);
    });
    person.ExpectMessage("Directory " + made + " does not exist. Create?", IDYES);
    dlg.OnCreateMod();
    ExpectBuildTask(made + "\\.vscode\\tasks.json");
    EXPECT_EQ(1u, person.messages.size()) << Messages();
    person.messages.clear();

    // Add Mod, of a folder whose .vscode holds the author's settings only.
    const std::string added = fw::MakeLower(tmp / "addedmod");
    MakeProject(added);
    CreateDirectoryA((added + "\\.vscode").c_str(), nullptr);
    WriteBytes(added + "\\.vscode\\settings.json", "{ \"files.eol\": \"\\r\\n\" }\n");
    AddMod("Added", added);
    ExpectBuildTask(added + "\\.vscode\\tasks.json");
    EXPECT_EQ("{ \"files.eol\": \"\\r\\n\" }\n", ReadBytes(added + "\\.vscode\\settings.json"));
    // Written whole under another name and moved into place: nothing else.
    EXPECT_EQ((std::vector<std::string>{"settings.json", "tasks.json"}), Names(added + "\\.vscode"));
    EXPECT_TRUE(person.messages.empty()) << Messages();
}

TEST_F(EditorTasks, ATaskFileThatIsThereStaysAndOneThatCannotBeWrittenIsNamed) {
    // The author's own tasks are never replaced.
    const std::string own = fw::MakeLower(tmp / "ownmod");
    MakeProject(own);
    CreateDirectoryA((own + "\\.vscode").c_str(), nullptr);
    const std::string mine = "{ \"version\": \"2.0.0\", \"tasks\": [] }";
    WriteBytes(own + "\\.vscode\\tasks.json", mine);
    AddMod("Own", own);
    EXPECT_EQ(mine, ReadBytes(own + "\\.vscode\\tasks.json"));
    EXPECT_TRUE(person.messages.empty()) << Messages();

    // A file named .vscode leaves no room for the folder: the message names
    // it, and the mod is listed all the same.
    const std::string blocked = fw::MakeLower(tmp / "blockedmod");
    MakeProject(blocked);
    WriteBytes(blocked + "\\.vscode", "not a folder");
    AddMod("Blocked", blocked,
           fw::CouldNot("create", blocked + "\\.vscode", ERROR_ALREADY_EXISTS) +
               " The mod is complete; only its editor build task (.vscode\\tasks.json) is missing.");
    EXPECT_EQ("not a folder", ReadBytes(blocked + "\\.vscode"));
    EXPECT_EQ((std::pair<std::string, int>("Blocked", 3)), Lines().back());
}

TEST_F(EditorTasks, NewModWritesANativeBuildTaskAndADebugConfigurationPerCompilerFound) {
    // Visual C++ through Visual Studio's locator (the stand-in at its
    // place), and mingw-w64's gcc and gdb on PATH.
    const std::string programFiles = tmp / "Program Files (x86)", msys = tmp / "msys64\\mingw32\\bin";
    const std::string installer = programFiles + "\\Microsoft Visual Studio\\Installer";
    const std::string studio = programFiles + "\\Microsoft Visual Studio\\2022\\Community";
    for (const std::string& folder :
         {programFiles, programFiles + "\\Microsoft Visual Studio", installer,
          studio.substr(0, studio.rfind('\\')), studio, studio + "\\VC", studio + "\\VC\\Auxiliary",
          studio + "\\VC\\Auxiliary\\Build", tmp / "msys64", tmp / "msys64\\mingw32", msys})
        CreateDirectoryA(folder.c_str(), nullptr);
    ASSERT_TRUE(CopyFileA((tarnwick_test::ProgramDirectory() + "\\standins\\vswhere.exe").c_str(),
                          (installer + "\\vswhere.exe").c_str(), FALSE));
    WriteBytes(installer + "\\vswhere.txt", "installationPath=" + studio + "\r\n");
    WriteBytes(studio + "\\VC\\Auxiliary\\Build\\vcvars32.bat", "@echo off\r\n");
    WriteBytes(msys + "\\gcc.exe", "MZ");
    WriteBytes(msys + "\\gdb.exe", "MZ");
    tarnwick_test::ScopedEnvironment path("PATH", msys), folder("ProgramFiles(x86)", programFiles),
        log("STANDIN_LOG", tmp / "standins.log");

    const std::string made = fw::MakeLower(game + "\\mymod");
    SelectProject(1);
    person.ExpectModal(IDD_CREATE_MOD, [=](ModalRun& run) {
        run.SetText(IDC_MOD_NAME, "My Mod");
        run.SetText(IDC_MOD_DIRECTORY, made);
        run.SetCheck(IDC_ALTER_VERSION, BST_UNCHECKED);
        run.Click(IDC_CREATE_OK);
    });
    person.ExpectMessage("Directory " + made + " does not exist. Create?", IDYES);
    dlg.OnCreateMod();
    EXPECT_EQ(1u, person.messages.size()) << Messages();

    // The game's quake3.exe is no program here ("MZ" alone): 32-bit by its
    // name, with the batch and the compiler for that word size; id's
    // program is told to load the libraries without asking.
    const std::string vcvars = studio + "\\VC\\Auxiliary\\Build\\vcvars32.bat";
    Json tasks;
    ASSERT_TRUE(JsonReader(ReadBytes(made + "\\.vscode\\tasks.json")).Read(tasks));
    ASSERT_EQ(3u, tasks["tasks"].items.size());
    EXPECT_EQ("Compile QVM", tasks["tasks"].items[0]["label"].text);
    const struct {
        const char* label;
        std::string command;
    } native[] = {{"Build native modules (Visual C++)",
                   "cmd /d /c compile.bat /native x86 arch cl " + vcvars + " < nul"},
                  {"Build native modules (gcc)", "cmd /d /c compile.bat /native x86 arch gcc < nul"}};
    for (size_t i = 0; i < 2; ++i) {
        const Json& task = tasks["tasks"].items[i + 1];
        std::string command = task["command"].text;
        for (const Json& arg : task["args"].items) command += " " + arg.text;
        EXPECT_EQ(native[i].label, task["label"].text);
        EXPECT_EQ(native[i].command, command);
        EXPECT_EQ("${workspaceFolder}", task["options"]["cwd"].text);
        EXPECT_EQ("build", task["group"].text);
    }
    const auto json = [](const std::string& text) { return fw::Replace(text, "\\", "\\\\"); };
    const std::string args =
        "[\"+set\", \"fs_game\", \"mymod\", \"+set\", \"sv_pure\", \"0\", \"+set\", \"vm_game\", \"0\", "
        "\"+set\", \"vm_cgame\", \"0\", \"+set\", \"vm_ui\", \"0\", \"+set\", \"developer\", \"1\", "
        "\"+set\", "
        "\"logfile\", \"2\", \"+set\", \"com_blindlyLoadDLLs\", \"1\"]";
    EXPECT_EQ(
        "{\r\n"
        "    \"version\": \"0.2.0\",\r\n"
        "    \"configurations\": [\r\n"
        "        {\r\n"
        "            \"name\": \"Debug Mod (Visual C++)\",\r\n"
        "            \"type\": \"cppvsdbg\",\r\n"
        "            \"request\": \"launch\",\r\n"
        "            \"program\": \"" +
            json(game) +
            "\\\\quake3.exe\",\r\n"
            "            \"args\": " +
            args +
            ",\r\n"
            "            \"stopAtEntry\": false,\r\n"
            "            \"cwd\": \"" +
            json(game) +
            "\",\r\n"
            "            \"environment\": [],\r\n"
            "            \"preLaunchTask\": \"Build native modules (Visual C++)\"\r\n"
            "        },\r\n"
            "        {\r\n"
            "            \"name\": \"Debug Mod (gcc)\",\r\n"
            "            \"type\": \"cppdbg\",\r\n"
            "            \"request\": \"launch\",\r\n"
            "            \"program\": \"" +
            json(game) +
            "\\\\quake3.exe\",\r\n"
            "            \"args\": " +
            args +
            ",\r\n"
            "            \"stopAtEntry\": false,\r\n"
            "            \"cwd\": \"" +
            json(game) +
            "\",\r\n"
            "            \"environment\": [],\r\n"
            "            \"externalConsole\": false,\r\n"
            "            \"MIMode\": \"gdb\",\r\n"
            "            \"miDebuggerPath\": \"" +
            json(msys) +
            "\\\\gdb.exe\",\r\n"
            "            \"preLaunchTask\": \"Build native modules (gcc)\"\r\n"
            "        }\r\n"
            "    ]\r\n"
            "}\r\n",
        ReadBytes(made + "\\.vscode\\launch.json"));
    Json launch;
    EXPECT_TRUE(JsonReader(ReadBytes(made + "\\.vscode\\launch.json")).Read(launch));

    // Add Mod of a mod with Tarnwick's task file of before: it gains the
    // native tasks; an author's launch.json stays as it is.
    const std::string added = fw::MakeLower(tmp / "addedmod");
    MakeProject(added);
    CreateDirectoryA((added + "\\.vscode").c_str(), nullptr);
    WriteBytes(added + "\\.vscode\\tasks.json", EditorTasksText({}));
    WriteBytes(added + "\\.vscode\\launch.json", "{}");
    AddMod("Added", added);
    ASSERT_TRUE(JsonReader(ReadBytes(added + "\\.vscode\\tasks.json")).Read(tasks));
    EXPECT_EQ(3u, tasks["tasks"].items.size());
    EXPECT_EQ("{}", ReadBytes(added + "\\.vscode\\launch.json"));
}

// Runs a command line in `directory` as an editor's terminal would: its input
// a pipe that stays open, so that a program that reads it waits. The output
// goes to `log`. Whether it ended within `limitMs`; what still runs then is
// ended.
bool RunWithOpenInput(const std::string& commandLine, const std::string& directory, const std::string& log,
                      DWORD limitMs) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        ADD_FAILURE() << "no pipe: " << tarnwick_test::SystemReason(GetLastError());
        return false;
    }
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE output = CreateFileA(log.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = output;
    startup.hStdError = output;
    bool ended = false;
    {
        tarnwick_test::ProcessGroup group;
        PROCESS_INFORMATION process = {};
        std::string why;
        if (group.Start("", commandLine, directory, startup, true, CREATE_NO_WINDOW, process, why)) {
            ended = group.WaitAll(limitMs);
            if (!ended) group.EndAll();
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        } else {
            ADD_FAILURE() << why;
        }
    }
    CloseHandle(output);
    CloseHandle(readEnd);
    CloseHandle(writeEnd);
    return ended;
}

// The task's command, as the editor starts a "process" task: the command and
// its arguments, one after another.
std::string TaskCommandLine(const Json& task, bool withInput) {
    std::string line = task["command"].text;
    for (const Json& arg : task["args"].items)
        if (withInput || (arg.text != "<" && arg.text != "nul")) line += " " + arg.text;
    return line;
}

// compile.bat ends with a pause; the task runs it to its end however long
// the terminal keeps its input open. Without the task's "< nul" the same
// run waits for a key: the open input is what makes the difference.
TEST(EditorTask, TheBuildTaskEndsThoughTheTerminalKeepsItsInputOpen) {
    TempDir mod;
    WriteBytes(mod / "compile.bat", "@echo off\r\necho built\r\npause\r\necho after the pause\r\n");
    ASSERT_TRUE(WriteEditorTasks(mod.path()));
    Json root;
    ASSERT_TRUE(JsonReader(ReadBytes(mod / ".vscode\\tasks.json")).Read(root));
    ASSERT_EQ(1u, root["tasks"].items.size());
    const Json& task = root["tasks"].items[0];

    EXPECT_TRUE(RunWithOpenInput(TaskCommandLine(task, true), mod.path(), mod / "task.log", kRunLimitMs))
        << ReadBytes(mod / "task.log");
    const std::string log = ReadBytes(mod / "task.log");
    EXPECT_NE(std::string::npos, log.find("built")) << log;
    EXPECT_NE(std::string::npos, log.find("after the pause")) << log;

    // A few seconds are enough to see that it waits.
    EXPECT_FALSE(RunWithOpenInput(TaskCommandLine(task, false), mod.path(), mod / "waits.log", 3000))
        << ReadBytes(mod / "waits.log");
    EXPECT_EQ(std::string::npos, ReadBytes(mod / "waits.log").find("after the pause"));
}

}  // namespace

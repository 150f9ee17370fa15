// The game code a source holds: each kind told by its own build description,
// its module lists read in its order, and the templates written from them.
#include <gtest/gtest.h>

#include <windows.h>

#include "framework/Strings.h"
#include "gamecode/GameCode.h"
#include "support/GameCodes.h"
#include "support/MiniSource.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using gamecode::GameCode;
using gamecode::Kind;
using tarnwick_test::CodeKind;
using tarnwick_test::ReadBytes;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// The source lies one level down, in `code`, because the reader also looks in the folder above a
// source for other kinds' build descriptions. With the source directly at `root`, that folder
// would be one the test does not control.
std::string MiniSource(const TempDir& root) {
    const std::string source = root / "code";
    // The empty entry makes the source folder itself and has to come first: CreateDirectoryA makes
    // only the last folder of a path, so the module folders need their parent to exist.
    for (const char* d : {"", "\\game", "\\cgame", "\\ui", "\\q3_ui"})
        CreateDirectoryA((source + d).c_str(), nullptr);
    tarnwick_test::WriteMiniSource(source, "#include \"q_shared.h\"\n",
                                   "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
    return source;
}

// The demo that the run command seeds is id's layout: setup takes it, and
// each module has what a native build needs beside its bytecode lists.
TEST(GameCode, TheDemoSourceHoldsTheThreeModules) {
    // Wine shows the root of the Unix file system as drive Z: by default, so an absolute path such
    // as /a/b is opened as Z:\a\b.
    const std::string source = "Z:" + fw::Replace(TARNWICK_DEMO_SOURCE, "/", "\\");
    GameCode code;
    std::string problem;
    ASSERT_TRUE(gamecode::ReadGameCode(source, code, problem)) << problem;
    EXPECT_EQ(Kind::Id, code.kind);
    // The modules are expected as ui, cgame, game, and the files in list order, not sorted: the
    // main file leads, since a bytecode module is entered at its first instruction, and the stub
    // comes second. bg_misc.c stands in all three because each module compiles its own copy.
    const std::vector<std::vector<std::string>> files = {
        {"q3_ui\\ui_main.c", "ui\\ui_syscalls.asm", "q3_ui\\ui_menu.c", "game\\bg_misc.c"},
        {"cgame\\cg_main.c", "cgame\\cg_syscalls.asm", "game\\bg_misc.c"},
        {"game\\g_main.c", "game\\g_syscalls.asm", "game\\bg_misc.c", "game\\ai_main.c"}};
    // Paired with `files` by index, so both follow the same module order.
    const char* defs[] = {"q3_ui\\ui.def", "cgame\\cgame.def", "game\\game.def"};
    // Fatal on purpose: the loop indexes `files` and `defs`, which have three entries each, by the
    // number of modules read.
    ASSERT_EQ(3u, code.modules.size());
    for (size_t m = 0; m < code.modules.size(); ++m) {
        EXPECT_EQ(files[m], code.modules[m].files);
        // A native library has to export vmMain, the function the engine calls, and the .def file
        // is what lists it.
        EXPECT_NE(std::string::npos, ReadBytes(source + "\\" + defs[m]).find("vmMain")) << defs[m];
        for (const std::string& file : code.modules[m].files) {
            // Only a stub's name changes here, so the comparison below picks out the stubs:
            // game\g_syscalls.asm becomes game\g_syscalls.c, the native counterpart in which
            // dllEntry takes the engine's system call pointer.
            const std::string native = fw::Replace(file, ".asm", ".c");
            if (native != file) {
                EXPECT_NE(std::string::npos, ReadBytes(source + "\\" + native).find("dllEntry")) << native;
            }
        }
    }
}

TEST(GameCode, EachKindIsToldByItsDescriptionAndItsListsReadInOrder) {
    // Paths are relative to the temporary folder that holds the code folder. The defines of game
    // and cgame are the same in all four rows, so they are checked as literals in the loop and
    // only the ui define is a column.
    struct Case {
        CodeKind fixture;
        Kind kind;
        const char* description;  // beside the code folder
        const char* ui;           // its menus' define
        const char* includes;
        const char* undefine;
        const char* tools;  // beside the code folder
    } cases[] = {
        {CodeKind::IoQuake3, Kind::IoQuake3, "cmake\\basegame.cmake", "-DQ3_VM -DUI", "-I..\\..\\qcommon",
         "-U_WIN32 -Uwin32 -U_M_IX86", ""},
        {CodeKind::IoQuake3Makefile, Kind::IoQuake3, "Makefile", "-DQ3_VM -DUI", "-I..\\..\\qcommon",
         "-U_WIN32 -Uwin32 -U_M_IX86", ""},
        {CodeKind::OpenArena, Kind::OpenArena, "Makefile", "-DQ3_VM -DUI", "-I..\\..\\qcommon",
         "-U_WIN32 -Uwin32 -U_M_IX86", "windows_scripts"},
        {CodeKind::Baseq3a, Kind::Baseq3a, "build\\win32-qvm\\game.q3asm", "-DQ3_VM -DQ3UI", "", "",
         "build\\win32-qvm\\tools"},
    };
    // Each row gets a fresh folder, so the cmake description written for the first row cannot be
    // found when the Makefile row of the same kind is read.
    for (const Case& c : cases) {
        TempDir root;
        const std::string source = tarnwick_test::WriteGameCode(c.fixture, root.path());
        GameCode code;
        std::string problem;
        ASSERT_TRUE(gamecode::ReadGameCode(source, code, problem)) << problem;
        // Names the row in the failures that follow; the kind alone would not tell the two
        // IoQuake3 rows apart.
        SCOPED_TRACE(c.description);
        EXPECT_EQ(c.kind, code.kind);
        EXPECT_EQ(root / c.description, code.description);
        const std::vector<tarnwick_test::CodeModule> expected = tarnwick_test::CodeModules(c.fixture);
        ASSERT_EQ(3u, code.modules.size());
        for (size_t m = 0; m < 3; ++m) {
            EXPECT_EQ(expected[m].sub, code.modules[m].sub);
            EXPECT_EQ(expected[m].files, code.modules[m].files) << expected[m].sub;
        }
        EXPECT_EQ("-DQ3_VM -DQAGAME", code.Find("game")->defines);
        EXPECT_EQ("-DQ3_VM -DCGAME", code.Find("cgame")->defines);
        EXPECT_EQ(c.ui, code.Find("ui")->defines);
        EXPECT_EQ(c.includes, code.includes);
        EXPECT_EQ(c.undefine, code.undefine);
        // An empty column expects an empty path. Joining it to `root` would instead expect the
        // temporary folder itself.
        EXPECT_EQ(*c.tools ? root / c.tools : "", code.tools);
        EXPECT_EQ(c.kind == Kind::Baseq3a ? "-vq3" : "", code.link);
    }
}

// id's lists give the templates Tarnwick has always built id's code with,
// byte for byte.
TEST(GameCode, IdsListsGiveTheTemplatesOfIdsCode) {
    TempDir root;
    const std::string source = MiniSource(root);
    GameCode code;
    std::string problem;
    ASSERT_TRUE(gamecode::ReadGameCode(source, code, problem)) << problem;
    EXPECT_EQ(Kind::Id, code.kind);
    for (const gamecode::Module& module : code.modules) {
        // The expected templates lie beside the test program, two for each module: for game they
        // are game.dat and buildgame.dat.
        const std::string dir = tarnwick_test::ProgramDirectory() + "\\";
        EXPECT_EQ(ReadBytes(dir + module.sub + ".dat"), gamecode::BatchTemplate(module)) << module.sub;
        EXPECT_EQ(ReadBytes(dir + "build" + module.sub + ".dat"), gamecode::AssemblyList(module))
            << module.sub;
    }
    // For id's code the ui and game defines are plain -DQ3_VM, without the -DUI and -DQAGAME of
    // the other kinds. Empty includes and undefine still get their lines, while no tools or link
    // line is written.
    EXPECT_EQ("kind=id\r\nui=-DQ3_VM\r\ncgame=-DQ3_VM -DCGAME\r\ngame=-DQ3_VM\r\nincludes=\r\nundefine=\r\n",
              gamecode::GameCodeRecord(code));
}

// The ui subproject compiles q3_ui's files and names every file from the
// project's top; shared files are compiled from qcommon; a stub outside the
// module's folder is named from the top too.
TEST(GameCode, TemplatesNameSharedFilesAndStubsWhereTheyLie) {
    TempDir ioq3, baseq3a;
    GameCode code, other;
    std::string problem;
    ASSERT_TRUE(
        gamecode::ReadGameCode(tarnwick_test::WriteGameCode(CodeKind::IoQuake3, ioq3.path()), code, problem))
        << problem;
    const std::string ui = gamecode::BatchTemplate(*code.Find("ui"));
    for (const char* line :
         {"call ..\\compile ../../q3_ui/ui_main.c\r\n@if errorlevel 1 goto quit\r\n",
          "call ..\\compile ../../q3_ui/ui_loadconfig.c\r\n", "call ..\\compile ../../game/bg_misc.c\r\n",
          "call ..\\compile ../../qcommon/q_shared.c\r\n", "if not exist vm md vm\r\ncd vm\r\n"})
        EXPECT_NE(std::string::npos, ui.find(line)) << line << ui;
    // Compiled files are listed by bare name, without folder or extension. The stub is not
    // compiled, so it keeps a path, seen from the vm folder.
    EXPECT_EQ("ui_main\r\nbg_misc\r\nui_loadconfig\r\nq_math\r\nq_shared\r\n..\\..\\ui\\ui_syscalls\r\n",
              gamecode::AssemblyList(*code.Find("ui")));
    // This stub lies in the module's own folder, one step above vm, so game\g_syscalls.asm becomes
    // ..\g_syscalls.
    EXPECT_EQ("g_main\r\nai_main\r\nbg_misc\r\ng_mem\r\nq_math\r\nq_shared\r\n..\\g_syscalls\r\n",
              gamecode::AssemblyList(*code.Find("game")));
    EXPECT_NE(
        std::string::npos,
        gamecode::BatchTemplate(*code.Find("game")).find("call ..\\compile ../../qcommon/q_math.c\r\n"));
    EXPECT_EQ(
        "kind=ioq3\r\nui=-DQ3_VM -DUI\r\ncgame=-DQ3_VM -DCGAME\r\ngame=-DQ3_VM -DQAGAME\r\n"
        "includes=-I..\\..\\qcommon\r\nundefine=-U_WIN32 -Uwin32 -U_M_IX86\r\n",
        gamecode::GameCodeRecord(code));

    ASSERT_TRUE(gamecode::ReadGameCode(tarnwick_test::WriteGameCode(CodeKind::Baseq3a, baseq3a.path()), other,
                                       problem))
        << problem;
    // The stub stays second, where this source's list has it; it is not moved to the end.
    EXPECT_EQ("ui_main\r\n..\\..\\q3_ui\\ui_syscalls\r\nui_atoms\r\nbg_misc\r\nq_math\r\nq_shared\r\n",
              gamecode::AssemblyList(*other.Find("ui")));
    EXPECT_NE(std::string::npos, gamecode::GameCodeRecord(other).find(
                                     "tools=" + baseq3a / "build\\win32-qvm\\tools" + "\r\nlink=-vq3\r\n"));
    // The modules' files are joined in module order, with no file twice and no stub: ui_syscalls,
    // present in the list above, is left out.
    EXPECT_EQ(std::vector<std::string>({"q3_ui\\ui_main.c", "q3_ui\\ui_atoms.c", "game\\bg_misc.c",
                                        "game\\q_math.c", "game\\q_shared.c", "cgame\\cg_main.c",
                                        "cgame\\cg_draw.c", "game\\g_main.c", "game\\ai_main.c",
                                        "game\\g_rotation.c", "game\\g_unlagged.c"}),
              gamecode::CompiledFiles(other));
}

// What cannot be built is refused with what is missing named.
TEST(GameCode, AFolderWithoutAGameModuleOrWithAListThatNamesAMissingFileIsRefused) {
    TempDir empty, ioq3, oa, id;
    // The folder exists and is not empty, so it is refused for lacking a module, unlike the
    // missing folder in the second row.
    WriteBytes(empty / "readme.txt", "not game code");
    const std::string ioq3Source = tarnwick_test::WriteGameCode(CodeKind::IoQuake3, ioq3.path());
    // Each of the three sources is written whole and then loses one file, so the refusal can have
    // only that cause.
    DeleteFileA((ioq3Source + "\\qcommon\\q_math.c").c_str());
    const std::string oaSource = tarnwick_test::WriteGameCode(CodeKind::OpenArena, oa.path());
    // The Makefile gives only the bare name g_admin, so the message has to list the folders that
    // were searched.
    DeleteFileA((oaSource + "\\game\\g_admin.c").c_str());
    const std::string idSource = MiniSource(id);
    // The list names this stub as ..\g_syscalls, and the message repeats that spelling, not the
    // path of the deleted file.
    DeleteFileA((idSource + "\\game\\g_syscalls.asm").c_str());
    // The fields are std::string, not const char*, because they are joined from temporary paths at
    // run time and have to outlive those expressions.
    struct Case {
        std::string source;
        std::string problem;
    } cases[] = {
        {empty.path(), empty.path() +
                           " holds no game module that Tarnwick can build: it has no game\\game.q3asm "
                           "(id's game source), and the folder above it has no cmake\\basegame.cmake "
                           "or Makefile (ioquake3's, OpenArena's) and no build\\win32-qvm (baseq3a's). "
                           "Choose the code folder of the game source, the one that holds game, cgame "
                           "and q3_ui."},
        {empty / "missing", "The source directory " + empty / "missing" + " does not exist."},
        {ioq3Source,
         ioq3 / "cmake\\basegame.cmake" + " names qcommon/q_math.c, which is not in " + ioq3Source + "."},
        {oaSource, oa / "Makefile" + " names g_admin, whose C file is in none of " + oaSource + "\\game, " +
                       oaSource + "\\qcommon."},
        {idSource, idSource + "\\game\\game.q3asm names ..\\g_syscalls, which is not in " + idSource + "."},
    };
    // The whole message is compared, so a change to its wording or to the way paths are written in
    // it has to be made here too.
    for (const Case& c : cases) {
        GameCode code;
        std::string problem;
        EXPECT_FALSE(gamecode::ReadGameCode(c.source, code, problem)) << c.source;
        EXPECT_EQ(c.problem, problem);
    }
}

}  // namespace

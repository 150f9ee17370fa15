// The include follower on small trees, each holding a header that one way
// of looking alone finds: where the original build of lcc looks, where the
// engine project's build looks, and where neither does.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "framework/Strings.h"
#include "gamecode/Includes.h"
#include "support/TempDir.h"

namespace {

using gamecode::CompiledFile;
using gamecode::FollowIncludes;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// Writes `bytes` at `relative` below `root`, making the folders on the way.
void Put(const std::string& root, const std::string& relative, const std::string& bytes) {
    for (size_t slash = relative.find('\\'); slash != std::string::npos;
         slash = relative.find('\\', slash + 1))
        CreateDirectoryA((root + "\\" + relative.substr(0, slash)).c_str(), nullptr);
    WriteBytes(root + "\\" + relative, bytes);
}

// The paths below `root` of what was found, in lower case and sorted;
// outside it, "..\" and the path below root's parent.
std::vector<std::string> Below(const std::string& root, const std::vector<std::string>& paths) {
    std::vector<std::string> relative;
    const std::string top = fw::MakeLower(root) + "\\";
    const std::string parent = fw::MakeLower(fw::ParentFolder(root)) + "\\";
    for (const std::string& path : paths) {
        const std::string lower = fw::MakeLower(path);
        if (lower.compare(0, top.size(), top) == 0)
            relative.push_back(lower.substr(top.size()));
        else if (lower.compare(0, parent.size(), parent) == 0)
            relative.push_back("..\\" + lower.substr(parent.size()));
        else
            relative.push_back(lower);
    }
    std::sort(relative.begin(), relative.end());
    return relative;
}

// Each case: the project's files (below <tmp>\p; "..\" is beside it), the
// compiled file, the extra -I folders, and what is found besides the
// compiled file and what is missing (name, includer below the project).
TEST(Includes, EachIncludeIsFoundWhereEitherBuildLooksAndNowhereElse) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> files;
        CompiledFile compiled;
        std::vector<std::string> extra;
        std::vector<std::string> found;
        std::vector<std::string> missing;
    } cases[] = {
        {"beside the compiled file, the module folders by -I from vm",
         {{"game\\g_main.c", "#include \"g_local.h\"\n#include \"cg_public.h\"\n"},
          {"game\\g_local.h", ""},
          {"cgame\\cg_public.h", ""}},
         {"game", "../g_main.c"},
         {},
         {"cgame\\cg_public.h", "game\\g_local.h"},
         {}},
        {"the menus' folder is q3_ui for the ui subproject",
         {{"game\\bg_misc.c", "#include \"ui_local.h\"\n"}, {"q3_ui\\ui_local.h", ""}},
         {"ui", "../../game/bg_misc.c"},
         {},
         {"q3_ui\\ui_local.h"},
         {}},
        {"and no folder of the other subprojects",
         {{"game\\bg_misc.c", "#include \"ui_local.h\"\n"}, {"q3_ui\\ui_local.h", ""}},
         {"game", "../bg_misc.c"},
         {},
         {},
         {"ui_local.h|game\\bg_misc.c"}},
        // "-I." from game\vm (original build) and "-Ivm" from game (engine
        // build) make ..\..\ui the project's own ui folder.
        {"menudef.h in the project's ui folder",
         {{"game\\ai_main.c", "#include \"../../ui/menudef.h\"\n"}, {"ui\\menudef.h", ""}},
         {"game", "../ai_main.c"},
         {},
         {"ui\\menudef.h"},
         {}},
        {"menudef.h beside the project, from the compiled file's folder",
         {{"game\\ai_main.c", "#include \"../../ui/menudef.h\"\n"}, {"..\\ui\\menudef.h", ""}},
         {"game", "../ai_main.c"},
         {},
         {"..\\ui\\menudef.h"},
         {}},
        // Only the engine project's build looks where the headers included
        // so far lie.
        {"a header beside a header included from another folder",
         {{"game\\g_main.c", "#include \"../qcommon/q_shared.h\"\n"},
          {"qcommon\\q_shared.h", "#include \"q_platform.h\"\n"},
          {"qcommon\\q_platform.h", ""}},
         {"game", "../g_main.c"},
         {},
         {"qcommon\\q_platform.h", "qcommon\\q_shared.h"},
         {}},
        // A mod builds the base game's modules: what Team Arena's alone
        // include is not needed (baseq3a's bots include menudef.h so).
        {"what only MISSIONPACK compiles is not followed",
         {{"game\\ai_dmq3.c",
           "#ifdef MISSIONPACK // bk001205\n#include \"../../ui/menudef.h\"\n#endif\n"
           "#ifndef MISSIONPACK\n#include \"base.h\"\n#else\n#include \"team.h\"\n#endif\n"
           "#if defined(MISSIONPACK)\n#include \"team2.h\"\n#elif 1\n#include \"other.h\"\n#endif\n"
           "#ifdef CGAME\n#include \"cg.h\"\n#endif\n"},
          {"game\\base.h", ""},
          {"game\\other.h", ""},
          {"game\\cg.h", ""}},
         {"game", "../ai_dmq3.c"},
         {},
         {"game\\base.h", "game\\cg.h", "game\\other.h"},
         {}},
        {"a shared file compiled from another folder reads beside itself",
         {{"qcommon\\q_math.c", "#include \"q_shared.h\"\n"}, {"qcommon\\q_shared.h", ""}},
         {"cgame", "../../qcommon/q_math.c"},
         {},
         {"qcommon\\q_shared.h"},
         {}},
        {"the source's own -I folder",
         {{"game\\g_main.c", "#include \"surfaceflags.h\"\n"}, {"qcommon\\surfaceflags.h", ""}},
         {"game", "../g_main.c"},
         {"..\\..\\qcommon"},
         {"qcommon\\surfaceflags.h"},
         {}},
        {"without it the same header is missing",
         {{"game\\g_main.c", "#include \"surfaceflags.h\"\n"}, {"qcommon\\surfaceflags.h", ""}},
         {"game", "../g_main.c"},
         {},
         {},
         {"surfaceflags.h|game\\g_main.c"}},
        // No conditional is evaluated; <...> is the compiler's own; a folder
        // of the name is no file.
        {"every quoted line counts, angle brackets and folders do not",
         {{"game\\g_main.c",
           "#ifdef Q3_VM\n  #  include \"bg_lib.h\"\n#else\n#include <stdio.h>\n#include "
           "\"native.h\"\n#endif\n"
           "// #include \"remark.h\"\n#include \"sub\"\n"},
          {"game\\bg_lib.h", ""},
          {"game\\native.h", ""},
          {"game\\stdio.h", ""},
          {"game\\sub\\x.h", ""}},
         {"game", "../g_main.c"},
         {},
         {"game\\bg_lib.h", "game\\native.h"},
         {"sub|game\\g_main.c"}},
        {"a missing include is named with the file that holds it",
         {{"game\\g_main.c", "#include \"g_local.h\"\n"},
          {"game\\g_local.h", "#include \"g_team.h\"\n#include \"g_local.h\"\n"}},
         {"game", "../g_main.c"},
         {},
         {"game\\g_local.h"},
         {"g_team.h|game\\g_local.h"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir tmp;
        const std::string project = tmp / "p";
        CreateDirectoryA(project.c_str(), nullptr);
        for (const auto& file : c.files) Put(project, file.first, file.second);
        const gamecode::IncludeClosure closure = FollowIncludes(project, {c.compiled}, c.extra);
        ASSERT_FALSE(closure.files.empty());
        EXPECT_EQ(
            fw::MakeLower(gamecode::NormalPath(project + "\\" + c.compiled.sub + "\\vm\\" + c.compiled.file)),
            fw::MakeLower(closure.files[0]));
        std::vector<std::string> found(closure.files.begin() + 1, closure.files.end());
        EXPECT_EQ(c.found, Below(project, found));
        std::vector<std::string> missing;
        for (const gamecode::MissingInclude& m : closure.missing)
            missing.push_back(m.name + "|" + Below(project, {m.includer})[0]);
        EXPECT_EQ(c.missing, missing);
        EXPECT_TRUE(closure.absentSources.empty());
    }
}

// The compile lines of the three templates, in their order, whatever their
// letter case and blanks; other lines and a template that is not there add
// nothing; a compiled file that is not there is named apart.
TEST(Includes, CompiledFilesComeFromTheTemplatesCompileLines) {
    TempDir tmp;
    WriteBytes(
        tmp / "game.dat",
        "@echo off\r\nrem call ..\\compile ../no.c\r\nif not exist vm md vm\r\ncd vm\r\ncall ..\\compile "
        "../g_main.c\r\n@if errorlevel 1 goto quit\r\n  CALL ..\\Compile\t../../qcommon/q_math.c  \r\n"
        "call ..\\compiler ../no.c\r\n@call ..\\compile \"../g_spaced.c\"\n");
    WriteBytes(tmp / "ui.dat", "cd vm\r\ncall ..\\compile ../../q3_ui/ui_main.c");
    const std::vector<CompiledFile> compiled = gamecode::TemplateCompiles(tmp.path());
    std::vector<std::string> named;
    for (const CompiledFile& c : compiled) named.push_back(c.sub + ":" + c.file);
    EXPECT_EQ((std::vector<std::string>{"ui:../../q3_ui/ui_main.c", "game:../g_main.c",
                                        "game:../../qcommon/q_math.c", "game:../g_spaced.c"}),
              named);

    Put(tmp.path(), "game\\g_main.c", "#include \"g_local.h\"\n");
    const gamecode::IncludeClosure closure = FollowIncludes(tmp.path(), compiled, {});
    EXPECT_EQ((std::vector<std::string>{"game\\g_main.c"}), Below(tmp.path(), closure.files));
    EXPECT_EQ((std::vector<std::string>{"game\\g_spaced.c", "q3_ui\\ui_main.c", "qcommon\\q_math.c"}),
              Below(tmp.path(), closure.absentSources));
    ASSERT_EQ(1u, closure.missing.size());
    EXPECT_EQ("g_local.h", closure.missing[0].name);
}

TEST(Includes, IncludeFoldersAreCompileBatsWithTheSourcesOwnAfter) {
    EXPECT_EQ((std::vector<std::string>{"..\\..\\cgame", "..\\..\\game", "..\\..\\ui", ".", "vm"}),
              gamecode::IncludeFolders("game", {}));
    EXPECT_EQ((std::vector<std::string>{"..\\..\\cgame", "..\\..\\game", "..\\..\\q3_ui", ".", "vm",
                                        "..\\..\\qcommon"}),
              gamecode::IncludeFolders("ui", {"..\\..\\qcommon"}));
    EXPECT_EQ("c:\\a\\c", gamecode::NormalPath("c:\\a\\b/..//c\\.\\"));
}

}  // namespace

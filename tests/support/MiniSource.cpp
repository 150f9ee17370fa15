/*
 * Writes a miniature of the published game source and describes the modules that should come out
 * of building it. The table kModules drives both: WriteMiniSource makes a tiny C file for each
 * compiled object, and WritePublishedBuildFiles turns the same names into batches and q3asm lists.
 * SourceDirectoryOf settles where an object's source lies for both of them and for
 * ExpectedListing. ModuleListing reduces a built module to a plain text that can be compared with
 * the expected one.
 */
#include "support/MiniSource.h"

#include <windows.h>

#include <cctype>

#include "support/TempDir.h"

namespace tarnwick_test {

const std::vector<Module> kModules = {
    {"ui",
     {"ui_main",
      "..\\..\\ui\\ui_syscalls",
      "ui_gameinfo",
      "ui_atoms",
      "ui_cinematics",
      "ui_connect",
      "ui_controls2",
      "ui_demo2",
      "ui_mfield",
      "ui_credits",
      "ui_menu",
      "ui_ingame",
      "ui_confirm",
      "ui_setup",
      "ui_options",
      "ui_display",
      "ui_sound",
      "ui_network",
      "ui_playermodel",
      "ui_players",
      "ui_playersettings",
      "ui_preferences",
      "ui_qmenu",
      "ui_serverinfo",
      "ui_servers2",
      "ui_sparena",
      "ui_specifyserver",
      "ui_sppostgame",
      "ui_splevel",
      "ui_spskill",
      "ui_startserver",
      "ui_team",
      "ui_video",
      "ui_addbots",
      "ui_removebots",
      "ui_teamorders",
      "ui_cdkey",
      "ui_mods",
      "bg_misc",
      "bg_lib",
      "q_math",
      "q_shared"}},
    {"cgame", {"cg_main",       "..\\cg_syscalls", "cg_consolecmds", "cg_draw",    "cg_drawtools",
               "cg_effects",    "cg_ents",         "cg_event",       "cg_info",    "cg_localents",
               "cg_marks",      "cg_players",      "cg_playerstate", "cg_predict", "cg_scoreboard",
               "cg_servercmds", "cg_snapshot",     "cg_view",        "cg_weapons", "bg_slidemove",
               "bg_pmove",      "bg_lib",          "bg_misc",        "q_math",     "q_shared"}},
    {"game", {"g_main",   "..\\g_syscalls", "bg_misc",  "bg_lib",    "bg_pmove", "bg_slidemove", "q_math",
              "q_shared", "ai_dmnet",       "ai_dmq3",  "ai_team",   "ai_main",  "ai_chat",      "ai_cmd",
              "ai_vcmd",  "g_active",       "g_arenas", "g_bot",     "g_client", "g_cmds",       "g_combat",
              "g_items",  "g_mem",          "g_misc",   "g_missile", "g_mover",  "g_session",    "g_spawn",
              "g_svcmds", "g_target",       "g_team",   "g_trigger", "g_utils",  "g_weapon"}},
};

std::string SourceDirectoryOf(const std::string& module, const std::string& object) {
    // The part before the first underscore decides: "bg_lib" gives bg and so game for any module,
    // while "ui_menu" in the ui module gives q3_ui. Callers filter out the dotted stubs before
    // asking.
    const std::string prefix = object.substr(0, object.find('_'));
    if (prefix == "bg" || prefix == "q" || prefix == "ai") return "game";
    return module == "ui" ? "q3_ui" : module;
}

void WriteMiniSource(const std::string& source, const std::string& gLocal, const std::string& bgPublic) {
    const std::string g = source + "\\game\\", cg = source + "\\cgame\\", ui = source + "\\ui\\",
                      q3ui = source + "\\q3_ui\\";
    WriteBytes(g + "q_shared.h", "#define Q3_SHARED 1\n");
    WriteBytes(g + "bg_public.h", bgPublic);
    WriteBytes(g + "g_local.h", gLocal);
    WriteBytes(cg + "cg_local.h", "#include \"../game/q_shared.h\"\n#include \"../game/bg_public.h\"\n");
    // The menu definitions, which the server's bots and Team Arena's menus
    // include as "../../ui/menudef.h", stand where the published source keeps
    // them: in a ui folder beside the source folder, outside every project.
    const std::string beside = source.substr(0, source.rfind('\\')) + "\\ui";
    CreateDirectoryA(beside.c_str(), nullptr);
    WriteBytes(beside + "\\menudef.h", "#define ITEM_TYPE_TEXT 0\n");
    WriteBytes(ui + "ui_shared.h", "#include \"../../ui/menudef.h\"\n");
    WriteBytes(ui + "ui_local.h", "#include \"../game/q_shared.h\"\n#include \"ui_shared.h\"\n");
    WriteBytes(ui + "ui_public.h", "#define UI_API_VERSION 6\n");
    // Team Arena's menu module, which needs Team Arena's menu scripts: the
    // base game's menus of a mod never compile it.
    for (const char* object : {"ui_main", "ui_atoms", "ui_players", "ui_util", "ui_shared", "ui_gameinfo"})
        WriteBytes(ui + object + ".c", "#include \"ui_local.h\"\n#error \"Team Arena only\"\n");
    // The base game's menu module shares Team Arena's interface header and
    // system-call stub.
    WriteBytes(q3ui + "keycodes.h", "#define K_TAB 9\n");
    WriteBytes(q3ui + "ui_local.h",
               "#include \"../game/q_shared.h\"\n#include \"../ui/ui_public.h\"\n#include "
               "\"keycodes.h\"\n#include \"../game/bg_public.h\"\n");
    for (const Module& module : kModules) {
        // For the ui module this is ui and not q3_ui, which is where the stub's path in kModules
        // leads.
        const std::string dir = source + "\\" + module.name + "\\";
        const std::string prefix = module.name == "game" ? "g" : module.name == "cgame" ? "cg" : "ui";
        // The native system calls stop a VM build; the stubs stand in.
        WriteBytes(dir + prefix + "_syscalls.c", "#ifdef Q3_VM\n#error \"native builds only\"\n#endif\n");
        WriteBytes(dir + prefix + "_syscalls.asm", "code\n");
        for (const std::string& object : module.objects) {
            // Stubs were written just above and have no C source to compile.
            if (object[0] == '.') continue;
            const std::string from = SourceDirectoryOf(module.name, object);
            std::string text;
            // Shared objects such as bg_misc are written once for each module that lists them. The
            // game module lists all of them and comes last in kModules, so the g_local.h text is
            // the last one written.
            if (from == "game" && module.name != "game")
                text = "#include \"q_shared.h\"\n";
            else if (module.name == "game")
                text = "#include \"g_local.h\"\n";
            else
                text = "#include \"" + prefix + "_local.h\"\n";
            if (object.compare(0, 3, "ai_") == 0) text += "#include \"../../ui/menudef.h\"\n";
            WriteBytes(source + "\\" + from + "\\" + object + ".c", text + "int " + object + ";\n");
        }
    }
    WritePublishedBuildFiles(source);
}

// The batch of one of the published source's subprojects, in its form:
// each file compiled by "%cc%", the objects left in vm, q3asm run there.
static std::string PublishedBatch(const std::string& defines, const std::string& includes,
                                  const std::vector<std::string>& files, const std::string& list) {
    // A compile that returns 1 or more jumps to quit, which skips q3asm but still runs "cd ..", so
    // the batch ends in the folder it began in either way. The %1 in the set line stands for the
    // batch's own first argument; the file name follows %cc% on each compile line.
    std::string batch =
        "rem make sure we have a safe environement\nset LIBRARY=\nset INCLUDE=\n\nmkdir vm\ncd vm\n\nset "
        "cc=lcc " +
        defines + " -S -Wf-target=bytecode -Wf-g " + includes + " %1\n\n";
    for (const std::string& file : files) batch += "%cc% " + file + "\n@if errorlevel 1 goto quit\n";
    return batch + "\nq3asm -f ../" + list + "\n:quit\ncd ..\n";
}

// These paths are relative to the source folder and are kept by hand, so a file added to or
// dropped from WritePublishedBuildFiles must be changed here as well.
const std::vector<std::string> kPublishedBuildFiles = {
    "game\\game.bat", "game\\game.q3asm", "cgame\\cgame.bat", "cgame\\cgame.q3asm", "ui\\ui.bat",
    "ui\\ui.q3asm",   "ui\\compile.bat",  "q3_ui\\q3_ui.bat", "q3_ui\\q3_ui.q3asm", "q3_ui\\compile.bat"};

void WritePublishedBuildFiles(const std::string& source) {
    // The base game's three modules, written to \quake3\baseq3 on the
    // source's drive; Team Arena's menus, built with MISSIONPACK, to
    // \quake3\missionpack.
    const std::string includes = "-I..\\..\\cgame -I..\\..\\game -I..\\..\\ui";
    for (const Module& module : kModules) {
        const std::string name = module.name == "ui" ? "q3_ui" : module.name;
        std::vector<std::string> files;
        std::string list = "-o \"\\quake3\\baseq3\\vm\\" +
                           (module.name == "game" ? std::string("qagame") : module.name) + "\"\n";
        for (const std::string& object : module.objects) {
            // The list takes the stubs too, since q3asm must assemble them, whereas the compile
            // list below leaves them out.
            list += object + "\n";
            if (object[0] == '.') continue;
            const std::string from = SourceDirectoryOf(module.name, object);
            // From cgame\vm, cg_main becomes "../cg_main.c" and bg_misc becomes
            // "../../game/bg_misc.c".
            files.push_back(from == "game" && module.name != "game" ? "../../game/" + object + ".c"
                                                                    : "../" + object + ".c");
        }
        WriteBytes(source + "\\" + name + "\\" + name + ".q3asm", list);
        WriteBytes(
            source + "\\" + name + "\\" + name + ".bat",
            PublishedBatch(module.name == "cgame" ? "-DCGAME -DQ3_VM" : "-DQ3_VM", includes, files, name));
    }
    // The stub is one level up here because ui\vm lies in the folder that holds it. The ui_
    // objects come from ui itself and the rest from game.
    const std::vector<std::string> teamArena = {"ui_main", "..\\ui_syscalls", "ui_atoms",    "ui_players",
                                                "ui_util", "ui_shared",       "ui_gameinfo", "bg_misc",
                                                "bg_lib",  "q_math",          "q_shared"};
    std::string list = "-o \"\\quake3\\missionpack\\vm\\ui\"\n";
    std::vector<std::string> files;
    for (const std::string& object : teamArena) {
        list += object + "\n";
        if (object[0] == '.') continue;
        files.push_back(object.compare(0, 3, "ui_") == 0 ? "../" + object + ".c"
                                                         : "../../game/" + object + ".c");
    }
    WriteBytes(source + "\\ui\\ui.q3asm", list);
    WriteBytes(source + "\\ui\\ui.bat", PublishedBatch("-DMISSIONPACK -DQ3_VM", includes, files, "ui"));
    // The one-file batches, which name no define.
    for (const char* dir : {"ui", "q3_ui"})
        WriteBytes(source + "\\" + dir + "\\compile.bat",
                   "lcc -S -Wf-target=bytecode -Wf-g " + includes + " %1\n\n");
}

// Cuts the text out of the module, drops the digests and lowers the case, so that two builds of
// the same sources from the same project give equal listings.
std::string ModuleListing(const std::string& qvm) {
    std::string listing;
    // What the module carries is a text of its lit segment, ended by a NUL.
    const size_t text = qvm.find("; stand-in qvm");
    // Without the marker the scan starts at the first byte, and without a NUL it runs to the end
    // of the data.
    size_t start = text == std::string::npos ? 0 : text;
    size_t last = qvm.find('\0', start);
    if (last == std::string::npos) last = qvm.size();
    while (start < last) {
        size_t end = qvm.find("\r\n", start);
        // A last line with no line break, or whose break lies past the NUL, ends at the end of the
        // text.
        if (end == std::string::npos || end > last) end = last;
        std::string line = qvm.substr(start, end - start);
        // The digest is the third field of an object's line.
        const size_t first = line.find('\t');
        const size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
        // "g_main", a source and a digest, parted by tabs, keep the first two fields. A stub's
        // line has one tab and stays whole.
        if (second != std::string::npos) line.erase(second);
        listing += line + "\r\n";
        start = end + 2;
    }
    // Windows paths may differ in case and still name the same file. The cast matters because
    // tolower is undefined for negative values other than EOF.
    for (char& c : listing) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return listing;
}

std::string ExpectedListing(const std::string& project, const Module& module,
                            const std::vector<std::pair<std::string, std::string>>& added) {
    std::string qvm = "; stand-in qvm\r\n";
    for (const std::string& object : module.objects) {
        if (object[0] == '.')
            qvm += object + "\tcode\r\n";
        else
            qvm += object + "\t; source " + project + "\\" + SourceDirectoryOf(module.name, object) + "\\" +
                   object + ".c\r\n";
    }
    // Each added pair holds an object name and its source path relative to the project. These
    // lines follow the module's own objects, so the order of added counts in the comparison.
    for (const auto& file : added) qvm += file.first + "\t; source " + project + "\\" + file.second + "\r\n";
    return ModuleListing(qvm);
}

}  // namespace tarnwick_test

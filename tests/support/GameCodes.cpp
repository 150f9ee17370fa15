/*
 * Writes miniature source trees for four kinds of game code. CodeModules is the table the rest
 * follows: WriteGameCode puts a source file for each entry, and the build description is generated
 * from the same lists, so that the two agree. The helpers take backslashed paths relative to the
 * code folder and turn them into folders, base names or forward-slashed paths. Baseq3a has a
 * layout and a list format of its own and returns early from WriteGameCode, while the other kinds
 * share the qcommon layout and differ in a few files.
 */
#include "support/GameCodes.h"

#include <windows.h>

#include "support/TempDir.h"

namespace tarnwick_test {

// The extern declaration in the header gives this const array external linkage; without it the
// name would be private to this file.
const char kWindowsBranchMarker[] = "STANDIN_WINDOWS_BRANCH";

namespace {

bool IsOpenArena(CodeKind kind) { return kind == CodeKind::OpenArena; }

// Writes a file, making the folders above it.
void Put(const std::string& root, const std::string& relative, const std::string& text) {
    for (size_t slash = relative.find('\\'); slash != std::string::npos; slash = relative.find('\\', slash + 1))
        CreateDirectoryA((root + "\\" + relative.substr(0, slash)).c_str(), nullptr);
    WriteBytes(root + "\\" + relative, text);
}

// "game\g_main.c" gives "g_main". Without a backslash, npos + 1 wraps to 0 and the whole name is
// kept; without a dot, nothing is cut off.
std::string Base(const std::string& file) {
    const size_t slash = file.rfind('\\');
    const std::string name = file.substr(slash + 1);
    return name.substr(0, name.rfind('.'));
}

// "game\g_main.c" gives "game", which callers compare with plain folder names. A path without a
// backslash would come back whole.
std::string Folder(const std::string& file) { return file.substr(0, file.rfind('\\')); }

bool EndsWith(const std::string& s, const std::string& end) {
    // The size test comes first because the subtraction would wrap for a string shorter than the
    // ending.
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

std::string RendererTypes(CodeKind kind) {
    return IsOpenArena(kind) ? "renderer\\tr_types.h" : "renderercommon\\tr_types.h";
}

std::string Slashed(std::string path) {
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// The C file of an object, as each module's files include their headers.
std::string SourceText(CodeKind kind, const std::string& sub, const std::string& file) {
    // The file's own folder chooses the header, and sub matters just for files in game. A file
    // that several modules list, such as game\bg_misc.c, is put once for each of them, and the
    // game module, last in the lists, puts the g_local.h text last.
    const std::string folder = Folder(file), name = Base(file);
    std::string text;
    if (folder == "qcommon")
        text = "#include \"q_shared.h\"\n";
    else if (folder == "game" && sub != "game")
        text = kind == CodeKind::Baseq3a ? "#include \"q_shared.h\"\n#include \"bg_public.h\"\n"
                                         : "#include \"../qcommon/q_shared.h\"\n#include \"bg_public.h\"\n";
    else if (folder == "game")
        text = "#include \"g_local.h\"\n";
    else if (folder == "cgame")
        text = "#include \"cg_local.h\"\n";
    else
        text = "#include \"ui_local.h\"\n";
    // These paths start from code\game, so ../botlib lies in the code folder and ../../ui beside
    // it. Baseq3a has its headers elsewhere, and WriteGameCode puts a different ai_main.c for it
    // afterwards.
    if (name == "ai_main")
        text += "#include \"../botlib/botlib.h\"\n#include \"../botlib/be_aas.h\"\n#include \"../../ui/menudef.h\"\n";
    // The server module's entry comes first; baseq3a's calls into the map
    // rotation that only its own list compiles.
    if (name == "g_main") text += "STANDIN_PROC(vmMain)\n";
    if (name == "g_main" && kind == CodeKind::Baseq3a) text += "STANDIN_USES(ParseMapRotation)\n";
    if (name == "g_rotation") text += "STANDIN_PROC(ParseMapRotation)\n";
    return text + "int " + name + ";\n";
}

// Emits three variables for each module: its C sources, the native system-call file and the
// bytecode stub. The names array is matched to the modules by position, so the order ui, cgame,
// game must hold.
std::string CMakeLists(const std::vector<CodeModule>& modules) {
    std::string text = "include(utils/qvm_tools)\n\n";
    const char* names[] = {"UI", "CGAME", "GAME"};
    for (size_t m = 0; m < modules.size(); ++m) {
        std::string sources = std::string("set(") + names[m] + "_SOURCES\n", stub;
        for (const std::string& file : modules[m].files) {
            // The qcommon files are named once for all modules, in the shared set at the end.
            if (Folder(file) == "qcommon") continue;
            if (EndsWith(file, ".asm"))
                stub = file;
            else
                sources += "    ${SOURCE_DIR}/" + Slashed(file) + "\n";
        }
        text += sources + ")\n\nset(" + names[m] + "_BINARY_SOURCES ${SOURCE_DIR}/" +
                Slashed(Folder(stub) + "\\" + Base(stub) + ".c") + ")\nset(" + names[m] +
                "_QVM_SOURCES ${SOURCE_DIR}/" + Slashed(stub) + ")\n\n";
    }
    // This tail is fixed text. A file added to the shared list in CodeModules has to be added here
    // by hand as well.
    return text +
           "set(GAME_MODULE_SHARED_SOURCES\n    ${SOURCE_DIR}/qcommon/q_math.c\n    ${SOURCE_DIR}/qcommon/q_shared.c\n)\n\n"
           "add_qvm(${CGAME_MODULE_QVM_BASEGAME}\n    DEFINITIONS CGAME\n    OUTPUT_NAME ${CGAME_MODULE}\n"
           "    SOURCES ${CGAME_SOURCES_BASEGAME} ${CGAME_QVM_SOURCES})\n";
}

std::string Makefile(const std::vector<CodeModule>& modules) {
    std::string text =
        "BASEGAME=baseq3\nMOUNT_DIR=code\nCMDIR=$(MOUNT_DIR)/qcommon\nGDIR=$(MOUNT_DIR)/game\n"
        "CGDIR=$(MOUNT_DIR)/cgame\nUIDIR=$(MOUNT_DIR)/ui\nQ3UIDIR=$(MOUNT_DIR)/q3_ui\n\n";
    // These four arrays are indexed by the module's position. The server module's objects go under
    // game, but its bytecode file is called qagame.
    const char* lists[] = {"Q3UIOBJ", "Q3CGOBJ", "Q3GOBJ"};
    const char* built[] = {"ui", "cgame", "game"};
    const char* qvms[] = {"ui", "cgame", "qagame"};
    const char* vars[] = {"Q3UIVMOBJ", "Q3CGVMOBJ", "Q3GVMOBJ"};
    for (size_t m = 0; m < modules.size(); ++m) {
        std::string stub;
        text += std::string(lists[m]) + "_ = \\\n";
        for (const std::string& file : modules[m].files) {
            if (EndsWith(file, ".asm")) {
                const std::string folder = Folder(file);
                stub = std::string(folder == "game" ? "$(GDIR)" : folder == "cgame" ? "$(CGDIR)" : "$(UIDIR)") + "/" +
                       Base(file) + ".asm";
                continue;
            }
            // An object is filed under the module that compiles it, not under its source folder:
            // game\bg_misc.c in the cgame module becomes cgame/bg_misc.o. Files from qcommon keep
            // one object path in all three modules.
            const std::string folder = Folder(file) == "qcommon" ? "qcommon" : built[m];
            text += "  $(B)/$(BASEGAME)/" + folder + "/" + Base(file) + ".o \\\n";
        }
        // The last object line ends in a backslash, so the blank line begun here is what closes
        // the list; without it the next assignment would be joined to it. The substitution then
        // turns each .o into .asm, and the stub is added separately as both prerequisite and
        // argument.
        text += "\n" + std::string(vars[m]) + " = $(" + lists[m] + "_:%.o=%.asm)\n\n$(B)/$(BASEGAME)/vm/" + qvms[m] +
                ".qvm: $(" + vars[m] + ") " + stub + " $(Q3ASM)\n\t$(Q)$(Q3ASM) -o $@ $(" + vars[m] + ") " + stub +
                "\n\n";
    }
    return text;
}

// baseq3a's lists, read by its own compile.bat from build\win32-qvm\vm\<module>.
std::string Baseq3aList(const CodeModule& module) {
    // Four levels up from build\win32-qvm\vm\<module> is the root, so the stub becomes
    // "../../../../code/q3_ui/ui_syscalls", without its extension. The other files are given by
    // base name alone.
    std::string text;
    for (const std::string& file : module.files) {
        if (EndsWith(file, ".asm"))
            text += "../../../../code/" + Slashed(Folder(file)) + "/" + Base(file) + "\r\n";
        else
            text += Base(file) + "\r\n";
    }
    return text;
}

}  // namespace

// The order ui, cgame, game is relied on by the stubs array below and by the arrays in CMakeLists
// and Makefile. Baseq3a keeps q_math.c and q_shared.c in game and lists its stub second.
std::vector<CodeModule> CodeModules(CodeKind kind) {
    if (kind == CodeKind::Baseq3a) {
        return {{"ui",
                 {"q3_ui\\ui_main.c", "q3_ui\\ui_syscalls.asm", "q3_ui\\ui_atoms.c", "game\\bg_misc.c",
                  "game\\q_math.c", "game\\q_shared.c"}},
                {"cgame",
                 {"cgame\\cg_main.c", "cgame\\cg_syscalls.asm", "cgame\\cg_draw.c", "game\\bg_misc.c",
                  "game\\q_math.c", "game\\q_shared.c"}},
                {"game",
                 {"game\\g_main.c", "game\\g_syscalls.asm", "game\\bg_misc.c", "game\\ai_main.c",
                  "game\\g_rotation.c", "game\\g_unlagged.c", "game\\q_math.c", "game\\q_shared.c"}}};
    }
    const bool oa = IsOpenArena(kind);
    const std::vector<std::string> shared = {"qcommon\\q_math.c", "qcommon\\q_shared.c"};
    std::vector<CodeModule> modules = {
        {"ui", {"q3_ui\\ui_main.c", "game\\bg_misc.c", oa ? "q3_ui\\ui_votemenu.c" : "q3_ui\\ui_loadconfig.c"}},
        {"cgame", {"cgame\\cg_main.c", "game\\bg_misc.c", oa ? "cgame\\cg_unlagged.c" : "cgame\\cg_particles.c"}},
        {"game", {"game\\g_main.c", "game\\ai_main.c", "game\\bg_misc.c", oa ? "game\\g_admin.c" : "game\\g_mem.c"}}};
    const char* stubs[] = {"ui\\ui_syscalls.asm", "cgame\\cg_syscalls.asm", "game\\g_syscalls.asm"};
    for (size_t m = 0; m < modules.size(); ++m) {
        modules[m].files.insert(modules[m].files.end(), shared.begin(), shared.end());
        modules[m].files.push_back(stubs[m]);
    }
    return modules;
}

std::vector<std::string> SharedFiles(CodeKind kind) {
    // Baseq3a has its q_shared.h and bot headers in game and its keycodes.h in q3_ui, so there is
    // nothing to name here.
    if (kind == CodeKind::Baseq3a) return {};
    std::vector<std::string> files = {"qcommon\\q_math.c",      "qcommon\\q_shared.c",  "qcommon\\q_shared.h",
                                      "qcommon\\q_platform.h",  "qcommon\\surfaceflags.h", RendererTypes(kind),
                                      "client\\keycodes.h",     "botlib\\botlib.h",     "botlib\\be_aas.h"};
    if (IsOpenArena(kind)) files.push_back("qcommon\\oa_version.h");
    return files;
}

std::vector<std::string> EngineFiles(CodeKind kind) {
    if (kind == CodeKind::Baseq3a) return {};
    return {"qcommon\\common.c", "qcommon\\qcommon.h", "botlib\\be_aas_main.c", "client\\cl_main.c",
            IsOpenArena(kind) ? "renderer\\tr_local.h" : "renderercommon\\tr_common.h"};
}

std::string WriteGameCode(CodeKind kind, const std::string& root) {
    const std::string code = root + "\\code";
    CreateDirectoryA(code.c_str(), nullptr);
    const std::vector<CodeModule> modules = CodeModules(kind);
    for (const CodeModule& module : modules) {
        for (const std::string& file : module.files) {
            if (EndsWith(file, ".asm")) {
                Put(code, file, "code\n");
                // The native build's system calls stop a bytecode build.
                Put(code, Folder(file) + "\\" + Base(file) + ".c", "#ifdef Q3_VM\n#error \"native builds only\"\n#endif\n");
            } else {
                Put(code, file, SourceText(kind, module.sub, file));
            }
        }
    }
    // Team Arena's menus share the interface header; their own module is
    // never built for a mod of the base game.
    Put(code, "ui\\ui_public.h", "#define UI_API_VERSION 6\n");
    Put(code, "ui\\ui_main.c", "#include \"ui_local.h\"\n#error \"Team Arena only\"\n");
    Put(code, "game\\bg_public.h", "#define GAME_VERSION \"baseq3-1\"\n");
    if (kind == CodeKind::Baseq3a) {
        Put(code, "game\\q_shared.h", "#define Q3_SHARED 1\n");
        // With q_shared.h in the same folder, the bare name is enough; the other kinds reach it
        // through ../qcommon.
        Put(code, "game\\g_local.h", "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define GAMEVERSION \"baseq3a\"\n");
        Put(code, "game\\botlib.h", "#define BOTLIB_API_VERSION 2\n");
        Put(code, "game\\be_aas.h", "#define MAX_AAS_TRAVELTYPES 32\n");
        Put(code, "cgame\\cg_local.h", "#include \"../game/q_shared.h\"\n#include \"../game/bg_public.h\"\n");
        Put(code, "q3_ui\\keycodes.h", "#define K_TAB 9\n");
        Put(code, "q3_ui\\ui_local.h",
            "#include \"../game/q_shared.h\"\n#include \"../ui/ui_public.h\"\n#include \"keycodes.h\"\n"
            "#include \"../game/bg_public.h\"\n");
        // baseq3a's bots include their library's headers from game itself.
        Put(code, "game\\ai_main.c",
            "#include \"g_local.h\"\n#include \"botlib.h\"\n#include \"be_aas.h\"\nint ai_main;\n");
        for (const CodeModule& module : modules) {
            // The ui module's list is named after its source folder, giving q3_ui.q3asm beside
            // cgame.q3asm and game.q3asm.
            const std::string name = module.sub == "ui" ? "q3_ui" : module.sub;
            Put(root, "build\\win32-qvm\\" + name + ".q3asm", Baseq3aList(module));
        }
        // This has to follow the lists: the call makes a single level, and build\win32-qvm exists
        // once Put has written a list there. The tools folder is left empty.
        CreateDirectoryA((root + "\\build\\win32-qvm\\tools").c_str(), nullptr);
        return code;
    }
    const std::string renderer = RendererTypes(kind);
    Put(code, "qcommon\\q_shared.h",
        std::string("#include \"q_platform.h\"\n#include \"surfaceflags.h\"\n") +
            (IsOpenArena(kind) ? "#include \"oa_version.h\"\n" : ""));
    // id's original lcc predefines _WIN32, on which this header defines
    // ID_INLINE a second time.
    Put(code, "qcommon\\q_platform.h", std::string(kWindowsBranchMarker) + "\n#define ID_INLINE\n");
    Put(code, "qcommon\\surfaceflags.h", "#define CONTENTS_SOLID 1\n");
    // The same condition adds the include to q_shared.h above; one without the other would leave
    // an include that finds no file.
    if (IsOpenArena(kind)) Put(code, "qcommon\\oa_version.h", "#define PRODUCT_VERSION \"0.8.8\"\n");
    Put(code, renderer, "#define MAX_DLIGHTS 32\n");
    Put(code, "client\\keycodes.h", "#define K_TAB 9\n");
    Put(code, "botlib\\botlib.h", "#define BOTLIB_API_VERSION 2\n");
    Put(code, "botlib\\be_aas.h", "#define MAX_AAS_TRAVELTYPES 32\n");
    Put(code, "game\\g_local.h",
        "#include \"../qcommon/q_shared.h\"\n#include \"bg_public.h\"\n#define GAMEVERSION \"baseq3\"\n");
    Put(code, "cgame\\cg_local.h",
        "#include \"../qcommon/q_shared.h\"\n#include \"../" + Slashed(renderer) +
            "\"\n#include \"../game/bg_public.h\"\n");
    Put(code, "q3_ui\\ui_local.h",
        "#include \"../qcommon/q_shared.h\"\n#include \"../" + Slashed(renderer) +
            "\"\n#include \"../ui/ui_public.h\"\n#include \"../client/keycodes.h\"\n#include \"../game/bg_public.h\"\n");
    // The engine's own code beside the shared headers, which no module
    // includes and no mod needs.
    for (const std::string& file : EngineFiles(kind))
        Put(code, file, "#include \"../qcommon/qcommon.h\"\nint engine;\n");
    // EngineFiles names qcommon.h too, so the loop above has just put a text there that includes
    // qcommon.h itself. This Put must come after the loop to replace it.
    Put(code, "qcommon\\qcommon.h", "#include \"q_shared.h\"\n");
    // The bots' menu definitions lie in a ui folder beside the code folder.
    Put(root, "ui\\menudef.h", "#define ITEM_TYPE_TEXT 0\n");
    if (kind == CodeKind::IoQuake3)
        Put(root, "cmake\\basegame.cmake", CMakeLists(modules));
    else
        Put(root, "Makefile", Makefile(modules));
    // OpenArena gets this file in addition to the Makefile, which it includes. IoQuake3Makefile
    // gets the Makefile alone.
    if (IsOpenArena(kind)) Put(root, "Makefile.OpenArena", "include Makefile\n");
    return code;
}

}  // namespace tarnwick_test

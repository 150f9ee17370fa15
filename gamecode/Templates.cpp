// The build templates that setup writes into the source, from the modules
// its game code describes.
#include <algorithm>

#include "framework/Strings.h"
#include "gamecode/GameCode.h"

namespace gamecode {

namespace {

const char kEnd[] = "\r\n";

// The dot is looked for in the bare name, so one in a folder name is not taken for an extension.
bool IsStub(const std::string& file) {
    const std::string name = NameOf(file);
    const int dot = fw::ReverseFind(name, '.');
    return dot >= 0 && fw::EqualNoCase(fw::Mid(name, dot), ".asm");
}

// Whether a file lies in the subproject's own folder, as its batch and list
// name it from <sub>\vm ("../x.c", "..\x"). The menus' files lie in q3_ui,
// so for ui everything is named from the project's top.
bool IsOwn(const Module& module, const std::string& file) {
    return HomeOf(module.sub) == module.sub && fw::EqualNoCase(FolderOf(file), module.sub);
}

std::string Header(const Module& module) {
    std::string stub;
    // The last stub listed wins. Only the ui text below names it; without a stub that name stays
    // empty.
    for (const std::string& file : module.files)
        if (IsStub(file)) stub = file;
    const std::string list = "build" + module.sub + ".dat";
    if (module.sub == "ui") {
        return "@echo off\r\n"
               "rem Compiles the base game's menu module one C file at a time into ui\\vm,\r\n"
               "rem where q3asm then finds the objects of " +
               list +
               ". Its sources are the\r\n"
               "rem project's q3_ui directory, its system-call stub is " +
               stub +
               ":\r\n"
               "rem the Team Arena menus in ui need menu scripts that the base game, which\r\n"
               "rem starts a mod, does not have. ..\\compile is the forwarder ui\\compile.bat,\r\n"
               "rem which calls the project's compile.bat.\r\n";
    }
    const std::string what = module.sub == "game" ? "the server module (qagame)" : "the client module";
    return "@echo off\r\n"
           "rem Compiles " +
           what + " one C file at a time into " + module.sub +
           "\\vm, where\r\n"
           "rem q3asm then finds the objects of " +
           list +
           ". ..\\compile is the\r\n"
           "rem forwarder " +
           module.sub + "\\compile.bat, which calls the project's compile.bat.\r\n";
}

}  // namespace

// The text enters vm before the first compile, so every path after that counts from <sub>\vm.
// Stubs get no compile line, as they are assembly already.
std::string BatchTemplate(const Module& module) {
    std::string text = Header(module) + "if not exist vm md vm" + kEnd + "cd vm" + kEnd;
    for (const std::string& file : module.files) {
        if (IsStub(file)) continue;
        // In the game module "game\g_main.c" becomes "../g_main.c", while "qcommon\q_math.c"
        // becomes "../../qcommon/q_math.c". The slashes must be "/": the preprocessor cuts a
        // file's directory at the last "/" only.
        const std::string path =
            IsOwn(module, file) ? "../" + NameOf(file) : "../../" + fw::Replace(file, "\\", "/");
        // Without "call" the batch would not come back for the next file. TemplateCompiles finds
        // these lines by the same "call ..\compile" prefix, so the two must change together.
        text += "call ..\\compile " + path + kEnd + "@if errorlevel 1 goto quit" + kEnd;
    }
    return text;
}

std::string AssemblyList(const Module& module) {
    std::string text;
    for (const std::string& file : module.files) {
        const std::string object = WithoutExtension(file);
        if (!IsStub(file))
            text += NameOf(object);
        else if (IsOwn(module, file))
            text += "..\\" + NameOf(object);
        else
            text += "..\\..\\" + object;
        text += kEnd;
    }
    return text;
}

std::string GameCodeRecord(const GameCode& code) {
    // Indexed by the value of Kind, so the names must stay in the order of that enum.
    static const char* const kKinds[] = {"id", "ioq3", "oa", "baseq3a"};
    std::string text = std::string("kind=") + kKinds[static_cast<int>(code.kind)] + kEnd;
    for (const Module& module : code.modules) text += module.sub + "=" + module.defines + kEnd;
    text += "includes=" + code.includes + kEnd;
    text += "undefine=" + code.undefine + kEnd;
    // tools and link get a line only when set, whereas includes and undefine are written even when
    // empty.
    if (!code.tools.empty()) text += "tools=" + code.tools + kEnd;
    if (!code.link.empty()) text += "link=" + code.link + kEnd;
    return text;
}

std::vector<std::string> CompiledFiles(const GameCode& code) {
    std::vector<std::string> files;
    for (const Module& module : code.modules) {
        for (const std::string& file : module.files) {
            if (IsStub(file)) continue;
            // Modules can share a file, such as one of game's that cgame compiles too. Case is
            // ignored, and the first spelling met is the one kept.
            const bool known = std::any_of(files.begin(), files.end(), [&file](const std::string& f) {
                return fw::EqualNoCase(f, file);
            });
            if (!known) files.push_back(file);
        }
    }
    return files;
}

}  // namespace gamecode

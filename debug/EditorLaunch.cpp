/*
 * Writes a mod's editor files: build tasks for its native modules and debug configurations that
 * start the game with them. WriteEditorFiles finds the game program and its word size, then the
 * compilers for it, and hands these to NativeTasks and LaunchJsonText. The two results meet in
 * NativeTaskLabel: a debug configuration names its compiler's build task by that label. The tasks
 * are written first, and when that fails no configurations follow.
 */
#include "debug/EditorLaunch.h"

#include <windows.h>

#include "app/TarnwickDlg.h"
#include "commands/Launch.h"
#include "debug/DebugStart.h"
#include "debug/NativeTarget.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "play/Launcher.h"

namespace debug {

namespace {

// Debug Mod's arguments without the play settings or a console password:
// the editor's file is the project's, and a password never goes there.
std::string ArgumentList(const std::string& mod, const std::string& program) {
    // GameArguments adds nothing for an empty field, so these three are cleared whatever values a
    // new Settings starts with.
    launcher::Settings none;
    none.gametype.clear();
    none.bots.clear();
    none.skill.clear();
    const std::string arguments = GameArguments(mod, program, none, "");
    std::string list;
    size_t start = 0;
    while (start < arguments.size()) {
        size_t end = arguments.find(' ', start);
        if (end == std::string::npos) end = arguments.size();
        // The editor takes one array item per word: "+set fs_game mymod" becomes "+set",
        // "fs_game", "mymod". Two spaces in a row give no empty item.
        if (end > start)
            list += (list.empty() ? "" : ", ") + JsonString(arguments.substr(start, end - start));
        start = end + 1;
    }
    return "[" + list + "]";
}

}  // namespace

std::string NativeTaskLabel(const Compiler& compiler) {
    // The editor finds a configuration's preLaunchTask by its label, so the tasks and launch.json
    // must both take the label from here.
    return "Build native modules (" + compiler.Title() + ")";
}

std::vector<EditorNativeTask> NativeTasks(const std::string& arch, const std::string& nameForm,
                                          const std::vector<Compiler>& compilers) {
    std::vector<EditorNativeTask> tasks;
    for (const Compiler& compiler : compilers) {
        EditorNativeTask task;
        task.label = NativeTaskLabel(compiler);
        task.arguments = {"/native", arch, nameForm, compiler.Switch()};
        if (compiler.kind == Compiler::visualC) task.arguments.push_back(compiler.path);
        tasks.push_back(task);
    }
    return tasks;
}

std::string LaunchJsonText(const std::string& gameDir, const std::string& programPath, const std::string& mod,
                           const std::vector<Compiler>& compilers, const std::string& gdbPath) {
    std::string configurations;
    for (const Compiler& compiler : compilers) {
        const bool visualC = compiler.kind == Compiler::visualC;
        // JSON allows no comma after the last item, so the comma goes in front of each item but
        // the first.
        if (!configurations.empty()) configurations += ",\r\n";
        configurations +=
            "        {\r\n"
            "            \"name\": " +
            JsonString("Debug Mod (" + compiler.Title() + ")") +
            ",\r\n"
            "            \"type\": \"" +
            (visualC ? "cppvsdbg" : "cppdbg") +
            "\",\r\n"
            "            \"request\": \"launch\",\r\n"
            "            \"program\": " +
            JsonString(programPath) +
            ",\r\n"
            "            \"args\": " +
            ArgumentList(mod, fw::LastPathComponent(programPath)) +
            ",\r\n"
            "            \"stopAtEntry\": false,\r\n"
            "            \"cwd\": " +
            JsonString(gameDir) +
            ",\r\n"
            "            \"environment\": [],\r\n";
        if (!visualC)
            configurations +=
                "            \"externalConsole\": false,\r\n"
                "            \"MIMode\": \"gdb\",\r\n"
                "            \"miDebuggerPath\": " +
                JsonString(gdbPath) + ",\r\n";
        configurations += "            \"preLaunchTask\": " + JsonString(NativeTaskLabel(compiler)) +
                          "\r\n"
                          "        }";
    }
    return "{\r\n"
           "    \"version\": \"0.2.0\",\r\n"
           "    \"configurations\": [\r\n" +
           configurations +
           "\r\n"
           "    ]\r\n"
           "}\r\n";
}

}  // namespace debug

void CTarnwickDlg::WriteEditorFiles(const std::string& directory) {
    const std::string mod = ModName(directory);
    // The program the launcher starts, as Debug Mod finds it.
    std::string program;
    launcher::Settings settings;
    const std::string text = LauncherText(LauncherPath(directory));
    if (!launcher::Read(text, mod, program, settings)) program = launcher::ProgramOf(text);
    if (program.empty()) program = launcher::FindProgram(m_strGameDir, launcher::Windows64());
    // With no program found, the tasks are still written, for a program of this name.
    if (program.empty()) program = "quake3.exe";
    if (program.find('.') == std::string::npos) program += ".exe";
    const std::string programPath = m_strGameDir + "\\" + program;
    std::string arch = debug::ArchByName(program), problem;
    // A program the native build cannot serve gets no native tasks.
    std::vector<debug::Compiler> compilers;
    // For a program that is not there, arch stays as ArchByName told it, because || then skips
    // ProgramArch. One that is there must get through ProgramArch; if it does not, compilers stays
    // empty.
    if (!fw::FileFind::Exists(programPath) || debug::ProgramArch(programPath, arch, problem))
        compilers = debug::FindCompilers(arch, debug::ToolPlaces::Current());
    if (!WriteEditorTasks(directory, debug::NativeTasks(arch, debug::NameForm(program), compilers))) return;
    // An existing launch.json is left alone, so changes made to it by hand last. Without compilers
    // there would be no configuration to put in it.
    if (compilers.empty() || fw::FileFind::Exists(directory + "\\.vscode\\launch.json")) return;
    // A gdb on PATH comes first. Failing that, the first gcc in the list gives the folder, since a
    // filled gdb stops the later ones.
    std::string gdb = debug::FindOnPath("gdb.exe", debug::ToolPlaces::Current().path);
    // MSYS2 installs gdb beside its gcc.
    for (const debug::Compiler& compiler : compilers)
        if (gdb.empty() && compiler.kind == debug::Compiler::gcc)
            gdb = fw::ParentFolder(compiler.path) + "\\gdb.exe";
    WriteEditorFile(directory, "launch.json", "editor debug configurations",
                    debug::LaunchJsonText(m_strGameDir, programPath, mod, compilers, gdb));
}

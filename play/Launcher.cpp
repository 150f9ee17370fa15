// The launcher <game>\<mod>.bat: which game program it starts, and how.
#include "play/Launcher.h"

#include <windows.h>

#include "app/TarnwickDlg.h"
#include "common/Names.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/Strings.h"

namespace launcher {

namespace {

bool IsFile(const std::string& path) {
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// A text for a batch line: cmd reads "%" as the start of a variable.
std::string BatchText(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

// A program's file name without its folder and ".exe", in lower case.
std::string BareName(std::string name) {
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    name = fw::MakeLower(name);
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.erase(name.size() - 4);
    return name;
}

// The game port that Tarnwick gives this start, passed on only when it is
// one of the ten game ports: the value is looked at through the lines that
// "set" prints, and what goes on the command line is the port as written
// here, never the variable's text.
std::string PortLines() {
    std::string ports;
    for (int port = 27960; port <= 27969; ++port) ports += (ports.empty() ? "" : " ") + std::to_string(port);
    return "rem The game port that Tarnwick gives this start is passed only as one of\r\n"
           "rem the ten game ports; the game moves on from it when it is taken.\r\n"
           "set \"port=\"\r\n"
           "if not defined " +
           std::string(kPortVariable) +
           " goto ported\r\n"
           "for /f \"tokens=2 delims=0123456789=\" %%x in ('set " +
           kPortVariable +
           "') do goto ported\r\n"
           "for %%p in (" +
           ports + ") do if \"%" + kPortVariable +
           "%\"==\"%%p\" set \"port= +set net_port %%p\"\r\n"
           ":ported\r\n"
           "set \"" +
           kPortVariable + "=\"\r\n";
}

// The line that starts the game: it clears the console password's variable
// as it starts the game, which gets the password on its command line only
// (cmd puts in the values of a line when it reads it, before it runs it).
const char kStartLine[] =
    "set \"rcon=\" & \"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0 +set vm_game 2 +set vm_cgame "
    "2 "
    "+set vm_ui 2%rcon%%port%%options%& exit /b\r\n";
// The start line before the game port was passed.
const char kStartLineBeforePort[] =
    "\"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set "
    "vm_ui 2%rcon%%options%& exit /b\r\n";

}  // namespace

std::vector<std::string> ProgramNames(bool windows64) {
    std::vector<std::string> names{"ioquake3.exe"};
    if (windows64) names.push_back("ioquake3.x86_64.exe");
    names.push_back("ioquake3.x86.exe");
    if (windows64) names.push_back("quake3e.x64.exe");
    names.push_back("quake3e.exe");
    if (windows64) names.push_back("quake3e-vulkan.x64.exe");
    names.push_back("quake3e-vulkan.exe");
    names.push_back("quake3.exe");
    return names;
}

bool Windows64() {
    SYSTEM_INFO info = {};
    GetNativeSystemInfo(&info);
    // Windows on ARM64 runs x64 programs too.
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 || info.wProcessorArchitecture == 12;
}

std::string FindProgram(const std::string& gameDir, bool windows64) {
    for (const std::string& name : ProgramNames(windows64))
        if (IsFile(gameDir + "\\" + name)) return name;
    return "";
}

bool IsIoquake3(const std::string& program) {
    const std::string name = BareName(program);
    return StartsWith(name, "ioquake3");
}

bool IsQuake3e(const std::string& program) {
    const std::string name = BareName(program);
    return StartsWith(name, "quake3e") && !StartsWith(name, "quake3e.ded");
}

std::string Text(const std::string& mod, const std::string& program, const Settings& settings) {
    const std::string name = BatchText(program), modName = BatchText(mod);
    return "@echo off\r\n"
           "rem Starts the game with the mod " +
           modName +
           ": the game program of the folder this file lies in,\r\n"
           "rem with the play settings below (Tarnwick's Play Settings writes them).\r\n"
           "rem map: the map to start, empty for the game's menu. gametype: 0 free for all,\r\n"
           "rem 1 tournament, 3 team deathmatch, 4 capture the flag. bots: the players that\r\n"
           "rem bots fill up to. skill: the bots' skill, 1 to 5. more: further arguments.\r\n"
           "setlocal\r\n"
           "set \"map=" +
           BatchText(settings.map) + "\"\r\nset \"gametype=" + BatchText(settings.gametype) +
           "\"\r\nset \"bots=" + BatchText(settings.bots) + "\"\r\nset \"skill=" + BatchText(settings.skill) +
           "\"\r\nset \"more=" + BatchText(settings.more) +
           "\"\r\n"
           "rem To play on another game program of that folder, put the program's file\r\n"
           "rem name in the line that sets \"program\".\r\n"
           "set \"program=" +
           name +
           "\"\r\n"
           "set \"mod=" +
           modName +
           "\"\r\n"
           "set \"folder=%~dp0\"\r\n"
           "set \"folder=%folder:~0,-1%\"\r\n"
           "cd /d \"%folder%\"\r\n"
           "if not exist \"%folder%\\%program%\" goto missing\r\n"
           "rem The console password that Tarnwick gives this start lets a build ask the\r\n"
           "rem running game to load its map again; only 32 hexadecimal digits are passed.\r\n"
           "rem The value is looked at through the lines that \"set\" prints, never put into\r\n"
           "rem a command before it is known to hold only those digits.\r\n"
           "set \"rcon=\"\r\n"
           "if not defined " +
           std::string(kPasswordVariable) +
           " goto settings\r\n"
           "for /f \"tokens=7 delims=0123456789abcdefABCDEF=\" %%x in ('set " +
           kPasswordVariable +
           "') do goto settings\r\n"
           "for /f \"tokens=3 delims==\" %%x in ('set " +
           kPasswordVariable +
           "') do goto settings\r\n"
           "set \"pw=%" +
           kPasswordVariable +
           "%\"\r\n"
           "if \"%pw:~0,1%\"==\"=\" goto settings\r\n"
           "if \"%pw:~31,1%\"==\"\" goto settings\r\n"
           "if not \"%pw:~32%\"==\"\" goto settings\r\n"
           "set \"rcon= +set rconPassword %pw%\"\r\n"
           ":settings\r\n"
           "set \"pw=\"\r\n"
           "set \"" +
           kPasswordVariable + "=\"\r\n" + PortLines() +
           "set \"options=\"\r\n"
           "if defined gametype set \"options=%options% +set g_gametype %gametype%\"\r\n"
           "if defined bots set \"options=%options% +set bot_minplayers %bots%\"\r\n"
           "if defined skill set \"options=%options% +set g_spSkill %skill%\"\r\n"
           "if defined more set \"options=%options% %more%\"\r\n"
           "if defined map set \"options=%options% +devmap %map%\"\r\n"
           "if /i not \"%program:~0,7%\"==\"quake3e\" goto start\r\n"
           "rem Quake3e reads every pk3 and pk3dir before any plain folder, so the base\r\n"
           "rem game's modules would run in place of the mod's: the mod's own go into a\r\n"
           "rem pk3dir of the mod, which comes first.\r\n"
           "set \"built=%folder%\\%mod%\\vm\"\r\n"
           "set \"dev=%folder%\\%mod%\\zz-%mod%-dev.pk3dir\\vm\"\r\n"
           "set \"failed=\"\r\n"
           "if not exist \"%dev%\" md \"%dev%\"\r\n"
           "for %%m in (qagame cgame ui) do call :module %%m\r\n"
           "if defined failed goto notcopied\r\n"
           ":start\r\n"
           "rem One line starts the game and ends this file, read whole before the game\r\n"
           "rem starts: a launcher rewritten while the game runs is not read on. The\r\n"
           "rem game keeps vm_game, vm_cgame and vm_ui in its configuration: 2 runs the\r\n"
           "rem mod's bytecode again after a start with its native modules.\r\n" +
           std::string(kStartLine) +
           ":missing\r\n"
           "echo \"%folder%\\%program%\" was not found: put the game program's file name in \"%~f0\".\r\n"
           "pause\r\n"
           "exit /b 1\r\n"
           ":module\r\n"
           "if not exist \"%built%\\%1.qvm\" goto removed\r\n"
           "copy /y \"%built%\\%1.qvm\" \"%dev%\\%1.qvm\" >nul\r\n"
           "if errorlevel 1 set \"failed=1\"\r\n"
           "exit /b\r\n"
           ":removed\r\n"
           "if exist \"%dev%\\%1.qvm\" del \"%dev%\\%1.qvm\"\r\n"
           "if exist \"%dev%\\%1.qvm\" set \"failed=1\"\r\n"
           "exit /b\r\n"
           ":notcopied\r\n"
           "echo The mod's modules could not be put into \"%dev%\": the game was not started.\r\n"
           "pause\r\n"
           "exit /b 1\r\n";
}

namespace {

// The value of the line `set "<name>=<value>"` of a launcher's lines, as
// cmd reads it; false when no such line or more than one.
bool SetLine(const std::vector<std::string>& lines, const std::string& name, std::string& value) {
    const std::string start = "set \"" + name + "=";
    int found = 0;
    for (const std::string& line : lines) {
        if (line.size() < start.size() + 1 || line.compare(0, start.size(), start) != 0 || line.back() != '"')
            continue;
        const std::string text = line.substr(start.size(), line.size() - start.size() - 1);
        value.clear();
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '%') {
                // Only a doubled "%" stands for itself in a batch line.
                if (i + 1 >= text.size() || text[i + 1] != '%') return false;
                ++i;
            }
            value += text[i];
        }
        ++found;
    }
    return found == 1;
}

bool AllDigits(const std::string& text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

}  // namespace

namespace {

// The launcher as Tarnwick wrote it before it passed the game port and
// cleared the password's variable as the game starts.
std::string TextBeforePort(const std::string& mod, const std::string& program, const Settings& settings) {
    std::string text = Text(mod, program, settings);
    const std::string lines = PortLines();
    size_t at = text.find(lines);
    if (at != std::string::npos) text.erase(at, lines.size());
    at = text.find(kStartLine);
    if (at != std::string::npos) text.replace(at, std::string(kStartLine).size(), kStartLineBeforePort);
    return text;
}

// The launcher as Tarnwick wrote it before its start line set vm_game,
// vm_cgame and vm_ui.
std::string PreviousText(const std::string& mod, const std::string& program, const Settings& settings) {
    std::string text = TextBeforePort(mod, program, settings);
    const std::string now =
        "rem starts: a launcher rewritten while the game runs is not read on. The\r\n"
        "rem game keeps vm_game, vm_cgame and vm_ui in its configuration: 2 runs the\r\n"
        "rem mod's bytecode again after a start with its native modules.\r\n"
        "\"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0 +set vm_game 2 +set vm_cgame 2 +set vm_ui "
        "2%rcon%";
    const std::string before =
        "rem starts: a launcher rewritten while the game runs is not read on.\r\n"
        "\"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0%rcon%";
    const size_t at = text.find(now);
    if (at != std::string::npos) text.replace(at, now.size(), before);
    return text;
}

}  // namespace

bool IsCurrentForm(const std::string& text, const std::string& mod) {
    std::string program;
    Settings settings;
    return Read(text, mod, program, settings) && Text(mod, program, settings) == text;
}

bool Read(const std::string& text, const std::string& mod, std::string& program, Settings& settings) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) return false;  // every line of the form ends in CR LF
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    Settings read;
    std::string name;
    if (!SetLine(lines, "map", read.map) || !SetLine(lines, "gametype", read.gametype) ||
        !SetLine(lines, "bots", read.bots) || !SetLine(lines, "skill", read.skill) ||
        !SetLine(lines, "more", read.more) || !SetLine(lines, "program", name) || name.empty())
        return false;
    // Any other change would be lost by a rewrite. A launcher of the forms
    // before the game port was passed, and before the bytecode was asked
    // for by its vm_* settings, is Tarnwick's own too.
    if (Text(mod, name, read) != text && TextBeforePort(mod, name, read) != text &&
        PreviousText(mod, name, read) != text)
        return false;
    program = name;
    settings = read;
    return true;
}

std::string Problem(const Settings& settings) {
    if (!settings.map.empty() && !names::IsMapName(settings.map))
        return "The map name \"" + settings.map +
               "\" cannot be passed to the game: a map name may hold only letters, digits, \"_\", \"-\" "
               "and \".\".";
    if (!AllDigits(settings.gametype) || settings.gametype.size() > 2)
        return "The game type must be a number: 0 free for all, 1 tournament, 3 team deathmatch, 4 capture "
               "the flag.";
    if (!AllDigits(settings.bots) || settings.bots.size() > 2 ||
        (!settings.bots.empty() && std::stoi(settings.bots) > 64))
        return "The players to fill with bots must be a number from 0 to 64.";
    if (!settings.skill.empty() &&
        (settings.skill.size() != 1 || settings.skill[0] < '1' || settings.skill[0] > '5'))
        return "The bots' skill must be a number from 1 to 5.";
    bool quoted = false;
    for (char c : settings.more) {
        if (c == '"') quoted = !quoted;
        if (static_cast<unsigned char>(c) < 32) return "The further arguments must be one line.";
        if (std::string(names::kBatchOperators).find(c) != std::string::npos)
            return std::string("The further arguments cannot hold \"") + c +
                   "\": the launcher would read it as a command of its own.";
    }
    if (quoted) return "The further arguments have a quote that is not closed.";
    return "";
}

std::string ProgramOf(const std::string& text) {
    std::vector<std::vector<std::string>> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        // Words: a program name may be quoted, given with its folder, or
        // stand in a "set" line.
        std::vector<std::string> words;
        std::string word;
        for (char c : line + " ") {
            if (c == ' ' || c == '\t' || c == '\r' || c == '"' || c == '=' || c == '@' || c == '&' ||
                c == '|' || c == '(' || c == ')') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        if (!words.empty()) lines.push_back(words);
    }
    // The launchers Tarnwick writes name it in one line.
    for (const std::vector<std::string>& words : lines)
        if (words.size() == 3 && fw::EqualNoCase(words[0], "set") && fw::EqualNoCase(words[1], "program"))
            return fw::MakeLower(words[2]);
    // Else the first program named where a program stands: the first word
    // of a command, or a file name ending in .exe; never a folder, a
    // remark or a text shown.
    for (const std::vector<std::string>& words : lines) {
        const std::string first = fw::MakeLower(words[0]);
        if (first == "rem" || StartsWith(first, "::") || first == "echo" || first == "set" || first == "cd")
            continue;
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string lower = fw::MakeLower(words[i]);
            const bool exe = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0;
            if (i > 0 && !exe) continue;
            const std::string name = BareName(words[i]);
            if (name == "quake3" || IsIoquake3(name) || IsQuake3e(name)) {
                const size_t slash = lower.find_last_of("\\/");
                return slash == std::string::npos ? lower : lower.substr(slash + 1);
            }
        }
    }
    return "";
}

}  // namespace launcher

std::string CTarnwickDlg::LauncherPath(const std::string& directory) const {
    return m_strGameDir + "\\" + ModName(directory) + ".bat";
}

void CTarnwickDlg::WriteLauncher(std::string directory) {
    const bool windows64 = launcher::Windows64();
    std::string program = launcher::FindProgram(m_strGameDir, windows64);
    const bool found = !program.empty();
    if (!found) program = "quake3.exe";
    const std::string path = LauncherPath(directory);
    try {
        // Written whole or not at all: Play must never start half a launcher.
        fw::WriteWholeFile(path, launcher::Text(ModName(directory), program));
    } catch (const fw::FileException& e) {
        e.ReportError();
        return;
    }
    if (found) return;
    std::string names;
    for (const std::string& name : launcher::ProgramNames(windows64)) names += "\r\n" + name;
    fw::ShowMessage("No game program was found in " + m_strGameDir +
                    ". Tarnwick looked for these files:" + names + "\r\n\r\nThe launcher " + path +
                    " starts quake3.exe; edit its \"program\" line to start another program.");
}

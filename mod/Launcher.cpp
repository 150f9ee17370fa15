// The launcher <game>\<mod>.bat: which game program it starts, and how.
#include "mod/Launcher.h"

#include <windows.h>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/Strings.h"

namespace launcher {

namespace {

bool IsFile(const std::string& path) {
    // A folder that bears a program's name does not count.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool StartsWith(const std::string& text, const std::string& start) {
    // A text shorter than `start` compares unequal, so it needs no length check.
    return text.compare(0, start.size(), start) == 0;
}

// A text for a batch line: cmd reads "%" as the start of a variable.
std::string BatchText(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        // "100%" becomes "100%%", which cmd reads back as a single percent sign.
        if (c == '%') out += '%';
    }
    return out;
}

// A program's file name without its folder and ".exe", in lower case.
std::string BareName(std::string name) {
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    name = fw::MakeLower(name);
    // The size test leaves a name that is nothing but ".exe" as it is. "C:\Games\Quake3e.x64.EXE"
    // gives "quake3e.x64".
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.erase(name.size() - 4);
    return name;
}

}  // namespace

std::vector<std::string> ProgramNames(bool windows64) {
    // The order is the preference, since FindProgram stops at the first hit. WriteLauncher shows
    // the same list when nothing is found.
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
    // The native call, because GetSystemInfo would describe a 32-bit processor to a 32-bit process
    // on 64-bit Windows.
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
    // The prefix takes in "quake3e.x64" and "quake3e-vulkan"; names that go on with ".ded" are the
    // dedicated server.
    return StartsWith(name, "quake3e") && !StartsWith(name, "quake3e.ded");
}

std::string Text(const std::string& gameDir, const std::string& mod, const std::string& program) {
    // Doubled here because all three land in "set" lines, where a single percent sign would be
    // expanded when the batch runs.
    const std::string folder = BatchText(gameDir), name = BatchText(program), modName = BatchText(mod);
    // The batch compares the first seven characters of the program's name with "quake3e":
    // "quake3e-vulkan.exe" has its modules copied first, while "ioquake3.exe" goes straight to
    // :start. A module that is no longer built is deleted from the pk3dir, or its old copy would
    // still run. "failed" is cleared first because setlocal inherits the caller's variables.
    // ProgramOf reads the "program" line back, so its form must stay the same in both.
    return "@echo off\r\n"
           "rem Starts the game with the mod " +
           modName +
           ", from the game folder wherever this file is run from.\r\n"
           "rem To play it on another game program of that folder, put the program's\r\n"
           "rem file name in the line that sets \"program\".\r\n"
           "setlocal\r\n"
           "set \"folder=" +
           folder +
           "\"\r\n"
           "set \"program=" +
           name +
           "\"\r\n"
           "set \"mod=" +
           modName +
           "\"\r\n"
           "cd /d \"%folder%\"\r\n"
           "if not exist \"%folder%\\%program%\" goto missing\r\n"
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
           "\"%folder%\\%program%\" +set fs_game %mod% +set sv_pure 0\r\n"
           "exit /b\r\n"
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

// Works in two passes over the lines split into words: first the "program" line, then a search for
// a known program name. The first pass wins wherever its line stands, and accepts a name that is
// not a known one.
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
        // The added blank closes the last word of the line. The line set "program=quake3.exe"
        // gives the three words set, program and quake3.exe.
        for (char c : line + " ") {
            if (c == ' ' || c == '\t' || c == '\r' || c == '"' || c == '=' || c == '@' || c == '&' ||
                c == '|' || c == '(' || c == ')') {
                if (!word.empty()) words.push_back(word);
                word.clear();
            } else {
                word += c;
            }
        }
        // Lines without a word are dropped, so the loops below may read words[0] unchecked.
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
        // "@" ends a word above, so "@echo" is met here as "echo".
        const std::string first = fw::MakeLower(words[0]);
        if (first == "rem" || StartsWith(first, "::") || first == "echo" || first == "set" || first == "cd")
            continue;
        for (size_t i = 0; i < words.size(); ++i) {
            const std::string lower = fw::MakeLower(words[i]);
            const bool exe = lower.size() > 4 && lower.compare(lower.size() - 4, 4, ".exe") == 0;
            // A later word needs its ".exe": in "ioquake3 +set fs_game quake3e" the last word is a
            // mod's folder, not a program.
            if (i > 0 && !exe) continue;
            const std::string name = BareName(words[i]);
            // "quake3" must match whole, while the other two match by how the name begins.
            if (name == "quake3" || IsIoquake3(name) || IsQuake3e(name)) {
                // The folder goes but the extension stays as written:
                // "C:\Games\Quake3\quake3e.x64.exe" gives "quake3e.x64.exe", and a plain "quake3"
                // gets no ".exe" added.
                const size_t slash = lower.find_last_of("\\/");
                return slash == std::string::npos ? lower : lower.substr(slash + 1);
            }
        }
    }
    return "";
}

}  // namespace launcher

std::string CTarnwickDlg::LauncherPath(const std::string& directory) const {
    // Only the last part of `directory` counts: the project d:\work\mymod has its launcher at
    // <game folder>\mymod.bat.
    return m_strGameDir + "\\" + ModName(directory) + ".bat";
}

void CTarnwickDlg::WriteLauncher(std::string directory) {
    const bool windows64 = launcher::Windows64();
    std::string program = launcher::FindProgram(m_strGameDir, windows64);
    const bool found = !program.empty();
    // A launcher is written even when no program was found, so that the user has a file to edit;
    // `found` remembers to say so afterwards.
    if (!found) program = "quake3.exe";
    const std::string path = LauncherPath(directory);
    try {
        // Written whole or not at all: Play must never start half a launcher.
        fw::WriteWholeFile(path, launcher::Text(m_strGameDir, ModName(directory), program));
    } catch (const fw::FileException& e) {
        e.ReportError();
        // Ends here because the message below speaks of a launcher that exists.
        return;
    }
    if (found) return;
    std::string names;
    // Asked with the same `windows64` as the search, so the message lists exactly the names that
    // were tried.
    for (const std::string& name : launcher::ProgramNames(windows64)) names += "\r\n" + name;
    fw::ShowMessage("No game program was found in " + m_strGameDir +
                    ". Tarnwick looked for these files:" + names + "\r\n\r\nThe launcher " + path +
                    " starts quake3.exe; edit its \"program\" line to start another program.");
}

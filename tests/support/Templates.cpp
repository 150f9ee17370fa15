/*
 * Supplies the expected side of setup's template tests: the file names, the program's folder,
 * system error texts and the full message for templates that could not be installed.
 */
#include "support/Templates.h"

namespace tarnwick_test {

// Filled at start-up, so static initialisers in other source files cannot count on it yet.
const std::vector<std::string> kTemplates = {"ui.dat",      "cgame.dat",      "game.dat",
                                             "buildui.dat", "buildcgame.dat", "buildgame.dat",
                                             "compile.bat", "qvmbuild.exe"};

// compile.bat and qvmbuild.exe are copied first; the others are written
// from the source's game code.
const std::string kAllTemplates =
    "compile.bat, qvmbuild.exe, ui.dat, cgame.dat, game.dat, buildui.dat, buildcgame.dat, buildgame.dat, "
    "gamecode.dat";

std::string ProgramDirectory() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string file = path;
    // Cuts at the last backslash and drops it: "C:\bin\tests.exe" gives "C:\bin".
    return file.substr(0, file.rfind('\\'));
}

std::string SystemText(DWORD code) {
    char buffer[512] = {};
    // IGNORE_INSERTS leaves marks such as %1 in place, as no arguments are passed for them. A code
    // without a text gives length 0 and so "".
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, buffer, sizeof buffer, nullptr);
    std::string text(buffer, length);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string TemplatesNotInstalled(const std::string& source,
                                  const std::vector<std::pair<std::string, std::string>>& namesAndReasons) {
    const std::string where = source.empty() ? "the source directory" : source;
    std::string text = "Setup could not install these build templates into " + where + ":";
    // Each pair becomes a line of its own, such as "ui.dat, game.dat: Access is denied."; the
    // caller does the grouping and ordering.
    for (const auto& line : namesAndReasons) text += "\n" + line.first + ": " + line.second;
    return text +
           "\n\nSetup takes compile.bat and qvmbuild.exe from the folder of Tarnwick.exe, or else from the "
           "working folder, and writes the others from the game code's own lists. Compile QVM and New Mod "
           "need "
           "them in " +
           where + ".";
}

}  // namespace tarnwick_test

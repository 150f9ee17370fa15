#include "support/Templates.h"

namespace tarnwick_test {

const std::vector<std::string> kTemplates = {"ui.dat",      "cgame.dat",      "game.dat",
                                             "buildui.dat", "buildcgame.dat", "buildgame.dat",
                                             "compile.bat", "qvmbuild.exe"};

const std::string kAllTemplates = [] {
    std::string all;
    for (const std::string& name : kTemplates) all += (all.empty() ? "" : ", ") + name;
    return all;
}();

std::string ProgramDirectory() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    const std::string file = path;
    return file.substr(0, file.rfind('\\'));
}

std::string SystemText(DWORD code) {
    char buffer[512] = {};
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
    for (const auto& line : namesAndReasons) text += "\n" + line.first + ": " + line.second;
    return text +
           "\n\nSetup takes them from the folder of Tarnwick.exe, or else from the working folder. Compile "
           "QVM "
           "and New Mod need them in " +
           where + ".";
}

}  // namespace tarnwick_test

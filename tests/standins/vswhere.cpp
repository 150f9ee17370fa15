// Stand-in vswhere, Visual Studio's locator as Visual Studio 2017 and later
// install it under %ProgramFiles(x86)%\Microsoft Visual Studio\Installer.
// It answers the two questions Tarnwick asks, with these arguments exactly:
//   -latest -products * -requires Microsoft.VisualStudio.Component.VC.Tools.x86.x64 -property
//   installationPath -latest -products * -property productPath
// printing the value that vswhere.txt beside it gives on a line
// "installationPath=<folder>" or "productPath=<devenv.exe>", as the real one
// prints the property of the newest instance; nothing when the file gives
// none (no instance has it). Any other arguments fail, naming them.
#include <windows.h>

#include <cstdio>
#include <string>

#include "StandinLog.h"

// mingw-w64's start-up code would otherwise expand the "*" of -products.
int _dowildcard = 0;

int main(int argc, char** argv) {
    standin::LogInvocation("vswhere", argc, argv);
    std::string arguments;
    for (int i = 1; i < argc; ++i) arguments += (i > 1 ? " " : "") + std::string(argv[i]);
    std::string property;
    if (arguments ==
        "-latest -products * -requires Microsoft.VisualStudio.Component.VC.Tools.x86.x64 -property "
        "installationPath")
        property = "installationPath";
    else if (arguments == "-latest -products * -property productPath")
        property = "productPath";
    else
        return standin::Fail("vswhere", "unexpected arguments: " + arguments);
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string settings;
    if (!standin::ReadFile(standin::DirectoryOf(self) + "vswhere.txt", settings)) return 0;
    for (const std::string& line : standin::Lines(settings))
        if (line.compare(0, property.size() + 1, property + "=") == 0)
            std::printf("%s\r\n", line.substr(property.size() + 1).c_str());
    return 0;
}

// The build templates as setup installs them, and what it says about those
// it could not install.
#pragma once

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace tarnwick_test {

// The seven templates and qvmbuild.exe, in the order setup installs them.
extern const std::vector<std::string> kTemplates;
// All of them, as setup names them in one line: "ui.dat, cgame.dat, ...".
extern const std::string kAllTemplates;

// The folder of the running program, where the build puts the templates.
std::string ProgramDirectory();

// The system's text for an error code, without its line end.
std::string SystemText(DWORD code);

// Setup's message for the templates it could not install into `source`
// ("" when no source directory was given): for each reason, in the order
// met, the templates it stopped, separated by ", ".
std::string TemplatesNotInstalled(const std::string& source,
                                  const std::vector<std::pair<std::string, std::string>>& namesAndReasons);

}  // namespace tarnwick_test

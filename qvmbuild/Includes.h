// The files a compile reads: the source and every file it includes with
// #include "...", followed through the included files, looked for in every
// directory where either build of lcc could look. More files than the
// compiler reads only cost a rebuild; one missed would leave a stale module.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qvmbuild/Paths.h"

namespace qvmbuild {

class IncludeScanner {
public:
    // `vmDir`: the full path of the directory the compiles run in;
    // `includeDirs`: the -I directories as lcc is given them.
    IncludeScanner(std::string vmDir, std::vector<std::string> includeDirs);

    // The full paths of every existing file that the compile of `compiled`
    // (named as the batch line names it, from vmDir) could include.
    std::vector<std::string> Dependencies(const std::string& compiled);

    // The state of a file, read once per run.
    const FileState& State(const std::string& fullPath);
    // The names in the file's #include "..." lines, read once per run.
    const std::vector<std::string>& Includes(const std::string& fullPath);

private:
    std::string m_vmDir;
    std::vector<std::string> m_includeDirs;
    std::map<std::string, FileState> m_states;
    std::map<std::string, std::vector<std::string>> m_includes;
};

}  // namespace qvmbuild

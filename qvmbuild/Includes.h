// The files a compile reads: the source and every file it includes with
// #include "..." or <...>, followed through the included files, looked for in every
// directory where either build of lcc could look. More files than the
// compiler reads only cost a rebuild; one missed would leave a stale module.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "qvmbuild/Paths.h"
#include "qvmbuild/Record.h"

namespace qvmbuild {

// The names in a file's #include lines, "..." and <...> alike.
std::vector<std::string> IncludedNames(const std::string& bytes);

class IncludeScanner {
public:
    // `vmDir`: the full path of the directory the compiles run in;
    // `includeDirs`: the -I directories as lcc is given them.
    IncludeScanner(Files& files, std::string vmDir, std::vector<std::string> includeDirs);

    // The full paths of every existing file that the compile of `compiled`
    // (named as the batch line names it, from vmDir) could include; with
    // `absent`, also every place looked in that holds no file, where a
    // file put later would be read instead.
    std::vector<std::string> Dependencies(const std::string& compiled,
                                          std::vector<std::string>* absent = nullptr);

    Files& files() { return m_files; }

private:
    Files& m_files;
    std::string m_vmDir;
    std::vector<std::string> m_includeDirs;
};

}  // namespace qvmbuild

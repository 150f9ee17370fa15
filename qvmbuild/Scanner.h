// The scanner: what the files on disk are now (their state and the digest
// of their content, each read at most once a build), and the files a
// compile reads: the source and every file it includes with #include
// "..." or <...>, followed through the included files, looked for in every
// directory where either build of lcc could look. More files than the
// compiler reads only cost a rebuild; one missed would leave a stale module.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "qvmbuild/Paths.h"

namespace qvmbuild {

// A file as the build saw it: missing, or its content's digest.
struct Fact {
    std::string path;
    bool exists = false;
    uint64_t size = 0, time = 0;
    std::string digest;
    uint64_t read = 0;  // when the content was read
};

// The files of one run, each looked at and read at most once, unless told
// to forget one that the build itself has written since.
class Files {
public:
    const FileState& State(const std::string& path);
    // The file now: its state and, when it exists, the digest of its
    // content, read now (or earlier in this run).
    const Fact& Observe(const std::string& path);
    // The names its #include lines name, "..." and <...> alike. Only the
    // files a compile reads are scanned for them.
    const std::vector<std::string>& Includes(const std::string& path);
    void Forget(const std::string& path);

    // Whether the file is still as `fact` says. Size and time spare reading
    // it only when they equal the fact's and the fact is settled (see
    // Settled); a fact found the same by its content takes the file's
    // time and this read, and counts in refreshed().
    bool Same(Fact& fact);
    int refreshed() const { return m_refreshed; }

private:
    struct Entry {
        bool stated = false, observed = false, scanned = false;
        FileState state;
        Fact fact;
        std::vector<std::string> includes;
    };
    Entry& At(const std::string& path);
    void Read(Entry& entry, const std::string& path, bool scan);

    std::map<std::string, Entry> m_entries;
    int m_refreshed = 0;
};

// Whether size and time can speak for the content the fact records: its
// time lay far enough before its read that a later write could not have
// kept it. A time in whole seconds is a coarse file system's (FAT steps by
// two seconds); otherwise the clock that stamps a write steps by a few
// hundredths of a second at most.
uint64_t RacyWindow(uint64_t time);
bool Settled(const Fact& fact);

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

// The build record: what each object and module of a subproject was made
// from, by content. A build compares it with the files as they are now, so
// that a file put back with an older time, a compile cut short or a module
// that another build wrote over is built again, and a file written anew
// with the same content is not.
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

struct ObjectEntry {
    std::string line;          // the compile as run, without the name it wrote under
    std::string tools;         // the compiler and its parts
    std::vector<Fact> inputs;  // the source, compile.bat, every header found or looked for
    Fact output;               // the object as written
};

struct ModuleEntry {
    std::string link;           // digest of the link as run: the module's path and the objects
    std::string tools;          // the assembler and its options
    std::vector<Fact> objects;  // as they were linked
    Fact module;
    bool hasCopy = false;
    Fact copy;
};

struct BuildRecord {
    static const char kFileName[];

    // The record in `vmDir`; one that is missing, unreadable or of another
    // form is empty, and everything builds.
    void Load(const std::string& vmDir);
    // Written whole, in place of the one before.
    bool Save(std::string& why) const;

    std::string path;
    std::map<std::string, ObjectEntry> objects;  // by the object's full path, lower case
    bool hasModule = false;
    ModuleEntry module;
};

// The files of one run, each looked at and read at most once, unless told
// to forget one that the build itself has written since.
class Files {
public:
    const FileState& State(const std::string& path);
    // The file now: its state and, when it exists, the digest of its
    // content, read now (or earlier in this run).
    const Fact& Observe(const std::string& path);
    // The names its #include lines name, "..." and <...> alike.
    const std::vector<std::string>& Includes(const std::string& path);
    void Forget(const std::string& path);

    // Whether the file is still as `fact` says. Size and time spare reading
    // it only when they equal the fact's and were already old when it was
    // read (a file changed within the same tick as the read, or dated
    // ahead, is read again); a fact found the same takes the file's time.
    bool Same(Fact& fact);

private:
    struct Entry {
        bool stated = false, observed = false, scanned = false;
        FileState state;
        Fact fact;
        std::vector<std::string> includes;
    };
    Entry& At(const std::string& path);
    void Read(Entry& entry, const std::string& path);

    std::map<std::string, Entry> m_entries;
};

}  // namespace qvmbuild

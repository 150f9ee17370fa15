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

#include "qvmbuild/Scanner.h"

namespace qvmbuild {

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

// Settles what this build wrote or read again (the facts read at or after
// `since`) that still lies within its racy window: waits until the window
// has passed and reads the files once more, so that the next build can
// trust their size and time. True when a fact changed.
bool Settle(BuildRecord& record, Files& files, uint64_t since);

}  // namespace qvmbuild

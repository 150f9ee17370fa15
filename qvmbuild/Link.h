// The link: q3asm makes a module from its objects under another name beside
// it, from a list of the same objects that names that output; the module,
// and the map the original q3asm writes beside it, are moved into place
// under the module's own name; the qagame copy is made again whenever it is
// not the module's. The record follows each.
#pragma once

#include <string>

#include "qvmbuild/Project.h"
#include "qvmbuild/Scanner.h"

namespace qvmbuild {

class Report;

class Linker {
public:
    explicit Linker(std::string projectDir) : m_projectDir(std::move(projectDir)) {}

    // q3asm as the record names it: where it was found, its size and time.
    std::string Signature();
    // Links the module when it is not up to date, and keeps its copy.
    void Link(Module& module, Files& files, Report& report);

private:
    bool Assemble(Module& module, Files& files, Report& report);
    bool KeepCopy(Module& module, Files& files, Report& report);
    bool TakesVq3(const std::string& directory);

    std::string m_projectDir;
    std::string m_q3asm;
    bool m_found = false;
    int m_takesVq3 = -1;  // asked of q3asm once a build
};

// The name of what is written in place of `path` until it is whole:
// "<name>-qvmbuild-part<extension>" beside it.
std::string PartOf(const std::string& path);

}  // namespace qvmbuild

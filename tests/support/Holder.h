// A file held open, without sharing, by another process for as long as the
// object lives; or, with `library`, loaded as a library by it, as a running
// game holds its native modules.
#pragma once

#include <windows.h>

#include <string>

#include "support/Processes.h"

namespace tarnwick_test {

class HeldFile {
public:
    explicit HeldFile(const std::string& path, bool library = false);
    ~HeldFile();
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool held() const { return m_held; }

private:
    ProcessGroup m_group;
    std::string m_marker;
    bool m_held = false;
};

}  // namespace tarnwick_test

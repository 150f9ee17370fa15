// A file held open, without sharing, by another process for as long as the
// object lives.
#pragma once

#include <windows.h>

#include <string>

#include "support/Processes.h"

namespace tarnwick_test {

class HeldFile {
public:
    explicit HeldFile(const std::string& path);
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

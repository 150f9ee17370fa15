// A fresh directory under the Windows temp directory, removed with all it
// holds when the test ends.
#pragma once

#include <string>
#include <vector>

namespace tarnwick_test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The directory, without a trailing backslash.
    const std::string& path() const { return m_path; }
    // path() + "\" + relative
    std::string operator/(const std::string& relative) const { return m_path + "\\" + relative; }

private:
    std::string m_path;
};

// Whole-file helpers for checking results byte for byte.
std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::string& bytes);
void RemoveTree(const std::string& path);
// Names, sizes and times of the entries of a directory, and with `deep` of
// every folder below it, for before-and-after comparisons.
std::string DumpDirectory(const std::string& path, bool deep = false);
// The parts of `text` between the separators (one part when there is none).
std::vector<std::string> Split(const std::string& text, const std::string& separator);

}  // namespace tarnwick_test

// The report: the build's first failure, which fails it, printed and
// written where compile.bat reads it; and what each module came to.
#pragma once

#include <string>

namespace qvmbuild {

struct Module;

class Report {
public:
    // The first failure is the build's; `file`, when given, is the file
    // that did not compile.
    void Failed(const std::string& sub, const std::string& reason, const std::string& file = std::string());
    bool failing() const { return !m_failure.empty(); }

    // A report from an earlier build must not name this one's failure.
    void Clear(const std::string& reportFile) const;
    // Prints the failure and writes it into `reportFile` ("" for none).
    void Write(const std::string& reportFile) const;

    // "<sub>: N compiled, M up to date; linked."
    static void Summary(const Module& module);

private:
    std::string m_failure, m_file;
};

}  // namespace qvmbuild

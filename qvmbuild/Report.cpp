/*
 * Keeps a build's first failure as one line of text for both the console and the report file, and
 * prints a module's compile counts.
 */
#include "qvmbuild/Report.h"

#include "qvmbuild/Project.h"

namespace qvmbuild {

void Report::Failed(const std::string& sub, const std::string& reason, const std::string& file) {
    // The text doubles as the failure flag: the ": " joined in below keeps it non-empty even for
    // an empty reason, so later calls change nothing.
    if (!m_failure.empty()) return;
    m_failure = sub + ": " + reason;
    m_file = file;
}

void Report::Clear(const std::string& reportFile) const {
    if (!reportFile.empty()) DeleteFileA(reportFile.c_str());
}

void Report::Write(const std::string& reportFile) const {
    Print(m_failure + "\r\n");
    if (reportFile.empty()) return;
    DWORD error = 0;
    // With its line end: cmd's set /p under Wine drops the last character
    // of a line that has none.
    if (!WriteWhole(reportFile, m_failure + "\r\n", error))
        Print(reportFile + " could not be written: " + SystemReason(error) + ".\r\n");
}

void Report::Summary(const Module& module) {
    if (module.ownLines) return;
    // With 12 compiles in the batch and 3 compiled, the line reads "3 compiled, 9 up to date".
    const int total = static_cast<int>(module.batch.compiles.size());
    Print(module.given.sub + ": " + std::to_string(module.compiled) + " compiled, " +
          std::to_string(total - module.compiled) + " up to date; " +
          (module.linked ? "linked." : "the module is up to date.") + "\r\n");
}

}  // namespace qvmbuild

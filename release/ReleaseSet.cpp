/*
 * Swaps a group of finished files into their places, or puts the old ones back when a move fails.
 * Targets, part names and aside names are parallel lists with one index. The caller writes and
 * closes each Part(i), then calls Commit, which first clears the places and then fills them,
 * noting each move so that it can be undone. What could not be undone or removed is kept for the
 * caller to report.
 */
#include "release/ReleaseSet.h"

#include <windows.h>

#include <utility>

#include "framework/File.h"

namespace {

// Must run right after the failed call, since it reads the thread's last error. A code with no
// cause of its own is reported as generic.
[[noreturn]] void ThrowMoveFailure(const std::string& name) {
    const DWORD error = GetLastError();
    const fw::FileException::Cause cause = fw::FileException::CauseFromOsError(error);
    throw fw::FileException(cause == fw::FileException::none ? fw::FileException::generic : cause, error,
                            name);
}

}  // namespace

ReleaseSet::ReleaseSet(std::vector<std::string> targets) : m_targets(std::move(targets)) {
    for (const std::string& target : m_targets) {
        m_parts.push_back(fw::PartFileName(target));
        // A name of this process, so that two releases never share it.
        m_aside.push_back(fw::PartFileName(target) + ".was");
    }
}

ReleaseSet::~ReleaseSet() {
    // After a failed Commit the new files that went back to their part names are deleted here as
    // well.
    if (m_bCommitted) return;
    for (const std::string& part : m_parts) DeleteFileA(part.c_str());
}

void ReleaseSet::Commit() {
    m_notPutBack.clear();
    m_oldLeft.clear();
    std::vector<bool> movedAside(m_targets.size(), false), placed(m_targets.size(), false);
    auto putBack = [&] {
        // In reverse: a target whose new file is in place gives it back
        // to its part name first, then gets its old file again. A move
        // that fails leaves both files where they are, and says so.
        for (size_t i = m_targets.size(); i-- > 0;) {
            if (placed[i] &&
                !MoveFileExA(m_targets[i].c_str(), m_parts[i].c_str(), MOVEFILE_REPLACE_EXISTING)) {
                // The new file still occupies the place, so the old one cannot return and stays
                // under its aside name.
                if (movedAside[i])
                    m_notPutBack.push_back({m_targets[i], m_aside[i], true});
                else
                    m_notPutBack.push_back({m_targets[i], std::string(), true});
                continue;
            }
            if (movedAside[i] && !MoveFileExA(m_aside[i].c_str(), m_targets[i].c_str(), 0))
                m_notPutBack.push_back({m_targets[i], m_aside[i], false});
        }
    };
    auto fail = [&](size_t i) {
        const std::string name = m_targets[i];
        // Saved because the moves in putBack overwrite the last error, which ThrowMoveFailure
        // reads.
        const DWORD error = GetLastError();
        putBack();
        SetLastError(error);
        ThrowMoveFailure(name);
    };
    for (size_t i = 0; i < m_targets.size(); ++i) {
        if (GetFileAttributesA(m_targets[i].c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        // A leftover under the aside name would make the next move fail, as it does not replace
        // files.
        DeleteFileA(m_aside[i].c_str());
        if (!MoveFileExA(m_targets[i].c_str(), m_aside[i].c_str(), 0)) fail(i);
        movedAside[i] = true;
    }
    // Starts only when every old file found is out of the way. If the second of three moves fails
    // here, the first new file goes back to its part name and then all the old ones return.
    for (size_t i = 0; i < m_targets.size(); ++i) {
        if (!MoveFileExA(m_parts[i].c_str(), m_targets[i].c_str(), 0)) fail(i);
        placed[i] = true;
    }
    m_bCommitted = true;
    for (size_t i = 0; i < m_targets.size(); ++i)
        if (movedAside[i] && !DeleteFileA(m_aside[i].c_str()))
            m_oldLeft.push_back({m_targets[i], m_aside[i], true});
}

// Each line starts with its CR LF, so the text can follow a message directly; no strays give an
// empty string.
std::string StraysText(const std::vector<ReleaseSet::Stray>& strays) {
    std::string text;
    for (const ReleaseSet::Stray& stray : strays) {
        text += "\r\n" + stray.file + ": ";
        if (!stray.newInPlace)
            text += "the file that was there now lies at " + stray.liesAt + ".";
        else if (stray.liesAt.empty())
            text += "the new release's file is in its place (there was none before).";
        else
            text += "the new release's file is in its place; the one that was there lies at " + stray.liesAt +
                    ".";
    }
    return text;
}

// The files of one release, put in place together: each is written under
// a part name beside its place, and only when every one is whole do they
// replace what is there. A reader never meets half of a release, nor a
// release half old and half new.
#pragma once

#include <string>
#include <vector>

class ReleaseSet {
public:
    explicit ReleaseSet(std::vector<std::string> targets);
    // The part files that were written and never put in place go.
    ~ReleaseSet();
    ReleaseSet(const ReleaseSet&) = delete;
    ReleaseSet& operator=(const ReleaseSet&) = delete;

    // Where the `i`th target is written before it is put in place.
    const std::string& Part(size_t i) const { return m_parts[i]; }

    // Moves each target there is aside, then each part into its place; the
    // files moved aside go once all are in. When a move fails, what was
    // moved goes back: the targets are as they were, and the
    // FileException names the file that could not be moved.
    void Commit();

private:
    std::vector<std::string> m_targets, m_parts, m_aside;
    bool m_bCommitted = false;
};

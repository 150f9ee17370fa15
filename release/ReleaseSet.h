// The files of one release, put in place together: each is written under
// a part name beside its place, and only when every one is whole do they
// replace what is there. A reader never meets half of a release, nor a
// release half old and half new.
#pragma once

#include <string>
#include <vector>

class ReleaseSet {
public:
    // A file that is not where the person left it: `file` is the place it
    // belongs, `liesAt` where it is now.
    struct Stray {
        std::string file, liesAt;
        // True when `file` holds the new release's file rather than nothing.
        bool newInPlace;
    };

    explicit ReleaseSet(std::vector<std::string> targets);
    // The part files that were written and never put in place go.
    ~ReleaseSet();
    ReleaseSet(const ReleaseSet&) = delete;
    ReleaseSet& operator=(const ReleaseSet&) = delete;

    // Where the `i`th target is written before it is put in place.
    const std::string& Part(size_t i) const { return m_parts[i]; }

    // Moves each target there is aside, then each part into its place; the
    // files moved aside go once all are in. When a move fails, what was
    // moved goes back, and the FileException names the file that could not
    // be moved; a move back that fails too leaves its file where it is, in
    // NotPutBack().
    void Commit();

    // After a failed Commit: the files that could not be moved back.
    const std::vector<Stray>& NotPutBack() const { return m_notPutBack; }
    // After a Commit that put the release in place: the files that were
    // there before and could not be removed, where they lie.
    const std::vector<Stray>& OldLeft() const { return m_oldLeft; }

private:
    std::vector<std::string> m_targets, m_parts, m_aside;
    std::vector<Stray> m_notPutBack, m_oldLeft;
    bool m_bCommitted = false;
};

// For a message: each stray file on a line of its own, saying where it lies.
std::string StraysText(const std::vector<ReleaseSet::Stray>& strays);

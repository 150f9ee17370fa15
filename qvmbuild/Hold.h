// The hold of the module folders: one build at a time writes a folder,
// from its first write to its last. A folder is held by an open lock file
// in it that no one else may open; beside it the holder names its process
// and project, so that a build that waits can say whom it waits for.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace qvmbuild {

class FolderHold {
public:
    explicit FolderHold(std::string project) : m_project(std::move(project)) {}
    ~FolderHold();
    FolderHold(const FolderHold&) = delete;
    FolderHold& operator=(const FolderHold&) = delete;

    // Holds each folder once, however it is spelt (the same existing folder
    // by its identity on disk), in one order for every build, so that two
    // builds never hold one each and wait for the other. A folder that is
    // missing is made. Waits while another build holds one, saying so every
    // ten seconds; false with `why` when a folder cannot be held for
    // another reason.
    bool Take(const std::vector<std::string>& folders, std::string& why);
    bool holds() const { return !m_held.empty(); }
    // Lets the folders go (the destructor does too), so that the next build
    // need not wait for what this one does after its last write.
    void Release();

    // The key by which two spellings of one existing folder are the same.
    static std::string Identity(const std::string& folder);

private:
    bool TakeOne(const std::string& folder, std::string& why);

    struct Held {
        HANDLE lock;
        std::string holder;
    };
    std::string m_project;
    std::vector<Held> m_held;
};

}  // namespace qvmbuild

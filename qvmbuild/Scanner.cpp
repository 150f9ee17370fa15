#include "qvmbuild/Scanner.h"

#include <deque>
#include <map>
#include <set>
#include <utility>

#include "qvmbuild/Digest.h"

namespace qvmbuild {

uint64_t RacyWindow(uint64_t time) {
    const uint64_t second = 10000000ull;
    return time % second == 0 ? 2 * second : second / 10;
}

bool Settled(const Fact& fact) {
    return fact.time + RacyWindow(fact.time) < fact.read;
}

Files::Entry& Files::At(const std::string& path) {
    return m_entries[Lower(path)];
}

const FileState& Files::State(const std::string& path) {
    Entry& entry = At(path);
    if (!entry.stated) {
        entry.state = StateOf(path);
        entry.stated = true;
    }
    return entry.state;
}

void Files::Read(Entry& entry, const std::string& path, bool scan) {
    if (entry.observed && (entry.scanned || !scan)) return;
    const bool again = entry.observed;
    entry.observed = true;
    Fact& fact = entry.fact;
    if (!again) {
        fact = Fact();
        fact.path = path;
        fact.read = Now();
    }
    const FileState& state = State(path);
    std::string bytes;
    DWORD error = 0;
    // A folder, or a file that cannot be read, is as good as missing: the
    // compile that needs it fails and says why.
    if (!state.exists || state.directory || !ReadWhole(path, bytes, error)) return;
    if (!again) {
        fact.exists = true;
        fact.size = state.size;
        fact.time = state.time;
        fact.digest = Digest(bytes);
    }
    if (scan) {
        entry.includes = IncludedNames(bytes);
        entry.scanned = true;
    }
}

const Fact& Files::Observe(const std::string& path) {
    Entry& entry = At(path);
    Read(entry, path, false);
    return entry.fact;
}

const std::vector<std::string>& Files::Includes(const std::string& path) {
    Entry& entry = At(path);
    Read(entry, path, true);
    return entry.includes;
}

void Files::Forget(const std::string& path) {
    m_entries.erase(Lower(path));
}

bool Files::Same(Fact& fact) {
    const FileState& state = State(fact.path);
    const bool exists = state.exists && !state.directory;
    if (!fact.exists || !exists) return fact.exists == exists;
    if (state.size == fact.size && state.time == fact.time && Settled(fact)) return true;
    const Fact& now = Observe(fact.path);
    if (!now.exists || now.digest != fact.digest) return false;
    if (now.time != fact.time || now.read != fact.read) {
        fact = now;
        ++m_refreshed;
    }
    return true;
}

namespace {

std::string SkipBlanks(const std::string& text, size_t from) {
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
    return text.substr(from);
}

}  // namespace

// Lines that conditionals or comments would leave out count too: they can
// only add files.
std::vector<std::string> IncludedNames(const std::string& bytes) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = SkipBlanks(bytes.substr(start, end - start), 0);
        start = end + 1;
        if (line.empty() || line[0] != '#') continue;
        std::string rest = SkipBlanks(line, 1);
        if (rest.compare(0, 7, "include") != 0) continue;
        rest = SkipBlanks(rest, 7);
        if (rest.empty() || (rest[0] != '"' && rest[0] != '<')) continue;
        const size_t close = rest.find(rest[0] == '"' ? '"' : '>', 1);
        if (close == std::string::npos || close == 1) continue;
        names.push_back(rest.substr(1, close - 1));
    }
    return names;
}

namespace {

// The directory part of a name as the preprocessor cuts it: at its last
// "/" only; "." without one.
std::string CutAtSlash(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string(".") : name.substr(0, slash);
}

// One compile's search: the directories looked in and the names looked for
// grow together until neither finds anything new, so that each name is
// looked for in every directory that any order of inclusion could add.
class Closure {
public:
    explicit Closure(IncludeScanner& scanner) : m_scanner(scanner) {}

    // The compiled file's directory, in its spellings: each name included
    // adds its own directory part below it (the engine project's build, as
    // it meets the #include, wherever the name is then found).
    void SetBases(std::vector<std::string> bases) { m_bases = std::move(bases); }

    void AddDirectory(const std::string& dir) {
        if (!m_dirSet.insert(Lower(dir)).second) return;
        m_dirs.push_back(dir);
        for (size_t i = 0; i < m_names.size(); ++i) Look(dir, m_names[i]);
    }

    void AddFile(const std::string& path) {
        m_absent.erase(Lower(path));
        if (!m_visited.insert(Lower(path)).second) return;
        m_files.push_back(path);
        m_pending.push_back(path);
    }

    void Run() {
        while (!m_pending.empty()) {
            const std::string file = m_pending.front();
            m_pending.pop_front();
            const std::string dir = DirectoryOf(file);
            for (const std::string& name : m_scanner.files().Includes(file)) {
                // The directory of the file that holds the #include, for
                // this name; every other directory, for all of them.
                Look(dir, name);
                if (!m_nameSet.insert(Lower(name)).second) continue;
                m_names.push_back(name);
                for (size_t i = 0; i < m_dirs.size(); ++i) Look(m_dirs[i], name);
                for (const std::string& base : m_bases) AddDirectory(FullPath(base, CutAtSlash(name)));
            }
        }
    }

    const std::vector<std::string>& files() const { return m_files; }
    std::vector<std::string> absent() const {
        std::vector<std::string> paths;
        for (const auto& probe : m_absent) paths.push_back(probe.second);
        return paths;
    }

private:
    // By value: looking adds directories, and `dir` may be one of them.
    void Look(const std::string dir, const std::string name) {
        const std::string path = FullPath(dir, name);
        const FileState& state = m_scanner.files().State(path);
        if (!state.exists || state.directory) {
            // Found there later, it would be read before what is read now.
            if (m_visited.count(Lower(path)) == 0) m_absent.emplace(Lower(path), path);
            return;
        }
        AddFile(path);
        // The engine's build adds the directory of each file it includes,
        // as its name was put together ("<dir>/<name>", cut at the last
        // "/"), to the places it looks.
        AddDirectory(DirectoryOf(path));
        AddDirectory(FullPath(dir, CutAtSlash(name)));
    }

    IncludeScanner& m_scanner;
    std::vector<std::string> m_bases, m_dirs, m_names, m_files;
    std::set<std::string> m_dirSet, m_nameSet, m_visited;
    std::map<std::string, std::string> m_absent;
    std::deque<std::string> m_pending;
};

}  // namespace

IncludeScanner::IncludeScanner(Files& files, std::string vmDir, std::vector<std::string> includeDirs)
    : m_files(files), m_vmDir(std::move(vmDir)), m_includeDirs(std::move(includeDirs)) {}

std::vector<std::string> IncludeScanner::Dependencies(const std::string& compiled,
                                                      std::vector<std::string>* absent) {
    Closure closure(*this);
    const std::string source = FullPath(m_vmDir, compiled);
    // The compiled file's directory: as the preprocessor cuts its name (at
    // the last "/", from the working directory), and where it really is.
    const std::string bases[] = {FullPath(m_vmDir, CutAtSlash(compiled)), DirectoryOf(source)};
    for (const std::string& base : bases) closure.AddDirectory(base);
    closure.SetBases({bases[0], bases[1]});
    for (const std::string& dir : m_includeDirs) {
        // The original build reads -I from the working directory; the
        // engine project's build from the compiled file's directory.
        closure.AddDirectory(FullPath(m_vmDir, dir));
        for (const std::string& base : bases) closure.AddDirectory(FullPath(base, dir));
    }
    closure.AddFile(source);
    closure.Run();
    std::vector<std::string> files = closure.files();
    files.erase(files.begin());  // the source itself
    if (absent) *absent = closure.absent();
    return files;
}

}  // namespace qvmbuild

#include "gamecode/Includes.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "framework/File.h"
#include "framework/Strings.h"
#include "gamecode/GameCode.h"

namespace gamecode {

namespace {

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && IsSeparator(path[0])) || (path.size() >= 2 && path[1] == ':');
}

// `path` with "/" read as "\", "." and ".." resolved and empty parts
// dropped, as Windows reads it. The second byte of a double-byte letter is
// part of it, never a separator. A ".." above the root stays at the root.
std::string Normal(const std::string& path) {
    std::string root;
    size_t i = 0;
    if (path.size() >= 2 && path[1] == ':') {
        root = path.substr(0, 2);
        i = 2;
    } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
        // \\server\share is the root of a network path.
        root = "\\\\";
        i = 2;
        for (int part = 0; part < 2 && i < path.size(); ++part) {
            if (part) root += '\\';
            while (i < path.size() && !IsSeparator(path[i])) root += path[i++];
            if (i < path.size()) ++i;
        }
    }
    std::vector<std::string> parts;
    std::string part;
    for (; i <= path.size(); ++i) {
        if (i == path.size() || IsSeparator(path[i])) {
            if (part == "..") {
                if (!parts.empty()) parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            part.clear();
            continue;
        }
        if (IsDBCSLeadByte(static_cast<BYTE>(path[i])) && i + 1 < path.size()) part += path[i++];
        part += path[i];
    }
    std::string normal = root;
    for (const std::string& p : parts) normal += "\\" + p;
    return normal.empty() ? "\\" : normal;
}

std::string Join(const std::string& dir, const std::string& name) {
    return Normal(IsAbsolute(name) ? name : dir + "\\" + name);
}

std::string DirectoryOf(const std::string& path) {
    const size_t slash = path.find_last_of('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// The directory part of a name as the preprocessor cuts it: at its last "/"
// only; "." without one.
std::string CutAtSlash(const std::string& name) {
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? std::string(".") : name.substr(0, slash);
}

std::string SkipBlanks(const std::string& text, size_t from) {
    while (from < text.size() && (text[from] == ' ' || text[from] == '\t')) ++from;
    return text.substr(from);
}

// Whether a conditional tests Team Arena's MISSIONPACK alone: true for
// "#ifdef MISSIONPACK" and "#if defined(MISSIONPACK)", and sets `negated`
// for "#ifndef MISSIONPACK".
bool TestsMissionPack(const std::string& directive, const std::string& rest, bool& negated) {
    // A comment may follow the test ("#ifdef MISSIONPACK // bk001205").
    std::string name = rest.substr(0, std::min(rest.find("//"), rest.find("/*")));
    while (!name.empty() && (name.back() == '\r' || name.back() == ' ' || name.back() == '\t'))
        name.pop_back();
    negated = directive == "ifndef";
    if (directive == "ifdef" || directive == "ifndef") return name == "MISSIONPACK";
    return directive == "if" && (name == "defined(MISSIONPACK)" || name == "defined MISSIONPACK" ||
                                 name == "defined( MISSIONPACK )");
}

// The names of the #include "..." lines of a file, wherever they stand:
// lines that conditionals or comments leave out count too, but for those
// that only Team Arena's build compiles (MISSIONPACK), which a mod of the
// base game never defines.
std::vector<std::string> QuotedIncludes(const std::string& bytes) {
    std::vector<std::string> names;
    // Per open conditional: -1 its branch is Team Arena's, 1 the other
    // branch of a MISSIONPACK test, 0 any other conditional.
    std::vector<int> open;
    auto skipped = [&open] {
        for (int frame : open)
            if (frame < 0) return true;
        return false;
    };
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        const std::string line = SkipBlanks(bytes.substr(start, end - start), 0);
        start = end + 1;
        if (line.empty() || line[0] != '#') continue;
        std::string rest = SkipBlanks(line, 1);
        size_t word = 0;
        while (word < rest.size() && std::isalpha(static_cast<unsigned char>(rest[word]))) ++word;
        const std::string directive = rest.substr(0, word);
        if (directive == "if" || directive == "ifdef" || directive == "ifndef") {
            bool negated = false;
            const bool team = TestsMissionPack(directive, SkipBlanks(rest, word), negated);
            open.push_back(team ? (negated ? 1 : -1) : 0);
            continue;
        }
        if ((directive == "else" || directive == "elif") && !open.empty()) {
            // After "#elif" nothing more is known of the test.
            open.back() = directive == "else" ? -open.back() : 0;
            continue;
        }
        if (directive == "endif") {
            if (!open.empty()) open.pop_back();
            continue;
        }
        if (directive != "include" || skipped()) continue;
        rest = SkipBlanks(rest, 7);
        if (rest.empty() || rest[0] != '"') continue;
        const size_t close = rest.find('"', 1);
        if (close == std::string::npos || close == 1) continue;
        names.push_back(rest.substr(1, close - 1));
    }
    return names;
}

// What the whole follow knows of the disk: whether a path is a file, and
// the includes of each file, each looked at or read once.
class Disk {
public:
    bool IsFile(const std::string& path) {
        const auto known = m_isFile.find(path);
        if (known != m_isFile.end()) return known->second;
        const DWORD attributes = GetFileAttributesA(path.c_str());
        const bool file = attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
        m_isFile.emplace(path, file);
        return file;
    }

    const std::vector<std::string>& Includes(const std::string& path) {
        const std::string key = fw::MakeLower(path);
        const auto known = m_includes.find(key);
        if (known != m_includes.end()) return known->second;
        std::vector<std::string> names;
        // A file that cannot be read includes nothing here; the copy or the
        // compile that needs it names it.
        try {
            names = QuotedIncludes(fw::ReadWholeFile(path));
        } catch (const fw::FileException&) {
        }
        return m_includes.emplace(key, std::move(names)).first->second;
    }

private:
    std::unordered_map<std::string, bool> m_isFile;
    std::unordered_map<std::string, std::vector<std::string>> m_includes;
};

// One compile's search. The places looked in and the names looked for grow
// together until neither finds anything new: each name is looked for in
// every place that any order of inclusion could add.
class Compile {
public:
    Compile(Disk& disk, std::vector<std::string> bases) : m_disk(disk), m_bases(std::move(bases)) {}

    void AddPlace(const std::string& dir) {
        if (!m_placeSet.insert(fw::MakeLower(dir)).second) return;
        m_places.push_back(dir);
        for (size_t i = 0; i < m_names.size(); ++i) Look(dir, m_names[i]);
    }

    void AddFile(const std::string& path) {
        if (!m_fileSet.insert(fw::MakeLower(path)).second) return;
        m_files.push_back(path);
        m_pending.push_back(path);
        // The engine project's build looks in the directory of each file
        // it has included.
        AddPlace(DirectoryOf(path));
    }

    void Run() {
        while (!m_pending.empty()) {
            const std::string file = m_pending.front();
            m_pending.pop_front();
            for (const std::string& name : m_disk.Includes(file)) {
                m_lines.emplace_back(name, file);
                if (!m_nameSet.insert(name).second) continue;
                m_names.push_back(name);
                for (size_t i = 0; i < m_places.size(); ++i) Look(m_places[i], name);
                // The engine project's build adds the compiled file's
                // directory joined with the name's own directory part as it
                // meets the #include.
                for (const std::string& base : m_bases) AddPlace(Join(base, CutAtSlash(name)));
            }
        }
    }

    const std::vector<std::string>& files() const { return m_files; }
    // The #include lines met, as (name, file that holds it).
    const std::vector<std::pair<std::string, std::string>>& lines() const { return m_lines; }
    bool Found(const std::string& name) const { return m_found.count(name) != 0; }

private:
    // By value: looking adds places, and `dir` may be one of them.
    void Look(const std::string dir, const std::string name) {
        const std::string path = Join(dir, name);
        if (!m_disk.IsFile(path)) return;
        m_found.insert(name);
        AddFile(path);
    }

    Disk& m_disk;
    std::vector<std::string> m_bases, m_places, m_names, m_files;
    std::unordered_set<std::string> m_placeSet, m_nameSet, m_fileSet, m_found;
    std::vector<std::pair<std::string, std::string>> m_lines;
    std::deque<std::string> m_pending;
};

}  // namespace

std::string NormalPath(const std::string& path) {
    return Normal(path);
}

std::vector<std::string> IncludeFolders(const std::string& sub, const std::vector<std::string>& extra) {
    std::vector<std::string> folders = {"..\\..\\cgame", "..\\..\\game",
                                        fw::EqualNoCase(sub, "ui") ? "..\\..\\q3_ui" : "..\\..\\ui", ".",
                                        "vm"};
    folders.insert(folders.end(), extra.begin(), extra.end());
    return folders;
}

std::vector<std::string> FoldersOfIncludeOptions(const std::string& options) {
    std::vector<std::string> folders;
    size_t start = 0;
    while (start < options.size()) {
        size_t end = options.find_first_of(" \t\r", start);
        if (end == std::string::npos) end = options.size();
        const std::string word = options.substr(start, end - start);
        if (word.size() > 2 && word[0] == '-' && (word[1] == 'I' || word[1] == 'i'))
            folders.push_back(word.substr(2));
        start = end + 1;
    }
    return folders;
}

std::vector<CompiledFile> TemplateCompiles(const std::string& project) {
    const std::string prefix = "call ..\\compile";
    std::vector<CompiledFile> compiled;
    for (const char* sub : kSubprojects) {
        std::string text;
        try {
            text = fw::ReadWholeFile(project + "\\" + sub + ".dat");
        } catch (const fw::FileException&) {
            continue;
        }
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            std::string line = fw::Trim(text.substr(start, end - start));
            start = end + 1;
            if (!line.empty() && line[0] == '@') line = fw::TrimLeft(line.substr(1));
            if (line.size() <= prefix.size() || !fw::EqualNoCase(line.substr(0, prefix.size()), prefix) ||
                (line[prefix.size()] != ' ' && line[prefix.size()] != '\t'))
                continue;
            std::string file = fw::Trim(line.substr(prefix.size()));
            if (file.size() >= 2 && file.front() == '"' && file.back() == '"')
                file = file.substr(1, file.size() - 2);
            if (!file.empty()) compiled.push_back({sub, file});
        }
    }
    return compiled;
}

IncludeClosure FollowIncludes(const std::string& project, const std::vector<CompiledFile>& compiled,
                              const std::vector<std::string>& extraIncludeFolders) {
    IncludeClosure closure;
    Disk disk;
    std::unordered_set<std::string> files, missing, absent;
    for (const CompiledFile& c : compiled) {
        const std::string vmDir = Normal(project + "\\" + c.sub + "\\vm");
        const std::string source = Join(vmDir, c.file);
        if (!disk.IsFile(source)) {
            if (absent.insert(fw::MakeLower(source)).second) closure.absentSources.push_back(source);
            continue;
        }
        // The compiled file's directory: as the preprocessor cuts its name
        // (at the last "/", from the working directory), and where it lies.
        const std::vector<std::string> bases = {Join(vmDir, CutAtSlash(c.file)), DirectoryOf(source)};
        Compile compile(disk, bases);
        for (const std::string& base : bases) compile.AddPlace(base);
        for (const std::string& folder : IncludeFolders(c.sub, extraIncludeFolders)) {
            // The original build reads -I from the working directory; the
            // engine project's build from the compiled file's directory.
            compile.AddPlace(Join(vmDir, folder));
            for (const std::string& base : bases) compile.AddPlace(Join(base, folder));
        }
        compile.AddFile(source);
        compile.Run();
        for (const std::string& file : compile.files())
            if (files.insert(fw::MakeLower(file)).second) closure.files.push_back(file);
        for (const auto& line : compile.lines()) {
            if (compile.Found(line.first)) continue;
            if (missing.insert(fw::MakeLower(line.first + "\n" + line.second)).second)
                closure.missing.push_back({line.first, line.second});
        }
    }
    return closure;
}

}  // namespace gamecode

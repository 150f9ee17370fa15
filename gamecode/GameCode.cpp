/*
 * Works out which files make up the ui, cgame and game bytecode modules of a game source tree by
 * reading the tree's own build description. ReadGameCode looks for known list files beside and in
 * the source folder, sets the kind, and lets a Reader fill the modules of the same GameCode object
 * with paths relative to the source folder. The kind has to be set before a list is read, because
 * a module gets its defines when it is created. The first problem ends the reading and is returned
 * as text.
 */
#include "gamecode/GameCode.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"

namespace gamecode {

// OrderModules sorts by this list and keeps only the modules named in it, so a new module has to
// be added here too.
const char* const kSubprojects[3] = {"ui", "cgame", "game"};

namespace {

// Splits a path at either separator, resolving "." and ".." against what
// came before; false when ".." would climb above its start.
bool Resolve(const std::string& path, std::vector<std::string>& parts) {
    // parts is not cleared first: a second call goes on from the folder the first one reached,
    // which is how Relative applies an entry to its base.
    std::string part;
    auto take = [&parts](const std::string& p) {
        // Empty parts come from doubled, leading or trailing separators and count for nothing.
        if (p.empty() || p == ".") return true;
        if (p == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
            return true;
        }
        parts.push_back(p);
        return true;
    };
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!take(part)) return false;
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no separator behind it, so the loop has not taken it yet.
    return take(part);
}

std::string Join(const std::vector<std::string>& parts) {
    std::string path;
    for (const std::string& p : parts) path += (path.empty() ? "" : "\\") + p;
    return path;
}

// `entry`, relative to the folder `base`, both below the folder that holds
// the code folder `code`: as a path relative to the code folder; "" when
// it lies outside.
std::string Relative(const std::string& code, const std::string& base, const std::string& entry) {
    std::vector<std::string> parts;
    // Base "build\win32-qvm\vm\game" with entry "..\..\..\..\code\game\g_syscalls" climbs four
    // folders and leaves code, game, g_syscalls. The first must be the code folder, in any letter
    // case, and something must follow it; dropping it gives "game\g_syscalls".
    if (!Resolve(base, parts) || !Resolve(entry, parts) || parts.size() < 2 ||
        !fw::EqualNoCase(parts[0], code))
        return std::string();
    parts.erase(parts.begin());
    return Join(parts);
}

bool HasExtension(const std::string& path, const char* extension) {
    const std::string name = NameOf(path);
    const int dot = fw::ReverseFind(name, '.');
    // The dot stays in the compared text, so callers pass ".asm", not "asm". Only the last name of
    // the path is looked at, so a dot in a folder name does not count.
    return dot >= 0 && fw::EqualNoCase(fw::Mid(name, dot), extension);
}

// Empty lines are kept, as ReadMakefile takes one as the end of an object list. CR is dropped
// wherever it stands, so files with either kind of line ending read the same.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line += c;
        }
    }
    // Text after the last line feed is a line of its own; a file that ends in a line feed gets no
    // extra empty one.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            // Runs of blanks make no empty words, so callers may look at the first character of a
            // word without a check.
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Turns the file exception into false, so that the callers can name the file in their own message.
bool ReadText(const std::string& path, std::string& text) {
    try {
        text = fw::ReadWholeFile(path);
        return true;
    } catch (const fw::FileException&) {
        return false;
    }
}

// The defines of each kind's modules, as its own build passes them.
std::string Defines(Kind kind, const std::string& sub) {
    // Tested before the kind, since cgame has the same defines in all of them. For Id, ui and game
    // then share the plain -DQ3_VM.
    if (sub == "cgame") return "-DQ3_VM -DCGAME";
    if (kind == Kind::Id) return "-DQ3_VM";
    if (sub == "game") return "-DQ3_VM -DQAGAME";
    return kind == Kind::Baseq3a ? "-DQ3_VM -DQ3UI" : "-DQ3_VM -DUI";
}

// Writes into the caller's GameCode while it reads, so after a failure the modules may be partly
// filled. One Reader serves all lists of a tree and keeps the problem that stopped it.
class Reader {
public:
    Reader(const std::string& source, GameCode& code) : m_source(source), m_code(code) {}

    // A list of q3asm objects (one name per line, as id's and baseq3a's
    // lists hold them), relative to the folder `base` below the folder that
    // holds the code folder.
    bool ReadObjectList(const std::string& sub, const std::string& listFile, const std::string& base) {
        std::string text;
        if (!ReadText(listFile, text)) return Fail(listFile + " could not be read.");
        Module& module = ModuleOf(sub);
        for (const std::string& line : Lines(text)) {
            const std::vector<std::string> words = Words(line);
            // Lines that start with "-" are options for q3asm and "//" starts a comment; neither
            // names an object.
            if (words.empty() || words[0][0] == '-' || fw::Left(words[0], 2) == "//") continue;
            std::string entry = words[0];
            entry.erase(std::remove(entry.begin(), entry.end(), '"'), entry.end());
            // An entry without a folder is an object compiled from C, to be searched for. One with
            // a folder is taken as an assembly stub, whose place follows from base.
            if (entry.find_first_of("\\/") == std::string::npos) {
                if (!AddCompiled(module, entry, {HomeOf(sub), "game", "qcommon"}, listFile)) return false;
                continue;
            }
            const std::string stub = Relative(fw::LastPathComponent(m_source), base, entry);
            // Entries carry no extension, so ".asm" is added for the check and for the stored
            // path.
            if (stub.empty() || !fw::FileFind::Exists(m_source + "\\" + stub + ".asm"))
                return Fail(listFile + " names " + entry + ", which is not in " + m_source + ".");
            module.files.push_back(stub + ".asm");
        }
        return true;
    }

    // An object named by a list without its folder: its C file is in the
    // first of `folders` that holds one.
    bool AddCompiled(Module& module, const std::string& object, std::initializer_list<std::string> folders,
                     const std::string& listFile) {
        std::string tried;
        // The folders can repeat: for game, HomeOf gives "game", which is also the second choice.
        // Skipping repeats keeps a folder from being named twice in the message.
        std::vector<std::string> seen;
        for (const std::string& folder : folders) {
            if (std::find(seen.begin(), seen.end(), folder) != seen.end()) continue;
            seen.push_back(folder);
            const std::string file = folder + "\\" + object + ".c";
            if (fw::FileFind::Exists(m_source + "\\" + file)) {
                // The first hit wins, so a module's own file goes before one of the same name in
                // game or qcommon.
                module.files.push_back(file);
                return true;
            }
            tried += (tried.empty() ? "" : ", ") + m_source + "\\" + folder;
        }
        return Fail(listFile + " names " + object + ", whose C file is in none of " + tried + ".");
    }

    // ioquake3's CMake lists: set(NAME ${SOURCE_DIR}/folder/file.c ...).
    bool ReadCMake(const std::string& file) {
        std::string text;
        if (!ReadText(file, text)) return Fail(file + " could not be read.");
        std::map<std::string, std::vector<std::string>> sets;
        std::string name;
        // A set( list can run over many lines, so this and name carry over from one line to the
        // next until the closing bracket.
        bool inSet = false;
        for (const std::string& line : Lines(text)) {
            std::string rest = fw::Trim(line);
            if (!inSet) {
                if (fw::Left(rest, 4) != "set(") continue;
                rest = fw::Mid(rest, 4);
                // Blanks around ")" make it a word of its own, even where it is written right
                // behind the last name, as in "g_main.c)".
                const std::vector<std::string> words = Words(Replace(rest, ")", " ) "));
                if (words.empty()) continue;
                name = words[0];
                inSet = true;
                sets[name];
                // Text behind the name on the same line can already hold files, so it goes through
                // the loop below like any later line.
                rest = fw::Mid(rest, static_cast<int>(name.size()));
            }
            for (const std::string& word : Words(Replace(rest, ")", " ) "))) {
                if (word == ")") {
                    inSet = false;
                    break;
                }
                const std::string prefix = "${SOURCE_DIR}/";
                // Other words, such as references to other variables, are passed over.
                // "${SOURCE_DIR}/game/g_main.c" is stored as "game\g_main.c".
                if (fw::Left(word, static_cast<int>(prefix.size())) == prefix)
                    sets[name].push_back(
                        fw::Replace(fw::Mid(word, static_cast<int>(prefix.size())), "/", "\\"));
            }
        }
        // Each bytecode module: its sources, the files shared by all three,
        // then its system-call stub, as the build passes them to q3asm.
        const std::pair<const char*, const char*> lists[] = {
            {"ui", "UI"}, {"cgame", "CGAME"}, {"game", "GAME"}};
        for (const auto& list : lists) {
            Module& module = ModuleOf(list.first);
            const std::string prefix = list.second;
            for (const std::string& set :
                 {prefix + "_SOURCES", std::string("GAME_MODULE_SHARED_SOURCES"), prefix + "_QVM_SOURCES"}) {
                // A set that the file does not define comes back from the map as an empty list and
                // adds nothing.
                for (const std::string& path : sets[set]) module.files.push_back(path);
            }
            if (module.files.empty())
                return Fail(file + " has no " + prefix + "_SOURCES list: Tarnwick cannot tell what the " +
                            list.first + " module compiles.");
        }
        return CheckFiles(file);
    }

    // The Makefile's object lists (Q3GOBJ_ = \ ... $(B)/$(BASEGAME)/game/g_main.o \)
    // and the stub each module's rule links ($(GDIR)/g_syscalls.asm).
    bool ReadMakefile(const std::string& file) {
        std::string text;
        if (!ReadText(file, text)) return Fail(file + " could not be read.");
        const std::vector<std::string> lines = Lines(text);
        // Collected from the whole file before any list is read, so the rules further down can
        // look up a variable wherever it was assigned.
        std::map<std::string, std::string> folders;  // GDIR -> game
        for (const std::string& line : lines) {
            const int equals = fw::Find(line, '=');
            if (equals <= 0) continue;
            const std::string name = fw::Trim(fw::Left(line, equals));
            const std::string value = fw::Trim(fw::Mid(line, equals + 1));
            // Blanks, colons, "+" and "?" in the name rule out targets and the other kinds of
            // assignment. 13 is the length of "$(MOUNT_DIR)/", so "GDIR=$(MOUNT_DIR)/game" gives
            // GDIR the folder "game".
            if (name.find_first_of(" \t:+?") == std::string::npos && fw::Left(value, 13) == "$(MOUNT_DIR)/")
                folders[name] = fw::Replace(fw::Mid(value, 13), "/", "\\");
        }
        // Ties a module to the variable that lists its objects and to the file its link rule
        // builds, which for game is called qagame.qvm.
        struct List {
            const char* sub;
            const char* variable;
            const char* module;
        };
        const List lists[] = {{"ui", "Q3UIOBJ_", "ui.qvm"},
                              {"cgame", "Q3CGOBJ_", "cgame.qvm"},
                              {"game", "Q3GOBJ_", "qagame.qvm"}};
        for (const List& list : lists) {
            Module& module = ModuleOf(list.sub);
            bool inList = false;
            for (size_t i = 0; i < lines.size(); ++i) {
                const std::string line = fw::Trim(lines[i]);
                if (!inList) {
                    const std::vector<std::string> words = Words(line);
                    // The variable and "=" must be separate words, as in "Q3GOBJ_ = \". The same
                    // line then goes on into the word loop, as objects may follow on it.
                    inList = words.size() >= 2 && words[0] == list.variable && words[1] == "=";
                    if (!inList) continue;
                }
                for (const std::string& word : Words(line)) {
                    const std::string prefix = "$(B)/$(BASEGAME)/";
                    if (fw::Left(word, static_cast<int>(prefix.size())) != prefix ||
                        !HasExtension(word, ".o"))
                        continue;
                    const std::string object =
                        fw::Replace(fw::Mid(word, static_cast<int>(prefix.size())), "/", "\\");
                    // The build folder of an object names the module, its
                    // C file lies where the Makefile's pattern rules take
                    // it from: the module's folder, else game's shared
                    // files, else qcommon.
                    const std::string built = FolderOf(object);
                    const std::string home = built == "ui" ? HomeOf("ui") : built;
                    if (!AddCompiled(module, WithoutExtension(NameOf(object)), {home, "game", "qcommon"},
                                     file))
                        return false;
                }
                // A backslash at the end continues the list on the next line. The first line
                // without one ends it, and the rest of the file is not searched for this variable.
                if (line.empty() || line.back() != '\\') break;
            }
            if (module.files.empty())
                return Fail(file + " has no " + list.variable + " list: Tarnwick cannot tell what the " +
                            list.sub + " module compiles.");
            // The module's rule: "$(B)/$(BASEGAME)/vm/qagame.qvm: $(Q3GVMOBJ) $(GDIR)/g_syscalls.asm".
            const std::string target = std::string("$(B)/$(BASEGAME)/vm/") + list.module + ":";
            for (const std::string& line : lines) {
                const std::vector<std::string> words = Words(line);
                if (words.empty() || words[0] != target) continue;
                for (const std::string& word : words) {
                    if (!HasExtension(word, ".asm") || fw::Left(word, 2) != "$(") continue;
                    const int close = fw::Find(word, ')');
                    // In "$(GDIR)/g_syscalls.asm" the bracket closes at 6, so 4 characters from
                    // position 2 give "GDIR", and the file name starts at 8, behind the slash.
                    // Without a bracket the count is negative, Mid gives "", and the next line
                    // skips the word.
                    const auto folder = folders.find(fw::Mid(word, 2, close - 2));
                    if (close < 0 || folder == folders.end()) continue;
                    module.files.push_back(folder->second + "\\" +
                                           fw::Replace(fw::Mid(word, close + 2), "/", "\\"));
                }
            }
        }
        return CheckFiles(file);
    }

    // Every file a list names must be there.
    bool CheckFiles(const std::string& description) {
        // Run once all modules are filled. The CMake paths and the Makefile's stubs were stored
        // without a look at the disk, so this is where a file that is not there is noticed.
        for (const Module& module : m_code.modules) {
            for (const std::string& file : module.files) {
                if (!fw::FileFind::Exists(m_source + "\\" + file))
                    return Fail(description + " names " + fw::Replace(file, "\\", "/") +
                                ", which is not in " + m_source + ".");
            }
        }
        return true;
    }

    // Returns false so that a reader can store its message and give up in one return statement.
    bool Fail(const std::string& problem) {
        m_problem = problem;
        return false;
    }

    const std::string& Problem() const { return m_problem; }

private:
    // Finds the module or adds an empty one with the defines for the current kind. Adding can move
    // the others in memory, so a reference must not be kept across a call for another module.
    Module& ModuleOf(const std::string& sub) {
        for (Module& module : m_code.modules)
            if (module.sub == sub) return module;
        m_code.modules.push_back(Module{sub, {}, Defines(m_code.kind, sub)});
        return m_code.modules.back();
    }

    // Lets the short name Replace work inside the class, where fw is not searched.
    static std::string Replace(const std::string& s, const std::string& from, const std::string& to) {
        return fw::Replace(s, from, to);
    }

    std::string m_source;
    GameCode& m_code;
    std::string m_problem;
};

bool IsFolder(const std::string& path) {
    fw::FileFind find;
    return find.FindFile(path) && find.IsDirectory();
}

// A Makefile beside the source folder proves little by itself; only one that mentions the game
// object list is worth reading. An unreadable or absent one counts as having none.
bool MakefileHasLists(const std::string& makefile) {
    std::string text;
    return ReadText(makefile, text) && text.find("Q3GOBJ_") != std::string::npos;
}

void OrderModules(GameCode& code) {
    std::vector<Module> ordered;
    for (const char* sub : kSubprojects)
        for (const Module& module : code.modules)
            if (module.sub == sub) ordered.push_back(module);
    code.modules = ordered;
}

}  // namespace

// The pointer leads into modules and holds only until that list is changed; nullptr means there is
// no such module.
const Module* GameCode::Find(const std::string& sub) const {
    for (const Module& module : modules)
        if (module.sub == sub) return &module;
    return nullptr;
}

// The module goes by "ui" in the lists and messages, while its sources lie in q3_ui. Other modules
// have the same name as their folder.
std::string HomeOf(const std::string& sub) {
    return sub == "ui" ? "q3_ui" : sub;
}

bool ReadGameCode(const std::string& sourceGiven, GameCode& code, std::string& problem) {
    // A separator at the end would make LastPathComponent return "", and then no list entry would
    // count as inside the code folder.
    const std::string source = fw::WithoutTrailingSeparators(sourceGiven);
    // Starts from an empty result, so nothing from an earlier tree is left in the caller's object.
    code = GameCode();
    if (source.empty() || !IsFolder(source)) {
        problem = "The source directory " + source + " does not exist.";
        return false;
    }
    // Empty when the source is given as a bare name. The searches beside it are then skipped, as
    // their paths would begin with a backslash and lead to the root of the drive.
    const std::string beside = fw::ParentFolder(source);
    Reader reader(source, code);
    bool read = false;
    const std::string baseq3a = beside + "\\build\\win32-qvm";
    const std::string cmake = beside + "\\cmake\\basegame.cmake";
    const std::string makefile = beside + "\\Makefile";
    // The order of these tests decides when a tree matches more than one: the lists in
    // build\win32-qvm come first, then CMake or Makefile, and id's own lists last.
    if (!beside.empty() && fw::FileFind::Exists(baseq3a + "\\game.q3asm")) {
        code.kind = Kind::Baseq3a;
        code.name = "baseq3a's game code";
        code.description = baseq3a + "\\game.q3asm";
        // Pairs the module's name with the name of its list file, which differ for ui.
        const std::string lists[][2] = {{"ui", "q3_ui"}, {"cgame", "cgame"}, {"game", "game"}};
        read = true;
        for (const auto& list : lists) {
            // Its own compile.bat runs q3asm in build\win32-qvm\vm\<list>.
            const std::string file = baseq3a + "\\" + list[1] + ".q3asm";
            if (!reader.ReadObjectList(list[0], file, "build\\win32-qvm\\vm\\" + list[1])) {
                read = false;
                break;
            }
        }
        if (read && IsFolder(baseq3a + "\\tools")) {
            code.tools = baseq3a + "\\tools";
            // Its q3asm writes the newer module format unless told: id's own
            // engine runs only the first.
            code.link = "-vq3";
        }
    } else if (!beside.empty() && (fw::FileFind::Exists(cmake) || MakefileHasLists(makefile))) {
        // Settled before the reader runs, since the modules take their defines from it. The
        // version header is what tells the two projects apart; their lists are read the same way.
        code.kind =
            fw::FileFind::Exists(source + "\\qcommon\\oa_version.h") ? Kind::OpenArena : Kind::IoQuake3;
        code.name = code.kind == Kind::OpenArena ? "OpenArena's game code" : "ioquake3's game code";
        // With both files there the CMake list is used and the Makefile is not read.
        if (fw::FileFind::Exists(cmake)) {
            code.description = cmake;
            read = reader.ReadCMake(cmake);
        } else {
            code.description = makefile;
            read = reader.ReadMakefile(makefile);
        }
        // Its shared files include each other from qcommon, which the
        // original lcc finds only through -I; and its platform header takes
        // Windows branches on the macros that lcc predefines.
        code.includes = "-I..\\..\\qcommon";
        code.undefine = "-U_WIN32 -Uwin32 -U_M_IX86";
        // OpenArena ships a toolchain of the engine project's build.
        if (code.kind == Kind::OpenArena && IsFolder(beside + "\\windows_scripts"))
            code.tools = beside + "\\windows_scripts";
    } else if (fw::FileFind::Exists(source + "\\game\\game.q3asm")) {
        code.kind = Kind::Id;
        code.name = "id's 1.32 game code";
        code.description = source + "\\game\\game.q3asm";
        // The base game's menus are q3_ui's; ui holds Team Arena's.
        const std::string lists[][2] = {
            {"ui", "q3_ui\\q3_ui.q3asm"}, {"cgame", "cgame\\cgame.q3asm"}, {"game", "game\\game.q3asm"}};
        read = true;
        for (const auto& list : lists) {
            // The entries are relative to a vm folder beside each list: for a source folder "code"
            // and "game\game.q3asm" the base is "code\game\vm", so "..\g_syscalls" leads to
            // "game\g_syscalls".
            const std::string base = fw::LastPathComponent(source) + "\\" + FolderOf(list[1]) + "\\vm";
            if (!reader.ReadObjectList(list[0], source + "\\" + list[1], base)) {
                read = false;
                break;
            }
        }
    } else {
        problem =
            source +
            " holds no game module that Tarnwick can build: it has no game\\game.q3asm (id's game source), "
            "and the folder above it has no cmake\\basegame.cmake or Makefile (ioquake3's, OpenArena's) "
            "and no build\\win32-qvm (baseq3a's). Choose the code folder of the game source, the one that "
            "holds game, cgame and q3_ui.";
        return false;
    }
    if (!read) {
        // On this path the Reader has stored a message, because each of its failing returns goes
        // through Fail.
        problem = reader.Problem();
        return false;
    }
    OrderModules(code);
    return true;
}

// Cuts at the last backslash: "game\g_main.c" gives "game", and a bare name gives "". Paths with
// forward slashes have to be converted first.
std::string FolderOf(const std::string& path) {
    const int slash = fw::ReverseFind(path, '\\');
    return slash < 0 ? std::string() : fw::Left(path, slash);
}

std::string NameOf(const std::string& path) {
    // Without a backslash ReverseFind gives -1, so Mid starts at 0 and returns the whole text.
    return fw::Mid(path, fw::ReverseFind(path, '\\') + 1);
}

std::string WithoutExtension(const std::string& name) {
    // Only the last extension goes: "g_main.o" becomes "g_main". Pass a bare name, since a dot in
    // a folder would be taken for the start of an extension.
    const int dot = fw::ReverseFind(name, '.');
    return dot < 0 ? name : fw::Left(name, dot);
}

}  // namespace gamecode

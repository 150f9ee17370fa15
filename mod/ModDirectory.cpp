#include "mod/ModDirectory.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"

const char kWordBreakCharacters[] = " ,;=()'{}:";
const char kWildcardCharacters[] = "*?";

std::string SpelledCharacters(const char* set) {
    std::string spelled;
    for (const char* c = set; *c; ++c) spelled += std::string(spelled.empty() ? "" : " ") + *c;
    return spelled;
}

bool HasControlCharacter(const std::string& text) {
    for (const char c : text) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) return true;
    }
    return false;
}

namespace {

std::wstring Wide(const std::string& text, UINT codePage) {
    if (text.empty()) return std::wstring();
    const int size = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(n), L'\0');
    if (n > 0) MultiByteToWideChar(codePage, 0, text.data(), size, &wide[0], n);
    return wide;
}

// `wide` in the code page; `lost` tells whether a character had no byte
// of its own there and the page's default character stands for it.
std::string Narrow(const std::wstring& wide, UINT codePage, bool& lost) {
    lost = false;
    if (wide.empty()) return std::string();
    const int size = static_cast<int>(wide.size());
    // UTF-8 always has a spelling, and the call refuses the flag for it.
    BOOL usedDefault = FALSE;
    BOOL* flag = codePage == CP_UTF8 ? nullptr : &usedDefault;
    const int n = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, flag);
    std::string text(static_cast<size_t>(n), '\0');
    if (n > 0) WideCharToMultiByte(codePage, 0, wide.data(), size, &text[0], n, nullptr, flag);
    lost = usedDefault != FALSE;
    return text;
}

// The identity of an existing folder: its volume and its number there.
bool FolderIdentity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    HANDLE handle = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    return known && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

std::string CharacterSpelledTwoWays(const std::string& text) {
    const UINT ansiPage = GetACP(), consolePage = GetOEMCP();
    const std::wstring wide = Wide(text, CP_ACP);
    for (size_t at = 0; at < wide.size();) {
        const size_t length = IS_HIGH_SURROGATE(wide[at]) && at + 1 < wide.size() ? 2 : 1;
        const std::wstring character = wide.substr(at, length);
        at += length;
        bool ansiLost = false, consoleLost = false;
        const std::string ansi = Narrow(character, ansiPage, ansiLost);
        const std::string console = Narrow(character, consolePage, consoleLost);
        if (ansiLost || consoleLost || ansi != console) return ansi;
    }
    return std::string();
}

std::string TwoSpellingsProblem(const std::string& subject, const std::string& path) {
    const std::string character = CharacterSpelledTwoWays(path);
    if (character.empty()) return std::string();
    return subject + " " + path + " holds the character " + character +
           ", which Windows and the command prompt spell differently: the build batches would name "
           "another folder. Choose a folder whose name does not hold it.";
}

std::string CharacterWithBackslashByte(const std::string& text) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (!IsDBCSLeadByte(static_cast<BYTE>(text[at])) || at + 1 == text.size()) continue;
        if (text[at + 1] == '\\') return text.substr(at, 2);
        ++at;
    }
    return std::string();
}

std::string FolderNameProblem(const std::string& subject, const std::string& path) {
    const std::string problem = TwoSpellingsProblem(subject, path);
    if (!problem.empty()) return problem;
    const std::string character = CharacterWithBackslashByte(path);
    if (character.empty()) return std::string();
    return subject + " " + path + " holds the character " + character +
           ", which Windows spells with the byte of a backslash: the build tools and the game would read a "
           "folder boundary in it and name another folder. Choose a folder whose name does not hold it.";
}

size_t FindCharacterOf(const std::string& text, const char* set) {
    for (size_t at = 0; at < text.size(); ++at) {
        if (IsDBCSLeadByte(static_cast<BYTE>(text[at]))) {
            ++at;
            continue;
        }
        if (text[at] != '\0' && std::strchr(set, text[at])) return at;
    }
    return std::string::npos;
}

std::string ConsoleText(const std::string& ansi) {
    bool lost = false;
    return Narrow(Wide(ansi, CP_ACP), GetOEMCP(), lost);
}

bool CanonicalModDirectory(const std::string& typed, std::string& canonical, std::string& problem) {
    const std::string path = fw::Replace(fw::MakeLower(typed), "/", "\\");
    if (fw::Left(path, 2) == "\\\\") {
        problem = "Your mod directory must be on a drive of this computer, not a network path: " + typed;
        return false;
    }
    std::string drive = "c:";
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        drive = fw::Left(path, 2);
        rest = fw::Mid(path, 2);
        if (drive[0] < 'a' || drive[0] > 'z' || fw::Left(rest, 1) != "\\") {
            problem = "Your mod directory must be a whole path with its drive, such as c:\\quake3\\mymod: " +
                      typed + " is not one.";
            return false;
        }
    }

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) end = rest.size();
        std::string part = rest.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();  // above the root stays at the root, as Windows reads it
        } else {
            // Windows drops the dots and blanks that end a part, so
            // "source." is the folder "source" itself.
            while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
            if (!part.empty()) parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) {
        problem = "Your mod directory must be a folder of its own, not the root of a drive: " + typed;
        return false;
    }
    canonical = drive;
    for (const std::string& part : parts) canonical += "\\" + part;
    return true;
}

std::string ModEntryProblem(const std::string& typedName, const std::string& typedDirectory,
                            std::string& name, std::string& canonical) {
    const std::string trimmedName = fw::Trim(typedName);
    const std::string directory = fw::Trim(typedDirectory);
    // Blanks alone are no name: the project list would show an empty line.
    if (trimmedName.empty() || directory.empty())
        return "You must provide both a name and directory for your mod!";
    // A pasted tab would end up in the project list, or in the launcher's
    // fs_game and the generated batches.
    if (HasControlCharacter(trimmedName))
        return "Your mod name must not contain a tab or any other control character.";
    if (HasControlCharacter(directory))
        return "Your mod directory must not contain a tab or any other control character.";
    // The directory's last part ends up in the launcher and the generated
    // batches, where cmd.exe would act on these characters.
    if (FindCharacterOf(directory, kBatchSpecialCharacters) != std::string::npos)
        return "Your mod directory must not contain any of these characters: " +
               SpelledCharacters(kBatchSpecialCharacters);
    // Whether the folder is there is asked by a search, which would take
    // them as wildcards and find some other folder.
    if (FindCharacterOf(directory, kWildcardCharacters) != std::string::npos)
        return "Your mod directory must not contain " + SpelledCharacters(kWildcardCharacters) +
               ": Windows reads them as wildcards, not as part of a folder name.";
    // Before the canonical form, which splits the path at backslash bytes.
    std::string problem = FolderNameProblem("Your mod directory", directory);
    if (!problem.empty()) return problem;
    std::string path;
    if (!CanonicalModDirectory(directory, path, problem)) return problem;
    // The folder's own name is the mod's fs_game, one word on the game's
    // command line; the folders above it may hold blanks, as the game's
    // own "Program Files" folder does.
    if (fw::Find(fw::LastPathComponent(path), ' ') >= 0)
        return "Your mod directory must be one word, no whitespace";
    // What the project store could not read back is never stored.
    if (trimmedName.size() > static_cast<size_t>(kMaxStoredText)) return TooLongToStore("Your mod name");
    if (path.size() > static_cast<size_t>(kMaxStoredText)) return TooLongToStore("Your mod directory");
    name = trimmedName;
    canonical = path;
    return std::string();
}

bool SameExistingFolder(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first, second;
    return FolderIdentity(a, first) && FolderIdentity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh && first.nFileIndexLow == second.nFileIndexLow;
}

bool SameProjectFolder(const std::string& canonical, const std::string& stored) {
    std::string storedCanonical, problem;
    if (!CanonicalModDirectory(stored, storedCanonical, problem)) storedCanonical = fw::MakeLower(stored);
    return storedCanonical == canonical || SameExistingFolder(canonical, stored);
}

bool SameFolder(const std::string& a, const std::string& b) {
    std::string canonical, problem;
    if (!CanonicalModDirectory(a, canonical, problem)) canonical = fw::MakeLower(a);
    return SameProjectFolder(canonical, b);
}

namespace {

// `path` made whole and with the long names of the folders that exist (a
// short 8.3 name such as "BASEQ~1" read as the folder's own name), in
// lower case, without a trailing "\\".
std::string LongLowerPath(const std::string& path) {
    std::string whole = path;
    std::string canonical, problem;
    if (CanonicalModDirectory(path, canonical, problem)) whole = canonical;
    char buffer[32768];
    DWORD n = GetFullPathNameA(whole.c_str(), sizeof buffer, buffer, nullptr);
    if (n > 0 && n < sizeof buffer) whole = buffer;
    n = GetLongPathNameA(whole.c_str(), buffer, sizeof buffer);
    if (n > 0 && n < sizeof buffer) whole = buffer;
    return fw::MakeLower(fw::WithoutTrailingSeparators(whole));
}

// The words of a batch line as the game's command line takes them: blanks,
// quotes and "=" end a word.
std::vector<std::string> LineWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : line + " ") {
        if (c == ' ' || c == '\t' || c == '\r' || c == '"' || c == '=') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return words;
}

}  // namespace

std::vector<std::string> LauncherBaseFolders(const std::string& gameDir) {
    std::vector<std::string> folders;
    if (gameDir.empty()) return folders;
    fw::FileFind find;
    for (bool more = find.FindFile(fw::WithoutTrailingSeparators(gameDir) + "\\*.bat"); more;
         more = find.FindNextFile()) {
        if (find.IsDirectory()) continue;
        std::string text;
        try {
            text = fw::ReadWholeFile(find.GetFilePath());
        } catch (const fw::FileException&) {
            continue;  // a launcher that cannot be read names nothing
        }
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::vector<std::string> words = LineWords(text.substr(start, end - start));
            start = end + 1;
            if (words.empty() || fw::EqualNoCase(words[0], "rem") || fw::Left(words[0], 2) == "::") continue;
            for (size_t i = 0; i + 1 < words.size(); ++i) {
                if (!fw::EqualNoCase(words[i], "com_basegame") && !fw::EqualNoCase(words[i], "fs_basegame"))
                    continue;
                const std::string folder = fw::MakeLower(words[i + 1]);
                // A value the batch fills in at its run is no name.
                if (folder.find('%') != std::string::npos || folder[0] == '+') continue;
                if (std::find(folders.begin(), folders.end(), folder) == folders.end())
                    folders.push_back(folder);
            }
        }
    }
    return folders;
}

std::string BaseGameFolderProblem(const std::string& subject, const std::string& directory,
                                  const std::string& gameDir) {
    const std::string path = LongLowerPath(directory);
    if (!gameDir.empty() && (path == LongLowerPath(gameDir) || SameFolder(directory, gameDir)))
        return subject + " " + directory +
               " is the game folder itself, which holds the base game and every mod: a mod lies in a folder "
               "of its own. Choose another folder.";
    std::vector<std::string> bases = {"baseq3", "missionpack"};
    for (const std::string& folder : LauncherBaseFolders(gameDir))
        if (std::find(bases.begin(), bases.end(), folder) == bases.end()) bases.push_back(folder);
    const std::string name = fw::LastPathComponent(path);
    if (std::find(bases.begin(), bases.end(), name) == bases.end()) return std::string();
    return subject + " " + directory + " is named " + name +
           ", as a folder of the base game is: the game would take the mod for the base game, and its "
           "build and release would write over the base game's own files. Choose a folder with another "
           "name.";
}

bool RefusedAsBaseGameFolder(const std::string& directory, const std::string& gameDir,
                             const std::string& consequence) {
    const std::string problem = BaseGameFolderProblem("The project's directory", directory, gameDir);
    if (problem.empty()) return false;
    fw::ShowMessage(problem + " " + consequence);
    return true;
}

std::string ExistingModProblem(const std::string& canonical, const std::vector<StoredProject>& listed,
                               const std::vector<std::string>& needed) {
    const DWORD attributes = GetFileAttributesA(canonical.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return "Your mod directory " + canonical +
               " does not exist. Add Mod lists a mod folder that is already there; New Mod makes a new one.";
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return "Your mod directory " + canonical + " is a file, not a folder.";
    for (const StoredProject& project : listed) {
        if (SameProjectFolder(canonical, project.directory))
            return "Your mod directory " + canonical + " is already listed, as " + project.name + " in " +
                   project.directory + ".";
    }
    // A folder that is no project at all (a checkout's top, the game's
    // folder, a folder of maps) gets one plain reason rather than the list
    // of every build file.
    bool gameSources = false;
    fw::FileFind find;
    for (bool more = find.FindFile(canonical + "\\game\\*.c"); more && !gameSources;
         more = find.FindNextFile())
        gameSources = !find.IsDirectory();
    if (!gameSources && !fw::FileFind::Exists(canonical + "\\game.dat") &&
        !fw::FileFind::Exists(canonical + "\\buildgame.dat"))
        return "Your mod directory " + canonical +
               " holds no game module: it has no game folder with C files and no game.dat or buildgame.dat. "
               "Add Mod lists a mod folder that New Mod made, here or elsewhere.";
    std::string missing;
    for (const std::string& name : needed) {
        const bool folder = fw::Right(name, 1) == "\\";
        const DWORD found = GetFileAttributesA((canonical + "\\" + name).c_str());
        if (found != INVALID_FILE_ATTRIBUTES && ((found & FILE_ATTRIBUTE_DIRECTORY) != 0) == folder) continue;
        missing += (missing.empty() ? "" : ", ") + name;
    }
    if (!missing.empty())
        return "Your mod directory " + canonical +
               " does not hold the build files of a project. Missing: " + missing + ".";
    return std::string();
}

/*
 * Composes and writes a new mod's .gitignore, escaping the folder's name where it stands in a
 * pattern.
 */
#include "mod/GitIgnore.h"

#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "gamecode/GameCode.h"
#include "mod/ModDirectory.h"

namespace {

// The mod's folder name as a pattern matches it: git reads these
// characters as wildcards or escapes.
std::string Literal(const std::string& name) {
    std::string out;
    for (const char c : name) {
        // A folder "a#b" gives "a\#b".
        if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\' || c == '!' || c == '#') out += '\\';
        out += c;
    }
    return out;
}

// Begins with a blank because it is appended to the exception's own text.
const char kNotWritten[] = " The mod is complete; only its .gitignore is missing.";

}  // namespace

std::string GitIgnoreText(const std::string& directory, const std::string& gameDir) {
    const std::string folder = fw::WithoutTrailingSeparators(directory);
    // For c:\quake3\mymod the last backslash is at 9, and the name "mymod" starts at 10.
    const int slash = fw::ReverseFind(folder, '\\');
    const std::string mod = slash < 0 ? folder : fw::Mid(folder, slash + 1);
    // Line ends as git writes them; it reads either.
    std::string text =
        "# What the build and the game make. Every source stays in the repository,\n"
        "# the system-call stubs (*_syscalls.asm) among them.\n";
    // The leading slash ties a pattern to the mod's top folder; names without one, such as "*.log"
    // below, match at any depth.
    for (const char* sub : gamecode::kSubprojects) text += std::string("/") + sub + "/vm/\n";
    // q3asm's output goes to <game folder>\<mod>\vm, so the top vm folder holds built modules only
    // when the project itself lies there.
    if (!gameDir.empty() && SameFolder(folder, fw::WithoutTrailingSeparators(gameDir) + "\\" + mod))
        text += "/vm/\n";
    // "*.bak*" also covers the numbered names that FreeBackupName gives, such as ".bak1".
    text += "/zz-" + Literal(mod) +
            "-dev.pk3dir/\n"
            "/release/\n"
            "q3config.cfg\n"
            "*.log\n"
            "q3key\n"
            "q3history\n"
            "screenshots/\n"
            "demos/\n"
            "*.bak*\n"
            "*.part\n";
    return text;
}

bool WriteGitIgnore(const std::string& directory, const std::string& gameDir) {
    const std::string name = directory + "\\.gitignore";
    if (fw::FileFind::Exists(name)) return true;
    try {
        fw::WriteWholeFile(name, GitIgnoreText(directory, gameDir));
    } catch (const fw::FileException& e) {
        fw::ShowMessage(e.ReportText() + kNotWritten);
        return false;
    }
    return true;
}

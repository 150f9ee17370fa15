/*
 * Parses the text of a subproject's batch and of its q3asm object list. ReadBatch goes through the
 * batch line by line and accepts only the forms it knows, in the order they must run, so one
 * unknown or misplaced line rejects the whole batch. ListEntries and CFilesNamed are looser: they
 * pick out the names they want and pass over the rest. These three split their text with Lines, so
 * line numbers are counted alike, from 1.
 */
#include "qvmbuild/Batch.h"

#include <algorithm>

#include "qvmbuild/Paths.h"

namespace qvmbuild {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        // Empty lines are kept, since callers number lines by their position. "a\r\n\r\nb\r\n"
        // gives "a", "" and "b": the last line end starts no further line.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

namespace {

// Expects lower case. The character after "rem" decides: "@rem x" is a remark, "remove x" is not.
bool IsRemark(const std::string& lower) {
    const std::string rest = lower.compare(0, 1, "@") == 0 ? lower.substr(1) : lower;
    return rest.compare(0, 3, "rem") == 0 && (rest.size() == 3 || rest[3] == ' ' || rest[3] == '\t');
}

// A file name that the compile line passes on as one argument, which cmd
// reads the same way on the command line as in the batch. A name with
// blanks, quotes, separators or characters that cmd treats specially is
// left to the batch itself.
bool IsPlainFile(const std::string& file) {
    if (file.empty()) return false;
    for (size_t i = 0; i < file.size(); ++i) {
        const char c = file[i];
        const unsigned char u = static_cast<unsigned char>(c);
        // The second byte of a double-byte letter is part of it, whatever
        // character it would be alone.
        if (IsDBCSLeadByte(u) && i + 1 < file.size()) {
            ++i;
            continue;
        }
        if (u < ' ' || c == ' ' || c == '"' || c == '&' || c == '|' || c == '<' || c == '>' || c == '^' ||
            c == '%' || c == ',' || c == ';' || c == '=')
            return false;
    }
    return true;
}

}  // namespace

bool ReadBatch(const std::string& text, const std::string& sub, Batch& batch, int& line) {
    batch = Batch();
    const std::string linkLine = "q3asm -f ../" + Lower(sub);
    const std::string callPrefix = "call ..\\compile";
    // Where the batch stands as it runs: the compile lines and the link run
    // in vm, after "cd vm" and before "cd ..".
    bool inVm = false, linked = false;
    const std::vector<std::string> lines = Lines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        // Set before any test, so that a return from within the loop leaves the number of the line
        // that was refused.
        line = static_cast<int>(i) + 1;
        const std::string trimmed = Trim(lines[i]);
        const std::string lower = Lower(trimmed);
        if (lower.empty() || lower == "@echo off" || IsRemark(lower) || lower == ":quit" ||
            lower == "@if errorlevel 1 goto quit" || lower == "if errorlevel 1 goto quit")
            continue;
        if (lower == "if not exist vm md vm" && !inVm) {
            batch.makesVm = true;
        } else if (lower == "cd vm" && !inVm) {
            inVm = true;
        } else if (lower == "cd .." && inVm) {
            // Each step is tied to the state before it: a second "cd vm", a "cd .." outside vm, or
            // a compile or link line after the link matches no branch and is refused below.
            inVm = false;
        } else if (lower.compare(0, callPrefix.size(), callPrefix) == 0 && lower.size() > callPrefix.size() &&
                   (lower[callPrefix.size()] == ' ' || lower[callPrefix.size()] == '\t') && inVm && !linked) {
            CompileLine compile;
            compile.number = line;
            compile.text = trimmed;
            // Matched in lower case but cut from the trimmed line, so the name keeps its case:
            // "CALL ..\compile ../game/g_Main.c" gives "../game/g_Main.c".
            compile.file = Trim(trimmed.substr(callPrefix.size()));
            if (!IsPlainFile(compile.file)) return false;
            batch.compiles.push_back(compile);
        } else if (lower == linkLine && inVm && !linked) {
            linked = true;
            batch.link = trimmed;
        } else {
            return false;
        }
    }
    // With every line accepted, 0 beside a false result tells the caller that only the link line
    // is lacking.
    line = 0;
    return linked;
}

std::vector<std::string> ObjectsOf(const std::string& text) {
    std::vector<std::string> objects;
    for (const ListEntry& entry : ListEntries(text)) objects.push_back(entry.object);
    return objects;
}

std::vector<ListEntry> ListEntries(const std::string& text) {
    std::vector<ListEntry> objects;
    int number = 0;
    for (const std::string& raw : Lines(text)) {
        ++number;
        std::string line = raw;
        const size_t comment = line.find("//");
        // The comment goes before the trim and the tests, so a line holding only a comment ends up
        // empty, and the quotes in "g_main" // note stand at both ends when they are checked.
        if (comment != std::string::npos) line.erase(comment);
        line = Trim(line);
        if (line.empty() || line[0] == '-') continue;
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        objects.push_back({number, line});
    }
    return objects;
}

std::vector<std::string> CFilesNamed(const std::string& text) {
    std::vector<std::string> files;
    for (const std::string& line : Lines(text)) {
        size_t at = 0;
        while (at < line.size()) {
            const size_t start = line.find_first_not_of(" \t", at);
            if (start == std::string::npos) break;
            // For the last word of a line find_first_of returns npos, which min turns into the
            // line's length.
            const size_t end = std::min(line.find_first_of(" \t", start), line.size());
            std::string word = line.substr(start, end - start);
            at = end;
            while (!word.empty() && word.back() == '"') word.pop_back();
            while (!word.empty() && word.front() == '"') word.erase(0, 1);
            // A bare ".c" is no file name, hence more than two characters. From call ..\compile
            // "../game/g_main.c" only ../game/g_main.c is taken.
            if (word.size() > 2 && Lower(word.substr(word.size() - 2)) == ".c") files.push_back(word);
        }
    }
    return files;
}

std::string ObjectOf(const std::string& file) {
    const size_t slash = file.find_last_of("\\/");
    // The directory goes first, so that a dot in it is not taken for the extension.
    // "../game/g_main.c" becomes "g_main.c", then "g_main.asm".
    std::string name = slash == std::string::npos ? file : file.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name + ".asm";
}

}  // namespace qvmbuild

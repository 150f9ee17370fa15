#include "qvmbuild/Diagnostics.h"

#include <map>
#include <vector>

#include "qvmbuild/Batch.h"
#include "qvmbuild/Paths.h"

namespace qvmbuild {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The line number of `<digits><end>` at `text[at]`: the number, and `next`
// just past `end`. Zero when there is no such number (the tools count lines
// from 1); more than nine digits is not a line number.
int NumberAt(const std::string& text, size_t at, const std::string& end, size_t& next) {
    size_t i = at;
    int number = 0;
    while (i < text.size() && IsDigit(text[i]) && i - at < 9) number = number * 10 + (text[i++] - '0');
    if (i == at || text.compare(i, end.size(), end) != 0) return 0;
    next = i + end.size();
    return number;
}

// The first "<name>:<line><end>" in `text`, searched from `from`: the
// name's end (where its colon stands), the line and where the rest begins.
// A drive's colon is followed by a separator, not a number.
bool FindLocation(const std::string& text, size_t from, const std::string& end, size_t& colon, int& line,
                  size_t& rest) {
    for (size_t at = text.find(':', from); at != std::string::npos; at = text.find(':', at + 1)) {
        line = NumberAt(text, at + 1, end, rest);
        if (line > 0 && at > from) {
            colon = at;
            return true;
        }
    }
    return false;
}

std::string EditorLine(const std::string& path, int line, const char* severity, const std::string& message) {
    return path + "(" + std::to_string(line) + "): " + severity + ": " + message + "\r\n";
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

// q3cpp: "cpp: <file>:<line> <file>:<line> ... <message>". The first file
// is where the fault is; the others include it, each its includer.
std::string PreprocessorLine(const std::string& text, const std::string& directory, bool failed) {
    size_t colon = 0, rest = 0;
    int line = 0;
    if (!FindLocation(text, 0, " ", colon, line, rest)) return std::string();
    const std::string file = text.substr(0, colon);
    // The includers' locations, up to the message.
    for (;;) {
        const size_t blank = text.find(' ', rest);
        size_t nextColon = 0, after = 0;
        int includer = 0;
        if (blank == std::string::npos || !FindLocation(text, rest, " ", nextColon, includer, after) ||
            nextColon > blank)
            break;
        rest = after;
    }
    if (file.find_first_not_of(" \t") != 0 || rest >= text.size()) return std::string();
    return EditorLine(FullPath(directory, file), line, failed ? "error" : "warning", text.substr(rest));
}

// q3rcc: "<file>:<line>: <message>" or "...: warning: <message>"; in a
// header, "<compiled file>: <header>:<line>: <message>".
std::string CompilerLine(const std::string& text, const std::string& directory) {
    size_t colon = 0, rest = 0;
    int line = 0;
    if (!FindLocation(text, 0, ": ", colon, line, rest)) return std::string();
    std::string file = text.substr(0, colon);
    const size_t prefix = file.rfind(": ");
    if (prefix != std::string::npos) file = file.substr(prefix + 2);
    if (file.empty() || file.find_first_not_of(" \t") != 0 || rest >= text.size()) return std::string();
    std::string message = text.substr(rest);
    const char* severity = "error";
    if (StartsWith(message, "warning: ")) {
        severity = "warning";
        message = message.substr(9);
    }
    return EditorLine(FullPath(directory, file), line, severity, message);
}

bool IsEntryCharacter(char c) {
    // q3asm's list ends a name at a blank and at each of these.
    return static_cast<unsigned char>(c) > ' ' && c != ':' && c != '(' && c != ')' && c != '\'' && c != '{' &&
           c != '}' && c != '"';
}

// The .asm that q3asm reads for a list entry: the entry with ".asm" added
// unless it has an extension of its own.
std::string AsmOf(const std::string& directory, const std::string& entry) {
    const size_t slash = entry.find_last_of("\\/");
    const size_t dot = entry.rfind('.');
    const bool extension = dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
                           dot + 1 < entry.size() && entry[dot + 1] != '.' && entry[dot + 1] != '\\' &&
                           entry[dot + 1] != '/';
    return FullPath(directory, extension ? entry : entry + ".asm");
}

// Where line `number` of an .asm comes from: the last "file" and "line"
// directives before it. A function's "proc" line stands before the
// directives of its own first line, which name it better than those of the
// function before it (a function defined twice is reported there). False
// when there is no such pair.
bool SourceOf(const std::string& assembly, int number, std::string& file, int& line) {
    file.clear();
    line = 0;
    int at = 0;
    bool proc = false;
    for (const std::string& raw : Lines(assembly)) {
        const std::string text = Trim(raw);
        if (++at == number) {
            if (!StartsWith(text, "proc ")) break;
            proc = true;
            continue;
        }
        if (proc && StartsWith(text, "endproc")) break;
        if (StartsWith(text, "file ")) {
            const size_t open = text.find('"'), close = text.rfind('"');
            if (open == std::string::npos || close <= open) continue;
            file = text.substr(open + 1, close - open - 1);
            line = 0;
        } else if (StartsWith(text, "line ")) {
            size_t next = 0;
            const int value = NumberAt(Trim(text.substr(5)) + "\n", 0, "\n", next);
            if (value > 0) {
                line = value;
                if (proc) break;
            }
        }
    }
    return !file.empty() && line > 0;
}

}  // namespace

std::string CompileDiagnostics(const std::string& output, const std::string& directory, bool failed) {
    std::string lines;
    for (const std::string& text : Lines(output)) {
        if (StartsWith(text, "cpp: "))
            lines += PreprocessorLine(text.substr(5), directory, failed);
        else
            lines += CompilerLine(text, directory);
    }
    return lines;
}

std::string LinkDiagnostics(const std::string& output, const std::string& directory, const FileReader& read) {
    std::map<std::string, std::string> assemblies;  // by lower-case path; "" when it cannot be read
    std::string lines;
    for (const std::string& text : Lines(output)) {
        size_t colon = 0;
        while (colon < text.size() && IsEntryCharacter(text[colon])) ++colon;
        size_t rest = 0;
        const int number =
            colon > 0 && colon < text.size() && text[colon] == ':' ? NumberAt(text, colon + 1, " ", rest) : 0;
        if (number == 0 || rest >= text.size()) continue;
        std::string message = text.substr(rest);
        if (Lower(message.substr(0, 7)) == "error: ") message = message.substr(7);

        const std::string assembly = AsmOf(directory, text.substr(0, colon));
        const std::string key = Lower(assembly);
        if (assemblies.count(key) == 0) {
            std::string bytes;
            if (!read(assembly, bytes)) bytes.clear();
            assemblies[key] = bytes;
        }
        std::string file;
        int line = 0;
        if (SourceOf(assemblies[key], number, file, line))
            lines += EditorLine(FullPath(directory, file), line, "error", message);
        else
            lines += EditorLine(assembly, number, "error", message);
    }
    return lines;
}

std::string LinkDiagnostics(const std::string& output, const std::string& directory) {
    return LinkDiagnostics(output, directory, [](const std::string& path, std::string& bytes) {
        DWORD error = 0;
        return ReadWhole(path, bytes, error);
    });
}

}  // namespace qvmbuild

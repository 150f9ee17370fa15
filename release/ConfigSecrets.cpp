/*
 * Finds the commands in configuration files that give a password setting a value, and words the
 * message that stops a release over them. ReleaseSecretsProblem picks the .cfg entries, reads each
 * one and hands its text to ConfigSecrets, which cuts it into commands and has Tokens split each
 * into arguments. Every argument carries its offset in the whole text, so that a finding can be
 * turned back into a line number. An empty message means no finding.
 */
#include "release/ConfigSecrets.h"

#include <algorithm>

#include "framework/File.h"
#include "framework/Strings.h"

namespace {

// Spelled in lower case because OneOf compares exactly and its callers lower the name first; an
// entry with a capital would never match.
const char* const kSecretSettings[] = {"rconpassword", "rconpassword2", "g_password", "sv_privatepassword"};
const char* const kSetCommands[] = {"set", "seta", "sets", "setu"};

bool OneOf(const std::string& lower, const char* const* first, const char* const* last) {
    return std::find(first, last, lower) != last;
}

// The game compares plain chars: with char signed, every byte from 0x80 up
// counts as a blank, as the control characters do.
bool Blank(char c) {
    return static_cast<signed char>(c) <= ' ';
}

struct Token {
    std::string text;
    size_t at;
};

// One command's arguments, split as the game's console splits them.
std::vector<Token> Tokens(const std::string& command, size_t base) {
    std::vector<Token> tokens;
    const size_t n = command.size();
    size_t p = 0;
    for (;;) {
        for (;;) {
            while (p < n && Blank(command[p])) ++p;
            if (p >= n) return tokens;
            if (command.compare(p, 2, "//") == 0) return tokens;
            if (command.compare(p, 2, "/*") != 0) break;
            const size_t close = command.find("*/", p + 2);
            if (close == std::string::npos) return tokens;
            p = close + 2;
        }
        if (command[p] == '"') {
            const size_t close = command.find('"', p + 1);
            // An empty pair of quotes still gives a token, with empty text. A quote left open
            // takes the rest of the command.
            tokens.push_back(
                {command.substr(p + 1, close == std::string::npos ? std::string::npos : close - p - 1),
                 base + p});
            if (close == std::string::npos) return tokens;
            p = close + 1;
            continue;
        }
        const size_t start = p;
        // A quote or a comment start ends a bare word too, so g_password"abc" gives two tokens.
        while (p < n && !Blank(command[p]) && command[p] != '"' && command.compare(p, 2, "//") != 0 &&
               command.compare(p, 2, "/*") != 0)
            ++p;
        tokens.push_back({command.substr(start, p - start), base + start});
    }
}

}  // namespace

std::vector<ConfigSecret> ConfigSecrets(const std::string& text) {
    std::vector<size_t> lineStarts{0};
    // A "\r\n" pair counts once, at its "\n"; a lone "\r" ends a line as well.
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            lineStarts.push_back(i + 1);
    const auto lineOf = [&](size_t at) {
        return static_cast<int>(std::upper_bound(lineStarts.begin(), lineStarts.end(), at) -
                                lineStarts.begin());
    };

    std::vector<ConfigSecret> found;
    // Split into commands as the game's command buffer does; a comment's
    // state carries over from one command to the next.
    bool inSlash = false, inStar = false;
    const size_t n = text.size();
    for (size_t start = 0; start < n;) {
        size_t i = start;
        int quotes = 0;
        for (; i < n; ++i) {
            if (text[i] == '"') ++quotes;
            // An odd count means inside quotes, where ";" and comment marks are plain text: "a;b"
            // in quotes stays one value.
            if (!(quotes & 1)) {
                if (i + 1 < n) {
                    if (!inStar && text[i] == '/' && text[i + 1] == '/') {
                        inSlash = true;
                    } else if (!inSlash && text[i] == '/' && text[i + 1] == '*') {
                        inStar = true;
                    } else if (inStar && text[i] == '*' && text[i + 1] == '/') {
                        inStar = false;
                        ++i;
                        break;
                    }
                }
                if (!inSlash && !inStar && text[i] == ';') break;
            }
            // A line end closes the command even inside an open quote, but not inside a star
            // comment.
            if (!inStar && (text[i] == '\n' || text[i] == '\r')) {
                inSlash = false;
                break;
            }
        }
        const std::vector<Token> args = Tokens(text.substr(start, i - start), start);
        start = i + 1;
        if (args.empty()) continue;
        // "set <name> <value...>", or "<name> <value...>": the value is the
        // rest of the arguments joined by blanks, as the game sets it.
        const bool set = OneOf(fw::MakeLower(args[0].text), std::begin(kSetCommands), std::end(kSetCommands));
        const size_t name = set ? 1 : 0;
        if (args.size() < name + 2) continue;
        if (!OneOf(fw::MakeLower(args[name].text), std::begin(kSecretSettings), std::end(kSecretSettings)))
            continue;
        std::string value;
        // For set g_password a "b c" this gives "a b c"; a single "" gives an empty value, which
        // is no finding.
        for (size_t a = name + 1; a < args.size(); ++a) value += (a > name + 1 ? " " : "") + args[a].text;
        if (!value.empty()) found.push_back({lineOf(args[name].at), args[name].text});
    }
    return found;
}

std::string ReleaseSecretsProblem(const std::vector<ZipSource>& entries) {
    std::vector<const ZipSource*> configs;
    for (const ZipSource& entry : entries)
        if (fw::MakeLower(fw::Right(entry.path, 4)) == ".cfg") configs.push_back(&entry);
    // In the pk3's order, which the person can follow in the folder.
    std::sort(configs.begin(), configs.end(),
              [](const ZipSource* a, const ZipSource* b) { return a->name < b->name; });
    std::string lines;
    for (const ZipSource* config : configs) {
        const ZipSource& entry = *config;
        std::string text;
        try {
            text = fw::ReadWholeFile(entry.path);
        } catch (const fw::FileException&) {
            // One unreadable file does not keep the others from being checked.
            continue;
        }
        // The message names the setting but not its value, so the password is not shown.
        for (const ConfigSecret& secret : ConfigSecrets(text))
            lines += "\r\n" + entry.path + ", line " + std::to_string(secret.line) + ": " + secret.setting;
    }
    if (lines.empty()) return lines;
    return "a configuration in the mod sets a password, which would go to everyone who downloads the "
           "release:" +
           lines + "\r\nRemove those lines, or leave the value empty, and package again.";
}

/*
 * Cuts, searches, trims and compares byte strings, and turns paths and Win32 error codes into
 * text. Positions are int, with -1 for not found, and are clamped before they become size_t. The
 * path functions build on this: they pass the result of ReverseFind straight to Mid or Left, whose
 * clamping turns a missing backslash into the whole path or an empty text.
 */
#include "framework/Strings.h"

#include <windows.h>

#include <cstdio>

namespace fw {

const char* const kWhiteSpace = " \t\r\n\v\f";

namespace {
int Length(const std::string& s) {
    return static_cast<int>(s.size());
}
}  // namespace

std::string Left(const std::string& s, int count) {
    if (count <= 0) return std::string();
    if (count >= Length(s)) return s;
    return s.substr(0, static_cast<size_t>(count));
}

std::string Right(const std::string& s, int count) {
    if (count <= 0) return std::string();
    if (count >= Length(s)) return s;
    return s.substr(s.size() - static_cast<size_t>(count));
}

std::string Mid(const std::string& s, int first) {
    if (first < 0) first = 0;
    if (first >= Length(s)) return std::string();
    return s.substr(static_cast<size_t>(first));
}

std::string Mid(const std::string& s, int first, int count) {
    if (first < 0) first = 0;
    if (first >= Length(s) || count <= 0) return std::string();
    // Compares with what is left after first, since the sum of first and count could overflow an
    // int for a huge count.
    if (count > Length(s) - first) count = Length(s) - first;
    return s.substr(static_cast<size_t>(first), static_cast<size_t>(count));
}

int Find(const std::string& s, const std::string& what, int start) {
    if (start < 0) start = 0;
    // A start equal to the length is let through: an empty text is found there, any other gives
    // -1.
    if (start > Length(s)) return -1;
    size_t pos = s.find(what, static_cast<size_t>(start));
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

int Find(const std::string& s, char what, int start) {
    return Find(s, std::string(1, what), start);
}

int ReverseFind(const std::string& s, char what) {
    size_t pos = s.rfind(what);
    return pos == std::string::npos ? -1 : static_cast<int>(pos);
}

std::string TrimLeft(const std::string& s) {
    size_t first = s.find_first_not_of(kWhiteSpace);
    return first == std::string::npos ? std::string() : s.substr(first);
}

std::string TrimRight(const std::string& s) {
    size_t last = s.find_last_not_of(kWhiteSpace);
    return last == std::string::npos ? std::string() : s.substr(0, last + 1);
}

std::string Trim(const std::string& s) {
    return TrimLeft(TrimRight(s));
}

std::string MakeLower(const std::string& s) {
    std::string lower = s;
    if (!lower.empty()) CharLowerBuffA(&lower[0], static_cast<DWORD>(lower.size()));
    return lower;
}

std::string Replace(const std::string& s, const std::string& from, const std::string& to) {
    // An empty text would be found at pos again and again without moving it, so the loop below
    // would not end.
    if (from.empty()) return s;
    std::string out;
    size_t pos = 0;
    for (;;) {
        size_t hit = s.find(from, pos);
        if (hit == std::string::npos) break;
        out.append(s, pos, hit - pos);
        out += to;
        // Goes on behind the hit in s, so inserted text is not searched again: "aaa" with "aa"
        // replaced by "b" gives "ba".
        pos = hit + from.size();
    }
    out.append(s, pos, std::string::npos);
    return out;
}

std::string FormatInt(int value) {
    // Holds the longest int, "-2147483648": 11 characters and the closing NUL.
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%d", value);
    return buffer;
}

bool EqualNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && MakeLower(a) == MakeLower(b);
}

std::string SystemMessage(unsigned long code) {
    char buffer[512] = {};
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        code, 0, buffer, sizeof buffer, nullptr);
    // The system ends its sentences with a line break, which is cut here. A failed call returns
    // length 0, so the text is empty and the number is shown instead.
    const std::string text = TrimRight(std::string(buffer, length));
    return text.empty() ? "Error " + FormatInt(static_cast<int>(code)) + "." : text;
}

std::string CouldNot(const std::string& action, const std::string& path, unsigned long error) {
    return "Could not " + action + " " + path + ": " + SystemMessage(error);
}

std::string LastPathComponent(const std::string& path) {
    return Mid(path, ReverseFind(path, '\\') + 1);
}

std::string WithoutTrailingSeparators(std::string path) {
    while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

std::string ParentFolder(const std::string& path) {
    const std::string trimmed = WithoutTrailingSeparators(path);
    // "C:\src\code\" is trimmed to "C:\src\code", whose last backslash is at 6, so the result is
    // "C:\src". Without a backslash the count is -1 and Left gives "".
    return Left(trimmed, ReverseFind(trimmed, '\\'));
}

}  // namespace fw

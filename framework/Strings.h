// Text helpers for the byte strings (ANSI code page) the program works with.
// Positions count from 0; counts out of range are clamped, never an error.
#pragma once

#include <string>

namespace fw {

// Characters removed by the Trim helpers: blank, tab, CR, LF, VT and FF.
extern const char* const kWhiteSpace;

// First `count` characters: "" for a count of 0 or less, the whole text
// for the length or more.
std::string Left(const std::string& s, int count);
// Last `count` characters, clamped as Left.
std::string Right(const std::string& s, int count);
// From `first` to the end; "" when first is at or past the end. A negative
// first counts as 0.
std::string Mid(const std::string& s, int first);
// Up to `count` characters from `first`, clamped as above.
std::string Mid(const std::string& s, int first, int count);

// First position of `what` at or after `start`, or -1.
int Find(const std::string& s, const std::string& what, int start = 0);
int Find(const std::string& s, char what, int start = 0);
// Last position of `what`, or -1.
int ReverseFind(const std::string& s, char what);

std::string TrimLeft(const std::string& s);
std::string TrimRight(const std::string& s);
std::string Trim(const std::string& s);

// Lower case by the rules of the system's ANSI code page.
std::string MakeLower(const std::string& s);
// Every occurrence of `from` (not empty) replaced by `to`.
std::string Replace(const std::string& s, const std::string& from, const std::string& to);
// Decimal text of a number, as "%d" formats it.
std::string FormatInt(int value);
// Equal when compared without regard to letter case (ANSI code page).
bool EqualNoCase(const std::string& a, const std::string& b);
// The system's own sentence for a Win32 error code, e.g. "There is not
// enough space on the disk.", or "Error <code>." when it has none.
std::string SystemMessage(unsigned long code);
// "Could not <action> <path>: <the system's sentence for error>.", the
// reason added to a message about a path.
std::string CouldNot(const std::string& action, const std::string& path, unsigned long error);
// The text after the last backslash: all of a path without one, "" for a
// path that ends in one.
std::string LastPathComponent(const std::string& path);
// The path without the backslashes and forward slashes at its end.
std::string WithoutTrailingSeparators(std::string path);
// The folder that holds `path` (a separator at its end ignored): the text
// before its last backslash; "" when there is none, as for an empty path
// or a name without a folder.
std::string ParentFolder(const std::string& path);

}  // namespace fw

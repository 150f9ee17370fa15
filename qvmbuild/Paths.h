// Paths, file states and texts, over the ANSI Win32 functions.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qvmbuild {

std::string Lower(std::string text);
// Without the blanks and tabs around it.
std::string Trim(const std::string& text);

// `path` made whole: taken from the full directory `base` unless it names
// its own drive or root. "/" is read as "\", and "." and ".." are resolved
// as Windows resolves them when it opens a file, by the text alone.
std::string FullPath(const std::string& base, const std::string& path);

// The directory part of a full path (cut at its last "\" or "/").
std::string DirectoryOf(const std::string& path);

struct FileState {
    bool exists = false;
    bool directory = false;
    uint64_t time = 0;  // last write, in 100 ns steps
    uint64_t size = 0;
};
FileState StateOf(const std::string& path);

// The whole file; false with the system's error code.
bool ReadWhole(const std::string& path, std::string& bytes, DWORD& error);
bool WriteWhole(const std::string& path, const std::string& bytes, DWORD& error);
// Moves a file that is whole over `to`; false with the system's error code.
bool MoveIntoPlace(const std::string& from, const std::string& to, DWORD& error);
// WriteWhole into `path` + ".qvmbuild-part", then moved over `path`: a
// reader never finds the file empty or half written.
bool ReplaceWhole(const std::string& path, const std::string& bytes, DWORD& error);
// The system's clock, in the steps of a file time.
uint64_t Now();

// The suffix of what is being written and is not whole yet. Under the
// folder's hold nobody else writes there, so what a build that was cut
// short left of it can go.
extern const char kPart[];

// Removes a file that a failed build must not leave behind; says so when
// it stays.
void Remove(const std::string& path);
// Removes the files of `dir` whose names match `pattern`.
void RemoveMatching(const std::string& dir, const std::string& pattern);

// An environment variable's value, "" when it is not set.
std::string Environment(const char* name);
// The blank-separated words of a text.
std::vector<std::string> Words(const std::string& text);

// The system's sentence for an error code, without its line end.
std::string SystemReason(DWORD code);

// Writes to standard output (or error) at once, so that nothing another
// part prints comes between.
void Print(const std::string& text);
void PrintError(const std::string& text);
// From now on, what Print and PrintError write goes into the file `path`
// too, added at its end as it is printed (compile.bat's log of the build).
// False with the system's error code when it cannot be opened.
bool KeepLog(const std::string& path, DWORD& error);
bool LogKept();

}  // namespace qvmbuild

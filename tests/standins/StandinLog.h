// What the two stand-ins share: the invocation log that the batch tests
// read, and small file helpers over the ANSI Win32 functions.
#pragma once

#include <string>
#include <vector>

namespace standin {

// Appends one line to the log named by STANDIN_LOG (or standins.log beside
// the program): the tool, the working directory and every argument,
// separated by tabs.
void LogInvocation(const char* tool, int argc, char** argv);

std::string CurrentDirectory();
bool IsFile(const std::string& path);
bool IsDirectory(const std::string& path);
bool ReadFile(const std::string& path, std::string& bytes);
bool WriteFile(const std::string& path, const std::string& bytes);
// The file's lines without their CR LF or LF.
std::vector<std::string> Lines(const std::string& bytes);
// The directory part of a path, with its trailing separator ("" for none).
std::string DirectoryOf(const std::string& path);
// A short digest of the bytes (64-bit FNV-1a, 16 hex digits), so that an
// output can carry what its inputs were without growing with them.
std::string Digest(const std::string& bytes);
// Microseconds on a clock that all processes of the machine share.
long long Now();
// Appends "<tool>\t<what>\t<start>\t<end>" (microseconds of Now()) to the
// file named by STANDIN_SPANS, if it is set: when each run began and ended.
void LogSpan(const char* tool, const std::string& what, long long start, long long end);
// Prints "<tool>: <message>" to standard error and returns 1.
int Fail(const char* tool, const std::string& message);

}  // namespace standin

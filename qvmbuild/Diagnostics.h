// The toolchain's messages in the form that Windows editors and their
// problem matchers read: "<full path>(<line>): error: <message>", or
// "warning:". The tools name a file relative to the folder they ran in
// (lcc, q3cpp) or a list entry and a line of its .asm (q3asm); an author
// wants the C file and line to open. The tools' own lines are printed as
// they are; these come after them.
#pragma once

#include <functional>
#include <string>

namespace qvmbuild {

// Reads a file whole; false when it cannot be read.
using FileReader = std::function<bool(const std::string& fullPath, std::string& text)>;

// The editor's lines for the messages of one compile, from lcc (q3rcc's
// "<file>:<line>: ...", with "<compiled file>: " before it for an error in
// a header) and q3cpp ("cpp: <file>:<line> <includer>:<line> ... <message>",
// innermost file first). `directory` is the full path of the folder the
// compile ran in. q3cpp does not say which of its messages are errors: they
// count as errors when the compile failed, as warnings when it did not.
std::string CompileDiagnostics(const std::string& output, const std::string& directory, bool failed);

// The editor's lines for the messages of one link, from q3asm ("<entry>:
// <line> <message>", a line of the entry's .asm in `directory`). Each is
// named by the C file and line of the last "file" and "line" directives
// before that line of the .asm (lcc writes them with -Wf-g), or for a
// function's "proc" line those of the function's first line; an .asm
// without them (a hand-written one) is named itself. `read` reads the .asm
// files, each once.
std::string LinkDiagnostics(const std::string& output, const std::string& directory, const FileReader& read);
// The same, reading the .asm files from disk.
std::string LinkDiagnostics(const std::string& output, const std::string& directory);

}  // namespace qvmbuild

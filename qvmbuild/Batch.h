// The subproject batch (<sub>\<sub>.bat) as Tarnwick writes it, and the
// object list of its q3asm project file.
#pragma once

#include <string>
#include <vector>

namespace qvmbuild {

struct CompileLine {
    int number = 0;    // of the line in the batch, from 1
    std::string text;  // the line without the blanks around it
    std::string file;  // the file it compiles, as the line names it
};

struct Batch {
    std::vector<CompileLine> compiles;  // in the order of the batch
    std::string link;                   // the q3asm line
    bool makesVm = false;               // "if not exist vm md vm"
};

// The text's lines, without their CR LF or LF.
std::vector<std::string> Lines(const std::string& text);

// Reads the batch's text. False when it holds something qvmbuild does not
// run itself: `line` is then the number of the first line of its own, or 0
// when the batch has no link line.
bool ReadBatch(const std::string& text, const std::string& sub, Batch& batch, int& line);

// The objects of a q3asm project file, as its lines name them: each line
// that is not empty, an option (-o ...) or a comment.
std::vector<std::string> ObjectsOf(const std::string& text);

// The same, each with the number of its line, from 1.
struct ListEntry {
    int line = 0;
    std::string object;
};
std::vector<ListEntry> ListEntries(const std::string& text);

// The C files that a batch's lines name anywhere, each word ending in ".c"
// (in quotes or not): what a batch of its own may compile.
std::vector<std::string> CFilesNamed(const std::string& text);

// The .asm that lcc writes for a compiled file, named after it without its
// directory and extension.
std::string ObjectOf(const std::string& file);

}  // namespace qvmbuild

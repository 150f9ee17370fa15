// Zip archives as all three game programs read a pk3: a plain zip read
// through its central directory, entries deflated (or stored where deflate
// would not make them smaller), no zip64, no encryption, names in lower
// case with "/" and under 64 characters. The same entries give the same
// bytes: they go in sorted by name, with one fixed time.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "framework/File.h"

// What the game programs could not read, or what a zip cannot hold without
// zip64; what() is the sentence to show.
class ZipFormatError : public std::runtime_error {
public:
    explicit ZipFormatError(const std::string& text) : std::runtime_error(text) {}
};

// The longest entry name the game programs keep whole.
const size_t kMaxZipEntryName = 63;

// The reason why `name` cannot name an entry, or "" when it can: empty
// parts, "." or "..", a backslash, a capital letter, a character outside
// printable ASCII (a zip without the UTF-8 flag is read in another code
// page), or 64 characters or more.
std::string ZipEntryNameProblem(const std::string& name);

// One entry of an archive: its name and the file its bytes come from.
struct ZipSource {
    std::string name;
    std::string path;
};

// Sorts `entries` by name and gives the first reason why they cannot make
// `archive`: a name that ZipEntryNameProblem refuses, two entries of one
// name, more entries than a zip without zip64 holds. "" when they can.
std::string ZipEntriesProblem(std::vector<ZipSource>& entries, const std::string& archive);

// Writes `entries`, sorted by name, as the zip `archive`: under the part
// name first, moved into place only when whole. Before a byte is written,
// each name is checked (ZipFormatError naming the first bad one, or two
// entries of one name); a file error throws the FileException.
void WriteZip(const std::string& archive, std::vector<ZipSource> entries);

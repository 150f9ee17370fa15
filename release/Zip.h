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

// What an archive's names may hold: a pk3's are read by the game in lower
// case; the upload zip's are unpacked by a person, and keep the mod folder's
// own spelling.
enum class ZipNames { pk3, plain };

// The reason why `name` cannot name an entry, or "" when it can: empty
// parts, "." or "..", a backslash, a character that no Windows file name
// holds (a name the ANSI functions could not spell comes back with "?"), a
// character outside printable ASCII (a zip without the UTF-8 flag is read
// in another code page), in a pk3 a capital letter, or 64 characters or
// more.
std::string ZipEntryNameProblem(const std::string& name, ZipNames names = ZipNames::pk3);

// One entry of an archive: its name and the file its bytes come from;
// `stored` for bytes that are known not to deflate (a pk3 in the upload
// zip), which go in as they are without an attempt.
struct ZipSource {
    std::string name;
    std::string path;
    bool stored = false;
};

// What went into an archive, entry by entry, in its order.
struct ZipEntryWritten {
    std::string name;
    unsigned long size = 0;
    unsigned long crc = 0;
};

// Sorts `entries` by name and gives the first reason why they cannot make
// `archive`: a name that ZipEntryNameProblem refuses, two entries of one
// name, more entries than a zip without zip64 holds. "" when they can.
std::string ZipEntriesProblem(std::vector<ZipSource>& entries, const std::string& archive,
                              ZipNames names = ZipNames::pk3);

// The first entry whose file cannot be opened for reading while other
// programs may read it too (held by another program, gone, refused),
// named with the system's reason; "" when every one opens.
std::string ZipSourcesUnreadable(const std::vector<ZipSource>& entries);

// Writes `entries`, sorted by name, as the zip `archive`: under the part
// name first, moved into place only when whole. Before a byte is written,
// each name is checked (ZipFormatError naming the first bad one, or two
// entries of one name); a file error throws the FileException.
void WriteZip(const std::string& archive, std::vector<ZipSource> entries, ZipNames names = ZipNames::pk3);

// Writes `entries`, sorted and checked as WriteZip does, straight into the
// file `path` (one that a caller puts in place itself), and gives what went
// in. A file error throws the FileException naming `shownName` for the
// archive.
std::vector<ZipEntryWritten> WriteZipFile(const std::string& path, const std::string& shownName,
                                          std::vector<ZipSource> entries, ZipNames names = ZipNames::pk3);

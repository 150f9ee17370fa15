/*
 * Writes zip archives whose bytes depend on the entries' names, contents and stored flags, not on
 * file times or the order in which they were gathered. Both public writers check and sort the
 * entries before creating a file, then pass the open file to WriteInto, which adds the entries one
 * by one to a Writer and finishes with the central directory. The Writer counts its own position
 * in the archive, and every header offset comes from that count. Problems with names come back as
 * text from the checking functions and as exceptions from the writers.
 */
#include "release/Zip.h"

#include <windows.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// 1980-01-01 00:00, the first day a zip's DOS time can hold: every entry
// gets it, so that the bytes depend on the content alone.
const uint16_t kFixedDate = (0 << 9) | (1 << 5) | 1;
const uint16_t kFixedTime = 0;
// Anything at or above these needs zip64, which the game programs do not read.
const uint64_t kLimit32 = 0xFFFFFFFFull;
// The end record counts entries in 16 bits, so Finish can narrow the count without loss once
// ZipEntriesProblem has passed.
const size_t kMaxEntries = 0xFFFF;
const unsigned kChunk = 64 * 1024;

const uint16_t kStored = 0;
const uint16_t kDeflated = 8;

// Low byte first, as zip wants it whatever the machine's own order: 0x0403 is written as 03 04.
void Put16(std::string& out, uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// What Add learns about an entry and Finish needs again for the central directory. `offset` is
// where the entry's local header starts, not its data.
struct Entry {
    std::string name;
    uint16_t method = kDeflated;
    uint32_t crc = 0;
    uint32_t packed = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
};

// The fields that the local header and the central directory share, from
// "version needed" to the name's length.
std::string CommonFields(const Entry& e) {
    std::string out;
    Put16(out, e.method == kDeflated ? 20 : 10);  // version needed: 2.0 for deflate
    Put16(out, 0);                                // no flags: no encryption, no data descriptor
    Put16(out, e.method);
    Put16(out, kFixedTime);
    Put16(out, kFixedDate);
    Put32(out, e.crc);
    Put32(out, e.packed);
    Put32(out, e.size);
    Put16(out, static_cast<uint16_t>(e.name.size()));
    return out;
}

// 30 bytes plus the name, whatever the other fields hold. Add depends on this: it writes the
// header once with zeros and later overwrites it in place, without moving the data behind it.
std::string LocalHeader(const Entry& e) {
    std::string out;
    Put32(out, 0x04034b50);
    out += CommonFields(e);
    Put16(out, 0);  // no extra field
    return out + e.name;
}

// 46 bytes plus the name. It repeats the local header's common fields and adds the offset by which
// a reader finds that header.
std::string CentralHeader(const Entry& e) {
    std::string out;
    Put32(out, 0x02014b50);
    Put16(out, 20);  // made by: MS-DOS attributes, zip 2.0
    out += CommonFields(e);
    Put16(out, 0);     // extra field
    Put16(out, 0);     // comment
    Put16(out, 0);     // disk
    Put16(out, 0);     // internal attributes
    Put32(out, 0x20);  // external: the DOS archive attribute of a plain file
    Put32(out, e.offset);
    return out + e.name;
}

// An entry's own file, opened for reading while other programs may read it
// too: an image editor that keeps a picture open for reading does not stop
// a release.
class SharedReader {
public:
    // Sharing for reading only makes the open fail while another program has the file open for
    // writing, and keeps new writers out until the handle is closed.
    explicit SharedReader(const std::string& path) : m_path(path) {
        m_h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                          FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        if (m_h == INVALID_HANDLE_VALUE) Fail();
    }
    ~SharedReader() {
        if (m_h != INVALID_HANDLE_VALUE) CloseHandle(m_h);
    }
    SharedReader(const SharedReader&) = delete;
    SharedReader& operator=(const SharedReader&) = delete;

    // Returns 0 at the end of the file and may return less than `count` before it; a failure
    // throws, so 0 is not an error.
    unsigned Read(char* buffer, unsigned count) {
        DWORD got = 0;
        if (!ReadFile(m_h, buffer, count, &got, nullptr)) Fail();
        return got;
    }
    void Rewind() {
        LARGE_INTEGER zero = {};
        if (!SetFilePointerEx(m_h, zero, nullptr, FILE_BEGIN)) Fail();
    }

private:
    [[noreturn]] void Fail() const {
        const DWORD error = GetLastError();
        const fw::FileException::Cause cause = fw::FileException::CauseFromOsError(error);
        throw fw::FileException(cause == fw::FileException::none ? fw::FileException::generic : cause, error,
                                m_path);
    }

    std::string m_path;
    HANDLE m_h = INVALID_HANDLE_VALUE;
};

// Holds one deflate stream and two buffers for all entries, so memory use does not grow with a
// file's size. m_at must match the file's position whenever Emit is called; code that seeks has to
// restore one or the other.
class Writer {
public:
    explicit Writer(fw::File& out) : m_out(out), m_in(kChunk), m_packed(kChunk) {
        // Negative window bits give raw deflate data without zlib's own header and checksum, which
        // is what a zip entry holds.
        if (deflateInit2(&m_z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::bad_alloc();
    }
    ~Writer() { deflateEnd(&m_z); }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    // Deflates the file in one pass and, if that gains nothing, goes back and copies it unchanged
    // in a second. Entries marked as stored skip the first pass.
    void Add(const ZipSource& source) {
        Entry e;
        e.name = source.name;
        e.offset = Offset(m_at);
        // A placeholder: CRC and sizes are still zero and the method may yet change.
        Emit(LocalHeader(e));
        const uint64_t dataStart = m_at;

        SharedReader in(source.path);
        uLong crc = crc32(0, nullptr, 0);
        uint64_t size = 0;
        if (!source.stored) {
            deflateReset(&m_z);
            for (;;) {
                const unsigned got = in.Read(m_in.data(), kChunk);
                crc = crc32(crc, reinterpret_cast<const Bytef*>(m_in.data()), got);
                size += got;
                // Tested on the 64-bit count before it is narrowed to the header's 32-bit field.
                if (size >= kLimit32) throw TooLarge(source.path);
                // The read that returns nothing is the one that finishes the stream, so an empty
                // file still gets its end mark.
                Deflate(got, got == 0 ? Z_FINISH : Z_NO_FLUSH);
                if (got == 0) break;
            }
            e.crc = static_cast<uint32_t>(crc);
            e.size = static_cast<uint32_t>(size);
            e.packed = Offset(m_at - dataStart);
        }

        // A file of 1000 bytes that deflates to 1005, or to exactly 1000, is stored. An empty file
        // ends up here too, since even an empty deflate stream takes 2 bytes.
        if (source.stored || e.packed >= e.size) {
            // Deflate made it no smaller (an image or a sound that is
            // compressed already), or it is known not to: the bytes go in
            // as they are.
            m_out.Seek(dataStart);
            // The count goes back with the file position, or every later offset would include the
            // discarded attempt.
            m_at = dataStart;
            in.Rewind();
            uLong again = crc32(0, nullptr, 0);
            uint64_t copied = 0;
            for (unsigned got; (got = in.Read(m_in.data(), kChunk)) > 0;) {
                again = crc32(again, reinterpret_cast<const Bytef*>(m_in.data()), got);
                copied += got;
                if (copied >= kLimit32) throw TooLarge(source.path);
                Emit(m_in.data(), got);
            }
            // The file is read twice here, and both passes must have seen the same bytes. A source
            // marked as stored is read once and has nothing to compare with.
            if (!source.stored && (again != crc || copied != size))
                throw ZipFormatError(source.path + " changed while it was being packed.");
            e.crc = static_cast<uint32_t>(again);
            e.size = static_cast<uint32_t>(copied);
            e.method = kStored;
            e.packed = e.size;
        }

        // The header again, now that its sizes and CRC are known.
        const uint64_t end = m_at;
        // Written past Emit on purpose: these bytes were counted when the placeholder went in, so
        // m_at must not grow again.
        m_out.Seek(e.offset);
        m_out.Write(LocalHeader(e));
        // After a fallback to storing, this can lie before the physical end of the file; the next
        // entry then overwrites what remains.
        m_out.Seek(end);
        m_entries.push_back(e);
    }

    std::vector<ZipEntryWritten> Written() const {
        std::vector<ZipEntryWritten> written;
        for (const Entry& e : m_entries) written.push_back({e.name, e.size, e.crc});
        return written;
    }

    // Call once, after the last Add: the directory has to follow all the data.
    void Finish() {
        const uint32_t directoryStart = Offset(m_at);
        for (const Entry& e : m_entries) Emit(CentralHeader(e));
        const uint32_t directorySize = Offset(m_at - directoryStart);
        // Called for its check alone: the end record takes 22 bytes, and the archive must stay
        // below the limit with them included.
        Offset(m_at + 22);
        std::string end;
        Put32(end, 0x06054b50);
        Put16(end, 0);  // this disk
        Put16(end, 0);  // the disk where the directory starts
        // The count of entries on this disk, then the count over all disks; with a single disk
        // they are equal.
        Put16(end, static_cast<uint16_t>(m_entries.size()));
        Put16(end, static_cast<uint16_t>(m_entries.size()));
        Put32(end, directorySize);
        Put32(end, directoryStart);
        Put16(end, 0);  // no comment
        Emit(end);
        // A stored entry written over a longer deflated attempt at the end
        // would otherwise leave those bytes behind.
        m_out.SetEndHere();
    }

private:
    ZipFormatError TooLarge(const std::string& what) const {
        return ZipFormatError(what +
                              " is too large for a pk3: the game reads no archive or file of 4 GB or more. "
                              "Nothing was written.");
    }

    // Refuses 0xFFFFFFFF itself as well, because in a zip's 32-bit fields that value refers the
    // reader to zip64.
    uint32_t Offset(uint64_t at) const {
        if (at >= kLimit32) throw TooLarge(m_out.GetFileName());
        return static_cast<uint32_t>(at);
    }

    void Emit(const char* bytes, unsigned count) {
        m_out.Write(bytes, count);
        m_at += count;
    }
    void Emit(const std::string& bytes) { Emit(bytes.data(), static_cast<unsigned>(bytes.size())); }

    // Compresses the first `count` bytes of m_in. A completely filled output buffer may mean that
    // more is waiting, so the loop goes on until some room is left, and when finishing until zlib
    // reports the end of the stream. If nothing was waiting after all, the extra round just emits
    // nothing.
    void Deflate(unsigned count, int flush) {
        m_z.next_in = reinterpret_cast<Bytef*>(m_in.data());
        m_z.avail_in = count;
        int status;
        do {
            m_z.next_out = reinterpret_cast<Bytef*>(m_packed.data());
            m_z.avail_out = kChunk;
            status = deflate(&m_z, flush);
            if (status == Z_STREAM_ERROR) throw std::bad_alloc();
            Emit(m_packed.data(), kChunk - m_z.avail_out);
        } while (m_z.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
    }

    fw::File& m_out;
    std::vector<char> m_in, m_packed;
    // Zeroed, because deflateInit2 reads the allocator fields; null there selects zlib's own
    // allocation.
    z_stream m_z{};
    uint64_t m_at = 0;
    std::vector<Entry> m_entries;
};

}  // namespace

std::string ZipEntryNameProblem(const std::string& name, ZipNames names) {
    if (name.size() > kMaxZipEntryName)
        return name + " is " + std::to_string(name.size()) +
               " characters long; the game keeps no more than " + std::to_string(kMaxZipEntryName) +
               " of a name in a pk3.";
    // The test for an empty name comes first, as front() and back() need at least one character.
    if (name.empty() || name.front() == '/' || name.back() == '/' || name.find("//") != std::string::npos)
        return "\"" + name + "\" is no file name for a pk3.";
    for (const char c : name) {
        // Compared unsigned, so that bytes above 127 do not turn negative and get reported as
        // control characters by chance of the compiler's char type.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7E || std::string("\\:*?\"<>|").find(c) != std::string::npos)
            return name +
                   " has a character that a pk3's names cannot hold: use letters, digits and common marks "
                   "only.";
        if (names == ZipNames::pk3 && c >= 'A' && c <= 'Z')
            return name + " has a capital letter; the game reads a pk3's names in lower case.";
    }
    // Looks for "." and ".." as whole parts of the path: "maps/../x" and "maps/.." are refused,
    // while "maps/..x" passes. The length tests keep the subtractions from wrapping on short
    // names.
    if (name == "." || name == ".." || name.compare(0, 2, "./") == 0 || name.compare(0, 3, "../") == 0 ||
        name.find("/./") != std::string::npos || name.find("/../") != std::string::npos ||
        (name.size() >= 2 && name.compare(name.size() - 2, 2, "/.") == 0) ||
        (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0))
        return name + " names a folder above or beside the archive.";
    return std::string();
}

// Sorts the caller's list as well as checking it. The sort fixes the order in the archive and
// brings equal names side by side, so comparing neighbours finds every duplicate.
std::string ZipEntriesProblem(std::vector<ZipSource>& entries, const std::string& archive, ZipNames names) {
    std::sort(entries.begin(), entries.end(),
              [](const ZipSource& a, const ZipSource& b) { return a.name < b.name; });
    if (entries.size() > kMaxEntries)
        return archive + " would hold " + std::to_string(entries.size()) +
               " files; a zip without zip64 holds at most 65535.";
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string problem = ZipEntryNameProblem(entries[i].name, names);
        if (!problem.empty()) return problem;
        if (i > 0 && entries[i].name == entries[i - 1].name)
            return "Two files would be " + entries[i].name + " in " + archive + ": " + entries[i - 1].path +
                   " and " + entries[i].path + ". The game reads names in lower case; rename one.";
    }
    return std::string();
}

// Opens and closes each file in turn and reports the first that fails. The answer holds for that
// moment; Add opens the files again.
std::string ZipSourcesUnreadable(const std::vector<ZipSource>& entries) {
    for (const ZipSource& source : entries) {
        try {
            SharedReader probe(source.path);
        } catch (const fw::FileException& e) {
            return e.ReportText();
        }
    }
    return std::string();
}

namespace {

std::vector<ZipEntryWritten> WriteInto(fw::File& out, const std::string& shownName,
                                       std::vector<ZipSource>& entries, ZipNames names) {
    const std::string problem = ZipEntriesProblem(entries, shownName, names);
    if (!problem.empty()) throw ZipFormatError(problem);
    try {
        Writer writer(out);
        for (const ZipSource& source : entries) writer.Add(source);
        writer.Finish();
        return writer.Written();
    } catch (const fw::FileException& e) {
        // An entry's own file is named as it is; the archive by its real name.
        if (e.m_strFileName == out.GetFileName()) throw fw::FileException(e.m_cause, e.m_osError, shownName);
        // A failure on an entry's own file passes on unchanged, with that file's path.
        throw;
    }
}

}  // namespace

// Takes the entries by value, so the sorting does not reach the caller. The archive gets its real
// name in Commit, after everything has been written.
void WriteZip(const std::string& archive, std::vector<ZipSource> entries, ZipNames names) {
    // Checked before the part file exists, so that a refusal leaves nothing.
    const std::string problem = ZipEntriesProblem(entries, archive, names);
    if (!problem.empty()) throw ZipFormatError(problem);
    fw::PartFile part(archive);
    WriteInto(part.file(), archive, entries, names);
    part.Commit();
}

// Unlike WriteZip, this writes straight to `path` and leaves any replacing to the caller. Messages
// use `shownName`, so a person sees the archive's final name rather than a temporary one.
std::vector<ZipEntryWritten> WriteZipFile(const std::string& path, const std::string& shownName,
                                          std::vector<ZipSource> entries, ZipNames names) {
    const std::string problem = ZipEntriesProblem(entries, shownName, names);
    if (!problem.empty()) throw ZipFormatError(problem);
    fw::File out;
    fw::FileException error;
    if (!out.Open(path, fw::File::modeCreateWrite, &error))
        throw fw::FileException(error.m_cause, error.m_osError, shownName);
    std::vector<ZipEntryWritten> written = WriteInto(out, shownName, entries, names);
    try {
        // Flushed and closed here rather than by the destructor, so that a failure on the last
        // bytes reaches the caller before the entries are reported as written.
        out.Flush();
        out.Close();
    } catch (const fw::FileException& e) {
        throw fw::FileException(e.m_cause, e.m_osError, shownName);
    }
    return written;
}

// Files opened for one operation, without sharing, and the exception that
// carries what went wrong with which file.
#pragma once

#include <windows.h>

#include <exception>
#include <string>

namespace fw {

class FileException : public std::exception {
public:
    enum Cause {
        none,
        generic,
        fileNotFound,
        badPath,
        tooManyOpenFiles,
        accessDenied,
        invalidFile,
        directoryFull,
        badSeek,
        hardIO,
        sharingViolation,
        lockViolation,
        diskFull,
        endOfFile,
    };

    FileException() = default;
    FileException(Cause cause, DWORD osError, const std::string& fileName);

    // The cause that a Win32 error code stands for.
    static Cause CauseFromOsError(DWORD osError);

    // The standard report: the text for the cause with %1 replaced by the
    // file name, or by "an unnamed file" when there is none.
    std::string ReportText() const;
    // Shows the report in a message box (exclamation icon unless `type`
    // asks for another).
    void ReportError(UINT type = MB_OK) const;

    const char* what() const noexcept override;

    Cause m_cause = none;
    DWORD m_osError = 0;
    std::string m_strFileName;

private:
    mutable std::string m_what;
};

class File {
public:
    // Open modes. Sharing is never granted: a file is held exclusively for
    // as long as it is open.
    enum OpenFlags : unsigned {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        modeCreate = 0x0100,      // create, or truncate an existing file
        modeNoTruncate = 0x0200,  // with modeCreate: keep an existing file
        // A file written from scratch: created, or emptied when it exists.
        modeCreateWrite = modeCreate | modeWrite,
    };

    File() = default;
    // Opens or throws the FileException.
    File(const std::string& fileName, unsigned flags);
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // Opens without throwing: false, with `error` (when given) filled in.
    bool Open(const std::string& fileName, unsigned flags, FileException* error = nullptr);

    // Reads up to `count` bytes; returns how many were read (0 at the end).
    unsigned Read(void* buffer, unsigned count);
    // Writes all `count` bytes or throws.
    void Write(const void* buffer, unsigned count);
    void Write(const std::string& text);
    // Moves to the end; the file's length.
    unsigned long long SeekToEnd();
    // Moves to `position` bytes from the start.
    void Seek(unsigned long long position);
    // Ends the file at the current position, dropping whatever lay beyond.
    void SetEndHere();
    void Flush();
    // Closes, throwing when the system reports a failure.
    void Close();
    // Closes and ignores any failure; safe when not open.
    void Abort();

    bool IsOpen() const { return m_hFile != INVALID_HANDLE_VALUE; }
    const std::string& GetFileName() const { return m_strFileName; }

private:
    [[noreturn]] void ThrowLastError(FileException::Cause fallback = FileException::generic) const;

    HANDLE m_hFile = INVALID_HANDLE_VALUE;
    std::string m_strFileName;
};

// Opens `name`; on failure shows the standard report for it and returns
// false.
bool OpenOrReport(File& file, const std::string& name, unsigned flags);

// Copies the rest of `in` to `out` in blocks of kBlockSize bytes through one
// buffer, until a read comes back short: a file whose length is a multiple
// of the block ends with a read of nothing.
const unsigned kBlockSize = 1024;
void CopyBlocks(File& in, File& out);

// Writes `bytes` as the whole of `name` so that no reader ever sees an empty
// or half-written file: they go into a file of another name in the same
// folder, which is moved over `name` only once it is whole. Throws the
// FileException (naming `name`) when it cannot be done; `name` is then as
// it was, and nothing of the attempt is left.
void WriteWholeFile(const std::string& name, const std::string& bytes);

// The whole of `name`. Throws the FileException (naming `name`) when it
// cannot be opened or read.
std::string ReadWholeFile(const std::string& name);

// The name WriteWholeFile writes under before the move: in the same folder,
// so that the move never copies, and of this process, so that two programs
// writing one file never share it.
std::string PartFileName(const std::string& name);

// A file written in a stream and put in place whole, as WriteWholeFile puts
// bytes: the writing goes into PartFileName(name), which Commit moves over
// `name`. A part file that was never committed goes again when this does.
// Failures throw the FileException naming `name`.
class PartFile {
public:
    explicit PartFile(const std::string& name);
    ~PartFile();
    PartFile(const PartFile&) = delete;
    PartFile& operator=(const PartFile&) = delete;

    File& file() { return m_file; }
    // Flushes, closes and moves the part over `name`.
    void Commit();

private:
    std::string m_strName;
    std::string m_strPart;
    File m_file;
    bool m_bCommitted = false;
};

}  // namespace fw

/*
 * Holds one Win32 file handle per object and turns failures into exceptions that carry a cause,
 * the system's error number and a file name. A system call that fails on an open file goes through
 * ThrowLastError, which maps the error with CauseFromOsError. PartFile builds on this by writing
 * under a temporary name that Commit moves over the real one, and its destructor deletes whatever
 * was not committed.
 */
#include "framework/File.h"

#include "framework/App.h"
#include "framework/Strings.h"

namespace fw {

FileException::FileException(Cause cause, DWORD osError, const std::string& fileName)
    : m_cause(cause), m_osError(osError), m_strFileName(fileName) {}

// Different codes can share a cause: ERROR_ACCESS_DENIED and ERROR_FILE_EXISTS both give
// accessDenied. A code not listed gives generic, so the raw number travels along in m_osError for
// ReportText to explain.
FileException::Cause FileException::CauseFromOsError(DWORD osError) {
    switch (osError) {
        case NO_ERROR:
            return none;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_NO_MORE_FILES:
        case ERROR_MOD_NOT_FOUND:
            return fileNotFound;
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_WRONG_DISK:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BUFFER_OVERFLOW:
        case ERROR_INVALID_NAME:
        case ERROR_BAD_PATHNAME:
        case ERROR_FILENAME_EXCED_RANGE:
        case ERROR_DIRECTORY:
            return badPath;
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_SHARING_BUFFER_EXCEEDED:
            return tooManyOpenFiles;
        case ERROR_ACCESS_DENIED:
        case ERROR_CURRENT_DIRECTORY:
        case ERROR_WRITE_PROTECT:
        case ERROR_NETWORK_ACCESS_DENIED:
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
        case ERROR_INVALID_PASSWORD:
        case ERROR_PRIVILEGE_NOT_HELD:
            return accessDenied;
        case ERROR_INVALID_HANDLE:
            return invalidFile;
        case ERROR_CANNOT_MAKE:
            return directoryFull;
        case ERROR_SEEK:
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK_ON_DEVICE:
            return badSeek;
        case ERROR_BAD_UNIT:
        case ERROR_NOT_READY:
        case ERROR_BAD_COMMAND:
        case ERROR_CRC:
        case ERROR_BAD_LENGTH:
        case ERROR_NOT_DOS_DISK:
        case ERROR_SECTOR_NOT_FOUND:
        case ERROR_OUT_OF_PAPER:
        case ERROR_WRITE_FAULT:
        case ERROR_READ_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_NET_WRITE_FAULT:
        case ERROR_IO_DEVICE:
            return hardIO;
        case ERROR_SHARING_VIOLATION:
            return sharingViolation;
        case ERROR_LOCK_VIOLATION:
        case ERROR_DRIVE_LOCKED:
            return lockViolation;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL:
            return diskFull;
        case ERROR_HANDLE_EOF:
            return endOfFile;
        default:
            return generic;
    }
}

// Cause accessDenied with the name a.txt gives "Access to a.txt was denied."
std::string FileException::ReportText() const {
    const char* text = "An unknown error occurred while accessing %1.";
    switch (m_cause) {
        case none:
        case generic:
            break;
        case fileNotFound:
            text = "%1 was not found.";
            break;
        case badPath:
            text = "%1 contains an invalid path.";
            break;
        case tooManyOpenFiles:
            text = "%1 could not be opened because there are too many open files.";
            break;
        case accessDenied:
            text = "Access to %1 was denied.";
            break;
        case invalidFile:
            text = "An invalid file handle was associated with %1.";
            break;
        case directoryFull:
            text = "%1 could not be created because the directory is full.";
            break;
        case badSeek:
            text = "Seek failed on %1";
            break;
        case hardIO:
            text = "A hardware I/O error was reported while accessing %1.";
            break;
        case sharingViolation:
            text = "A sharing violation occurred while accessing %1.";
            break;
        case lockViolation:
            text = "A locking violation occurred while accessing %1.";
            break;
        case diskFull:
            text = "Disk full while accessing %1.";
            break;
        case endOfFile:
            text = "An attempt was made to access %1 past its end.";
            break;
    }
    std::string report = Replace(text, "%1", m_strFileName.empty() ? "an unnamed file" : m_strFileName);
    // A cause without a text of its own gets the system's sentence.
    if ((m_cause == none || m_cause == generic) && m_osError != 0) report += " " + SystemMessage(m_osError);
    return report;
}

void FileException::ReportError(UINT type) const {
    ShowMessage(ReportText(), type);
}

// The text is kept in m_what because the returned pointer must outlive this call; the next call to
// what() replaces it. Building the text can throw, and an exception leaving a noexcept function
// would end the program, hence the fixed text as a last resort.
const char* FileException::what() const noexcept {
    try {
        m_what = ReportText();
    } catch (...) {
        return "file exception";
    }
    return m_what.c_str();
}

File::File(const std::string& fileName, unsigned flags) {
    FileException error;
    if (!Open(fileName, flags, &error)) throw error;
}

File::~File() {
    Abort();
}

// A file held before is closed even if the new one then fails to open. modeReadWrite wins over
// modeWrite, and modeNoTruncate counts only together with modeCreate: modeCreateWrite (0x0101)
// gives GENERIC_WRITE with CREATE_ALWAYS.
bool File::Open(const std::string& fileName, unsigned flags, FileException* error) {
    Abort();
    m_strFileName = fileName;
    DWORD access = GENERIC_READ;
    if (flags & modeWrite) access = GENERIC_WRITE;
    if (flags & modeReadWrite) access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = OPEN_EXISTING;
    if (flags & modeCreate) disposition = (flags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    HANDLE h = CreateFileA(fileName.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD osError = GetLastError();
        if (error) {
            // A failed open must not carry the cause none, so that becomes generic.
            FileException::Cause cause = FileException::CauseFromOsError(osError);
            *error = FileException(cause == FileException::none ? FileException::generic : cause, osError,
                                   fileName);
        }
        return false;
    }
    m_hFile = h;
    return true;
}

// Call this straight after the failed system call, since another call in between could overwrite
// the last error. The fallback replaces only causes that say nothing: with badSeek,
// ERROR_INVALID_PARAMETER is thrown as badSeek, but ERROR_ACCESS_DENIED stays accessDenied.
void File::ThrowLastError(FileException::Cause fallback) const {
    const DWORD osError = GetLastError();
    FileException::Cause cause = FileException::CauseFromOsError(osError);
    if (cause == FileException::none || cause == FileException::generic) cause = fallback;
    throw FileException(cause, osError, m_strFileName);
}

unsigned File::Read(void* buffer, unsigned count) {
    if (!IsOpen()) throw FileException(FileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    DWORD read = 0;
    if (count == 0) return 0;
    // At the end of the file ReadFile succeeds with zero bytes, which the loop in ReadWholeFile
    // needs in order to stop.
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) ThrowLastError();
    return read;
}

void File::Write(const void* buffer, unsigned count) {
    if (!IsOpen()) throw FileException(FileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (count == 0) return;
    DWORD written = 0;
    if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) ThrowLastError();
    // A short write without an error code means the volume ran out of room.
    if (written != count) throw FileException(FileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

void File::Write(const std::string& text) {
    Write(text.data(), static_cast<unsigned>(text.size()));
}

unsigned long long File::SeekToEnd() {
    if (!IsOpen()) throw FileException(FileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    LARGE_INTEGER zero, end;
    zero.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, zero, &end, FILE_END)) ThrowLastError(FileException::badSeek);
    return static_cast<unsigned long long>(end.QuadPart);
}

void File::Seek(unsigned long long position) {
    if (!IsOpen()) throw FileException(FileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(position);
    if (!SetFilePointerEx(m_hFile, to, nullptr, FILE_BEGIN)) ThrowLastError(FileException::badSeek);
}

// Works from the current file pointer, so Seek comes first: Seek(100) and then this leaves 100
// bytes, also when the file was shorter.
void File::SetEndHere() {
    if (!IsOpen()) throw FileException(FileException::invalidFile, ERROR_INVALID_HANDLE, m_strFileName);
    if (!SetEndOfFile(m_hFile)) ThrowLastError();
}

void File::Flush() {
    if (!IsOpen()) return;
    if (!FlushFileBuffers(m_hFile)) ThrowLastError();
}

void File::Close() {
    if (!IsOpen()) return;
    HANDLE h = m_hFile;
    // The handle is forgotten before it is closed, so that if this throws, the destructor's Abort
    // finds nothing open and does not close it twice.
    m_hFile = INVALID_HANDLE_VALUE;
    if (!CloseHandle(h)) ThrowLastError();
}

void File::Abort() {
    if (!IsOpen()) return;
    CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
}

bool OpenOrReport(File& file, const std::string& name, unsigned flags) {
    FileException error;
    if (file.Open(name, flags, &error)) return true;
    error.ReportError();
    return false;
}

// An input of 2500 bytes is read as 1024, 1024 and 452, and the short third read ends the loop.
void CopyBlocks(File& in, File& out) {
    char buffer[kBlockSize];
    unsigned got;
    do {
        got = in.Read(buffer, sizeof buffer);
        out.Write(buffer, got);
    } while (got == sizeof buffer);
}

std::string ReadWholeFile(const std::string& name) {
    File in(name, File::modeRead);
    std::string bytes;
    char buffer[kBlockSize];
    for (unsigned n; (n = in.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    // Closed explicitly so that a failure is thrown; the destructor would ignore it.
    in.Close();
    return bytes;
}

// Process 1234 writing a.txt gets a.txt.1234.part. A second PartFile for that name in the same
// process gets the same part name, and its open fails while the first still holds the file.
std::string PartFileName(const std::string& name) {
    return name + "." + std::to_string(GetCurrentProcessId()) + ".part";
}

PartFile::PartFile(const std::string& name) : m_strName(name), m_strPart(PartFileName(name)) {
    FileException error;
    // Reported against the file the person knows of.
    if (!m_file.Open(m_strPart, File::modeCreateWrite, &error))
        throw FileException(error.m_cause, error.m_osError, name);
}

// Abort comes before the delete because the open handle shares nothing and would block it. When
// the constructor throws, this does not run, so a part file held by another object stays.
PartFile::~PartFile() {
    if (m_bCommitted) return;
    m_file.Abort();
    DeleteFileA(m_strPart.c_str());
}

// The part is closed before the move, as its exclusive handle would block the rename. m_bCommitted
// stays false until the move has succeeded, so a failure at an earlier step leaves the part for
// the destructor to delete.
void PartFile::Commit() {
    try {
        m_file.Flush();
        m_file.Close();
    } catch (const FileException& e) {
        throw FileException(e.m_cause, e.m_osError, m_strName);
    }
    if (!MoveFileExA(m_strPart.c_str(), m_strName.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD osError = GetLastError();
        throw FileException(FileException::CauseFromOsError(osError), osError, m_strName);
    }
    m_bCommitted = true;
}

void WriteWholeFile(const std::string& name, const std::string& bytes) {
    PartFile out(name);
    // Exceptions from File name the part file, so they are thrown again with the name the caller
    // gave.
    try {
        out.file().Write(bytes);
    } catch (const FileException& e) {
        throw FileException(e.m_cause, e.m_osError, name);
    }
    out.Commit();
}

}  // namespace fw

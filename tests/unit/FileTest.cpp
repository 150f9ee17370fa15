/*
 * Runs the file layer of fw against the real Windows file system: opening, reading and writing
 * through File, the causes and texts of FileException, lookups through FileFind, and whole-file
 * replacement by WriteWholeFile. Tests that touch the disk work in a TempDir of their own, set up
 * with WriteBytes and checked with ReadBytes, so that File is not judged by its own reading. An
 * open File denies others access, so the inner braces matter: they close one File before the next
 * step opens or reads the same path.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>

#include "framework/File.h"
#include "framework/FileFind.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

namespace {

using fw::File;
using fw::FileException;
using tarnwick_test::ReadBytes;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// The second argument is 0 in every row, so the text has to come from the cause and the name
// alone. The causes generic and none share one text, and the badSeek text ends without a full
// stop; the comparison is exact, so both are part of what is kept.
TEST(FileException, ReportTextsByCause) {
    struct Case {
        FileException::Cause cause;
        const char* text;
    } cases[] = {
        {FileException::generic, "An unknown error occurred while accessing c:\\m\\ui.dat."},
        {FileException::none, "An unknown error occurred while accessing c:\\m\\ui.dat."},
        {FileException::fileNotFound, "c:\\m\\ui.dat was not found."},
        {FileException::badPath, "c:\\m\\ui.dat contains an invalid path."},
        {FileException::tooManyOpenFiles,
         "c:\\m\\ui.dat could not be opened because there are too many open files."},
        {FileException::accessDenied, "Access to c:\\m\\ui.dat was denied."},
        {FileException::invalidFile, "An invalid file handle was associated with c:\\m\\ui.dat."},
        {FileException::directoryFull, "c:\\m\\ui.dat could not be created because the directory is full."},
        {FileException::badSeek, "Seek failed on c:\\m\\ui.dat"},
        {FileException::hardIO, "A hardware I/O error was reported while accessing c:\\m\\ui.dat."},
        {FileException::sharingViolation, "A sharing violation occurred while accessing c:\\m\\ui.dat."},
        {FileException::lockViolation, "A locking violation occurred while accessing c:\\m\\ui.dat."},
        {FileException::diskFull, "Disk full while accessing c:\\m\\ui.dat."},
        {FileException::endOfFile, "An attempt was made to access c:\\m\\ui.dat past its end."},
    };
    for (const Case& c : cases) EXPECT_EQ(c.text, FileException(c.cause, 0, "c:\\m\\ui.dat").ReportText());

    // An empty name is replaced by "an unnamed file", so the sentence still has a subject.
    EXPECT_EQ("an unnamed file was not found.",
              FileException(FileException::fileNotFound, 0, "").ReportText());
}

TEST(FileException, ReportErrorShowsTheTextWithTheExclamationIcon) {
    tarnwick_test::ScriptedInteraction person;
    // The expected message is scripted first, because ReportError shows it during the call.
    person.ExpectMessage("Access to x.dat was denied.");
    FileException(FileException::accessDenied, ERROR_ACCESS_DENIED, "x.dat").ReportError();
    ASSERT_EQ(1u, person.messages.size());
    EXPECT_EQ(UINT(MB_OK | MB_ICONEXCLAMATION), person.messages[0].type);
}

// The causes that real failures of the system produce.
TEST(File, FailedOpensFillTheExceptionWithCauseAndName) {
    TempDir dir;
    WriteBytes(dir / "held.dat", "x");
    CreateDirectoryA((dir / "game").c_str(), nullptr);
    // Stays open until the test ends. The held.dat row below depends on it: even a second open for
    // reading is refused with a sharing violation.
    File held;
    ASSERT_TRUE(held.Open(dir / "held.dat", File::modeRead));

    struct Case {
        std::string path;
        unsigned mode;
        FileException::Cause cause;
    } cases[] = {
        {dir / "missing.dat", File::modeRead, FileException::fileNotFound},
        {dir / "missing.dat", File::modeWrite, FileException::fileNotFound},
        {dir / "nodir\\ui.q3asm", File::modeCreate | File::modeWrite, FileException::badPath},
        {dir / "held.dat", File::modeRead, FileException::sharingViolation},
        // A directory cannot be written as a file. (A read-only file would
        // do on Windows, but Wine running as root lets root write it.)
        {dir / "game", File::modeCreate | File::modeWrite, FileException::accessDenied},
    };
    // A missing file gives fileNotFound, a missing folder on the way to it badPath. The modeWrite
    // row on missing.dat also shows that without modeCreate nothing is created.
    for (const Case& c : cases) {
        File file;
        FileException error;
        EXPECT_FALSE(file.Open(c.path, c.mode, &error)) << c.path;
        EXPECT_EQ(c.cause, error.m_cause) << c.path;
        EXPECT_EQ(c.path, error.m_strFileName);
        EXPECT_FALSE(file.IsOpen());
    }
    // The constructor has no result to return, so it throws where Open returns false.
    EXPECT_THROW(File(dir / "missing.dat", File::modeRead), FileException);
}

TEST(File, OpenModesCreateTruncateKeepAndAppend) {
    TempDir dir;
    const std::string path = dir / "Autoexec.bat";
    {
        File file(path, File::modeCreate | File::modeWrite);  // created
        file.Write("one\r\n");
        file.Flush();
        file.Close();
    }
    {
        File file(path, File::modeCreate | File::modeNoTruncate | File::modeWrite);  // kept
        // Keeping the content does not move the position: without this seek the write would start
        // at byte 0, as "ONE" does further down.
        file.SeekToEnd();
        // The explicit length keeps the NUL in the string. All 4 bytes must reach the file, after
        // the 5 of "one\r\n", which makes the 9 compared below.
        file.Write(std::string("two\0", 4));
        file.Close();
    }
    EXPECT_EQ(std::string("one\r\ntwo\0", 9), ReadBytes(path));
    {
        File file(path, File::modeWrite);  // existing, not truncated, writes at the start
        // Overwrites 3 of the 9 bytes and leaves the other 6. There is no Close here; the end of
        // the scope does it.
        file.Write("ONE");
    }
    EXPECT_EQ(std::string("ONE\r\ntwo\0", 9), ReadBytes(path));
    {
        // Opening alone empties the file; no write is needed.
        File file(path, File::modeCreate | File::modeWrite);  // truncated
    }
    EXPECT_EQ("", ReadBytes(path));
    { File file(dir / "new.bat", File::modeCreate | File::modeNoTruncate | File::modeWrite); }
    // modeNoTruncate only spares an existing file; a missing one is still created, empty.
    EXPECT_EQ("", ReadBytes(dir / "new.bat"));
}

TEST(File, ReadsInBlocksAndReportsTheEnd) {
    TempDir dir;
    // 1026 bytes against a 1024-byte buffer: one full read, one short read of 2, then 0. The end
    // is told by that 0, not by an exception.
    WriteBytes(dir / "list.dat", std::string(1024, 'a') + "bc");
    File file(dir / "list.dat", File::modeRead);
    char buffer[1024];
    EXPECT_EQ(1024u, file.Read(buffer, sizeof buffer));
    EXPECT_EQ(2u, file.Read(buffer, sizeof buffer));
    EXPECT_EQ(0u, file.Read(buffer, sizeof buffer));
    // Writing to a file opened for reading fails with the exception.
    EXPECT_THROW(file.Write("x"), FileException);
}

TEST(File, FileIsClosedWhenTheObjectGoes) {
    TempDir dir;
    { File file(dir / "a.dat", File::modeCreate | File::modeWrite); }
    // Opening for writing without modeCreate succeeds only if the file exists and the first object
    // has let go of it.
    File again;
    EXPECT_TRUE(again.Open(dir / "a.dat", File::modeWrite));
}

TEST(FileFind, FindsFilesAndDirectoriesButNoDriveRoot) {
    TempDir dir;
    WriteBytes(dir / "game.dat", "x");
    CreateDirectoryA((dir / "game").c_str(), nullptr);

    EXPECT_TRUE(fw::FileFind::Exists(dir / "game.dat"));
    EXPECT_TRUE(fw::FileFind::Exists(dir / "game"));
    EXPECT_TRUE(fw::FileFind::Exists(dir.path()));
    EXPECT_FALSE(fw::FileFind::Exists(dir / "missing"));
    // Roots count as not found even where the drive exists, so callers cannot use Exists to test
    // for a drive.
    for (const char* root : {"c:\\", "C:\\", "c:", "\\", "z:\\", ""})
        EXPECT_FALSE(fw::FileFind::Exists(root)) << root;
    // The same directory was found above without the trailing backslash; callers must strip it
    // before asking.
    EXPECT_FALSE(fw::FileFind::Exists(dir.path() + "\\"));
}

TEST(FileFind, PatternListsEntriesWithNamesAndFullPaths) {
    TempDir dir;
    WriteBytes(dir / "a.c", "x");
    WriteBytes(dir / "b.h", "x");
    CreateDirectoryA((dir / "extra").c_str(), nullptr);

    fw::FileFind find;
    ASSERT_TRUE(find.FindFile(dir / "*.*"));
    std::vector<std::string> files, dirs;
    // FindFile already stands on the first entry, so the loop reads before it advances. Calling
    // FindNextFile first would skip an entry.
    do {
        if (find.IsDirectory()) {
            dirs.push_back(find.GetFileName());
        } else {
            files.push_back(find.GetFileName());
            EXPECT_EQ(dir / find.GetFileName(), find.GetFilePath());
        }
    } while (find.FindNextFile());
    // The order of a directory listing depends on the file system, so both lists are sorted before
    // they are compared.
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    EXPECT_EQ((std::vector<std::string>{"a.c", "b.h"}), files);
    // The entries "." and ".." are reported like other directories; code that descends into
    // folders has to skip them itself.
    EXPECT_EQ((std::vector<std::string>{".", "..", "extra"}), dirs);

    // The same object can start a new search after finishing one; a missing folder gives false.
    EXPECT_FALSE(find.FindFile(dir / "missing\\*.*"));
}

}  // namespace

namespace {

// Replaced whole or not at all: a target that cannot be replaced (another
// program holds it) keeps its bytes, and no part file is left beside it.
TEST(WriteWholeFile, ReplacesWholeOrLeavesTheFileAsItWas) {
    TempDir dir;
    const std::string name = dir / "game.bat";
    // No game.bat exists yet, so this call creates it; the next one replaces it.
    fw::WriteWholeFile(name, "new\r\n");
    EXPECT_EQ("new\r\n", ReadBytes(name));
    fw::WriteWholeFile(name, "newer");
    EXPECT_EQ("newer", ReadBytes(name));

    {
        File held(name, File::modeRead);
        try {
            fw::WriteWholeFile(name, "lost");
            ADD_FAILURE() << "a held file was replaced";
        } catch (const FileException& e) {
            // The exception names the target the caller asked for, not the part file.
            EXPECT_EQ(name, e.m_strFileName);
        }
    }
    // Read only after the scope has closed the holder.
    EXPECT_EQ("newer", ReadBytes(name));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(fw::PartFileName(name).c_str()));
    // A folder that does not exist: nothing is written anywhere.
    EXPECT_THROW(fw::WriteWholeFile(dir / "missing\\x.bat", "x"), FileException);
}

}  // namespace

// The generated build files of a project: the q3asm project file and the
// batch of each subproject.
#include "app/TarnwickDlg.h"

#include <new>

#include "framework/App.h"
#include "framework/File.h"
#include "framework/Strings.h"

const char kBatchSpecialCharacters[] = "&|<>^%\"";

namespace {

// Writes `target` as `head`, the bytes of `source`, then `tail`. A failure
// is reported and gives false; a target already opened stays behind, empty
// or partly written.
// The whole of a file, or false when it cannot be read.
bool ReadWhole(const std::string& name, std::string& bytes) {
    fw::File file;
    if (!file.Open(name, fw::File::modeRead)) return false;
    try {
        char buffer[fw::kBlockSize];
        for (unsigned n; (n = file.Read(buffer, sizeof buffer)) > 0;) bytes.append(buffer, n);
    } catch (const fw::FileException&) {
        return false;
    }
    file.Abort();
    return true;
}

bool WriteGeneratedFile(const std::string& target, const std::string& source, const std::string& head,
                        const std::string& tail) {
    // A file that would come out the same is left as it is, time and all:
    // the build goes by the files' times, and would link a module again
    // for a list that did not change.
    std::string bytes, existing;
    if (ReadWhole(source, bytes) && ReadWhole(target, existing) && existing == head + bytes + tail)
        return true;
    try {
        fw::File out;
        if (!fw::OpenOrReport(out, target, fw::File::modeCreateWrite)) return false;
        fw::File in;
        if (!fw::OpenOrReport(in, source, fw::File::modeRead)) return false;
        out.Write(head);
        fw::CopyBlocks(in, out);
        out.Write(tail);
        out.Flush();
        out.Close();
        in.Close();
    } catch (const fw::FileException& e) {
        e.ReportError();
        return false;
    } catch (const std::bad_alloc&) {
        fw::ShowMessage("Could not write " + target + ": there was not enough memory.");
        return false;
    } catch (...) {
        fw::ShowMessage("Could not write " + target + ": an unexpected error occurred.");
        return false;
    }
    return true;
}

}  // namespace

std::string CTarnwickDlg::ModName(const std::string& directory) {
    return fw::LastPathComponent(directory);
}

bool CTarnwickDlg::WriteAssemblerFiles(const std::string& directory) {
    const std::string mod = ModName(directory);
    // Whatever goes wrong with one subproject ends the whole operation;
    // files already written for earlier subprojects stay.
    for (const std::string& sub : m_strSubprojects) {
        // The whole path, drive included and quoted: q3asm would take a
        // driveless one from the root of the current drive, and it ends a
        // word at a blank or a colon unless the word is quoted. The name
        // ends in its extension because q3asm cuts it at its last dot to
        // add ".qvm": a dot in a folder name, as in "Quake III Arena
        // (1.32)", would otherwise cut the path there.
        if (!WriteGeneratedFile(directory + "\\" + sub + "\\" + sub + ".q3asm",
                                directory + "\\build" + sub + ".dat",
                                "-o \"" + m_strGameDir + "\\" + mod + "\\vm\\" + sub + ".qvm\"\r\n", ""))
            return false;
    }
    return true;
}

bool CTarnwickDlg::WriteSubprojectBatches(const std::string& directory) {
    for (const std::string& sub : m_strSubprojects) {
        // The leading line end keeps the call apart from a template that
        // does not end in one; the compile blocks jump to :quit.
        if (!WriteGeneratedFile(directory + "\\" + sub + "\\" + sub + ".bat", directory + "\\" + sub + ".dat",
                                "", "\r\nq3asm -f ../" + sub + "\r\n:quit\r\ncd .."))
            return false;
    }
    return true;
}

// The generated build files of a project: the q3asm project file and the
// batch of each subproject, and the launcher in the game directory.
#include "app/TarnwickDlg.h"

#include "framework/File.h"
#include "framework/Strings.h"

namespace {

// 1024-byte blocks through one buffer, until a read comes back short.
void BlockCopy(fw::File& in, fw::File& out) {
    char buffer[1024];
    unsigned got;
    do {
        got = in.Read(buffer, sizeof buffer);
        out.Write(buffer, got);
    } while (got == sizeof buffer);
}

// Opens `name`; on failure shows the standard report and returns false.
bool OpenOrReport(fw::File& file, const std::string& name, unsigned flags) {
    fw::FileException error;
    if (file.Open(name, flags, &error)) return true;
    error.ReportError();
    return false;
}

const unsigned kCreate = fw::File::modeCreate | fw::File::modeWrite;

}  // namespace

bool CTarnwickDlg::WriteAssemblerFiles(const std::string& directory) {
    for (const std::string& sub : m_strSubprojects) {
        // Whatever goes wrong with one subproject ends the whole operation;
        // files already written for earlier subprojects stay.
        try {
            const std::string mod = fw::LastPathComponent(directory);
            fw::File project;
            if (!OpenOrReport(project, directory + "\\" + sub + "\\" + sub + ".q3asm", kCreate)) return false;
            fw::File list;
            if (!OpenOrReport(list, directory + "\\build" + sub + ".dat", fw::File::modeRead)) return false;
            // The whole path, drive included and quoted: q3asm would take a
            // driveless one from the root of the current drive, and it ends a
            // word at a blank or a colon unless the word is quoted.
            project.Write("-o \"" + m_strGameDir + "\\" + mod + "\\vm\\" + sub + "\"\r\n");
            BlockCopy(list, project);
            project.Flush();
            project.Close();
            list.Close();
        } catch (const fw::FileException& e) {
            e.ReportError();
            return false;
        } catch (...) {
            return false;
        }
    }
    return true;
}

bool CTarnwickDlg::WriteSubprojectBatches(const std::string& directory) {
    for (const std::string& sub : m_strSubprojects) {
        try {
            fw::File batch;
            if (!OpenOrReport(batch, directory + "\\" + sub + "\\" + sub + ".bat", kCreate)) return false;
            fw::File body;
            if (!OpenOrReport(body, directory + "\\" + sub + ".dat", fw::File::modeRead)) return false;
            BlockCopy(body, batch);
            // The leading line end keeps the call apart from a template that
            // does not end in one; the compile blocks jump to :quit.
            batch.Write("\r\nq3asm -f ../" + sub + "\r\n:quit\r\ncd ..");
            batch.Flush();
            batch.Close();
            body.Close();
        } catch (const fw::FileException& e) {
            e.ReportError();
            return false;
        } catch (...) {
            return false;
        }
    }
    return true;
}

void CTarnwickDlg::WriteLauncher(std::string directory) {
    const std::string mod = fw::LastPathComponent(directory);
    fw::File launcher;
    if (!OpenOrReport(launcher, m_strGameDir + "\\" + mod + ".bat", kCreate)) return;
    // A failed write is left to the command's own exception report.
    launcher.Write("quake3 +set fs_game " + mod);
    launcher.Flush();
    launcher.Close();
}

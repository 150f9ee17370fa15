// The generated build files of a project: the q3asm project file and the
// batch of each subproject.
#include "app/TarnwickDlg.h"

#include <functional>
#include <new>

#include "framework/App.h"
#include "framework/File.h"
#include "framework/Strings.h"

namespace {

// Writes `target` whole as `text`, made from the template `source`. A file
// that would come out the same is left as it is, time and all: the build
// would link a module again for a list that did not change. A failure is
// reported and gives false; the target then stays as it was.
bool WriteGeneratedFile(const std::string& target, const std::string& source,
                        const std::function<std::string(const std::string&)>& compose) {
    try {
        const std::string text = compose(fw::ReadWholeFile(source));
        bool same = false;
        try {
            same = fw::ReadWholeFile(target) == text;
        } catch (const fw::FileException&) {
            // Missing or unreadable: written anew, or the write says why not.
        }
        if (!same) fw::WriteWholeFile(target, text);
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

// The whole of <sub>\compile.bat in a mod.
const char kForwarder[] = "@call \"%~dp0..\\compile.bat\" %*\r\n";

std::string FullPathOf(const std::string& path) {
    char buffer[MAX_PATH] = {};
    const DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, buffer, nullptr);
    std::string full = n > 0 && n < MAX_PATH ? std::string(buffer, n) : path;
    while (full.size() > 3 && (full.back() == '\\' || full.back() == '/')) full.pop_back();
    return full;
}

}  // namespace

std::string CTarnwickDlg::ModName(const std::string& directory) {
    return fw::LastPathComponent(directory);
}

std::string CTarnwickDlg::GeneratedFilePath(const std::string& directory, const std::string& sub,
                                            const char* extension) {
    return directory + "\\" + sub + "\\" + sub + extension;
}

std::string CTarnwickDlg::AssemblerFileText(const std::string& directory, const std::string& sub,
                                            const std::string& list) const {
    // The whole path, drive included and quoted: q3asm would take a
    // driveless one from the root of the current drive, and it ends a word
    // at a blank or a colon unless the word is quoted. The name ends in its
    // extension because q3asm cuts it at its last dot to add ".qvm": a dot
    // in a folder name, as in "Quake III Arena (1.32)", would otherwise cut
    // the path there.
    return "-o \"" + m_strGameDir + "\\" + ModName(directory) + "\\vm\\" + sub + ".qvm\"\r\n" + list;
}

std::string CTarnwickDlg::SubprojectBatchText(const std::string& sub, const std::string& batchTemplate) {
    // The leading line end keeps the call apart from a template that does
    // not end in one; the compile blocks jump to :quit.
    return batchTemplate + "\r\nq3asm -f ../" + sub + "\r\n:quit\r\ncd ..";
}

bool CTarnwickDlg::WriteAssemblerFiles(const std::string& directory) {
    // Whatever goes wrong with one subproject ends the whole operation;
    // files already written for earlier subprojects stay.
    for (const std::string& sub : m_strSubprojects) {
        if (!WriteGeneratedFile(
                GeneratedFilePath(directory, sub, ".q3asm"), directory + "\\build" + sub + ".dat",
                [&](const std::string& list) { return AssemblerFileText(directory, sub, list); }))
            return false;
    }
    return true;
}

bool CTarnwickDlg::WriteSubprojectBatches(const std::string& directory) {
    // The game source keeps its own one-file compile.bat files (Team
    // Arena's menus): nothing goes beside them.
    const bool source =
        !m_strSourceDir.empty() && fw::EqualNoCase(FullPathOf(directory), FullPathOf(m_strSourceDir));
    for (const std::string& sub : m_strSubprojects) {
        if (!WriteGeneratedFile(GeneratedFilePath(directory, sub, ".bat"), directory + "\\" + sub + ".dat",
                                [&](const std::string& batch) { return SubprojectBatchText(sub, batch); }))
            return false;
        // A batch's "call ..\compile FILE" runs from <sub>\vm: the forwarder
        // beside the batch hands it to the project's compile.bat, wherever
        // the project lies and whatever its folders are called.
        if (!source &&
            !WriteGeneratedFile(directory + "\\" + sub + "\\compile.bat", directory + "\\" + sub + ".dat",
                                [](const std::string&) { return std::string(kForwarder); }))
            return false;
    }
    return true;
}

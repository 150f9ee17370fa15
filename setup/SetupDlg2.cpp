#include "setup/SetupDlg2.h"

#include <windows.h>

#include <sstream>

#include "framework/App.h"
#include "framework/File.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "res/resource.h"

namespace {
const char kAutoexec[] = "C:\\Autoexec.bat";
const char kAutoexecBackup[] = "C:\\Autoexec.cps";
const char kMsvcDirKey[] = "MSVCDir=";

// Adds `line` after a blank line, unless the text has that very line
// already: a second setup adds nothing twice.
void AddLineOnce(std::string& text, const std::string& line) {
    std::istringstream lines(text);
    for (std::string present; std::getline(lines, present);) {
        if (!present.empty() && present.back() == '\r') present.pop_back();
        if (present == line) return;
    }
    text += "\r\n\r\n" + line;
}
}  // namespace

CSetupDlg2::CSetupDlg2(fw::Dialog* parent) : fw::Dialog(IDD_SETUP2, parent) {}

void CSetupDlg2::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_VCVARS_PATH, m_strVcVarsPath);
}

bool CSetupDlg2::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CSetupDlg2> routes[] = {
        {IDC_BROWSE_VCVARS, &CSetupDlg2::OnBrowseVcVars},
    };
    return Route(*this, routes, id, notifyCode);
}

void CSetupDlg2::OnBrowseVcVars() {
    // The dialog starts in the folder of the file the box names.
    const std::string named = GetItemText(IDC_VCVARS_PATH);
    fw::ChooseExistingFile(m_hWnd, "*.bat", fw::Left(named, fw::ReverseFind(named, '\\')), m_strVcVarsPath);
    UpdateData(false);
}

bool CSetupDlg2::ResolveVcVarsPath() {
    const std::string consequence = " Tarnwick will not work properly without the correct path to the file";
    fw::File file;
    fw::FileException error;
    char buffer[1024];
    unsigned read = 0;
    if (file.Open(m_strVcVarsPath, fw::File::modeRead, &error)) {
        try {
            read = file.Read(buffer, sizeof buffer);
        } catch (const fw::FileException& e) {
            error = e;
        }
    }
    // Why the file gave nothing is taken from the failure itself, not
    // guessed again from the disk afterwards.
    if (error.m_cause == fw::FileException::fileNotFound || error.m_cause == fw::FileException::badPath) {
        m_strVcVarsProblem = "Specified VcVars32.bat file does not exist." + consequence;
        return false;
    }
    if (error.m_cause != fw::FileException::none) {
        m_strVcVarsProblem =
            "Specified VcVars32.bat file could not be read: " + fw::SystemMessage(error.m_osError) +
            consequence;
        return false;
    }
    const std::string text(buffer, read);
    const int at = fw::Find(text, kMsvcDirKey);
    if (at < 0) {  // nothing to derive the path from
        m_strVcVarsProblem =
            "Specified VcVars32.bat file does not set MSVCDir= in its first 1024 bytes." + consequence;
        return false;
    }
    std::string value = fw::Mid(text, at + static_cast<int>(sizeof kMsvcDirKey) - 1);
    const int lineEnd = fw::Find(value, '\n');
    if (lineEnd >= 0) value = fw::Left(value, lineEnd);
    m_strVcVarsPath = fw::TrimRight(value) + "\\bin\\vcvars32.bat";
    file.Close();
    return true;
}

void CSetupDlg2::SetUpAutoexec() {
    try {
        fw::ShowMessage(
            "Tarnwick will be altering your Autoexec.bat file.  A backup file will be created : "
            "Autoexec.cps");
        // The backup keeps the file as it was before setup first changed it:
        // a later setup leaves it alone. When it cannot be made, the file is
        // left as it is.
        if (GetFileAttributesA(kAutoexecBackup) == INVALID_FILE_ATTRIBUTES &&
            !CopyFileA(kAutoexec, kAutoexecBackup, TRUE)) {
            const DWORD error = GetLastError();
            if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS &&
                error != ERROR_FILE_NOT_FOUND) {
                fw::ShowMessage(
                    fw::CouldNot(std::string("back up ") + kAutoexec + " to", kAutoexecBackup, error) +
                    " Autoexec.bat was not changed.");
                return;
            }
        }
        std::string text;
        try {
            text = fw::ReadWholeFile(kAutoexec);
        } catch (const fw::FileException& e) {
            if (e.m_cause != fw::FileException::fileNotFound) throw;  // a missing one is made
        }
        const std::string before = text;
        AddLineOnce(text, "echo off");
        // The toolchain's bin_nt lies beside the source directory. Without a
        // folder above the source there is none to add: a PATH entry built
        // from nothing would name the root of whatever drive is current.
        // Today's game code ships its toolchain elsewhere or none: a bin_nt
        // that is not there is not put on PATH.
        const std::string parent = fw::ParentFolder(m_strSource);
        const std::string binNt = parent + "\\bin_nt";
        const DWORD attributes = parent.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesA(binNt.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            AddLineOnce(text, "PATH=\"%PATH%\";" + binNt);
        const bool resolved = ResolveVcVarsPath();
        if (resolved) AddLineOnce(text, m_strVcVarsPath);
        // Written whole, so that no failure leaves the file half-written.
        if (text != before) fw::WriteWholeFile(kAutoexec, text);
        if (resolved)
            fw::ShowMessage(
                "Your machine now needs to be rebooted manually in order for Tarnwick to work properly");
        else
            fw::ShowMessage(m_strVcVarsProblem);
    } catch (const fw::FileException& e) {
        fw::ShowMessage("A file exception was thrown when trying to setup Autoexec.bat. " +
                        fw::CouldNot("write", e.m_strFileName, e.m_osError));
    } catch (...) {
        fw::ShowMessage("An unknown exception occured when trying to setup Autoexec.bat");
    }
}

BOOL CSetupDlg2::DestroyWindow() {
    SetUpAutoexec();
    return fw::Dialog::DestroyWindow();
}

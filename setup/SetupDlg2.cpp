#include "setup/SetupDlg2.h"

#include <windows.h>
#include <commdlg.h>

#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "res/resource.h"

namespace {
const char kAutoexec[] = "C:\\Autoexec.bat";
const char kAutoexecBackup[] = "C:\\Autoexec.cps";
const char kMsvcDirKey[] = "MSVCDir=";
}  // namespace

CSetupDlg2::CSetupDlg2(fw::Dialog* parent) : fw::Dialog(IDD_SETUP2, parent) {}

void CSetupDlg2::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::DDX_Text(dx, IDC_VCVARS_PATH, m_strVcVarsPath);
}

bool CSetupDlg2::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CSetupDlg2> routes[] = {
        {IDC_BROWSE_VCVARS, &CSetupDlg2::OnBrowseVcVars},
    };
    return Route(*this, routes, id, notifyCode);
}

void CSetupDlg2::OnBrowseVcVars() {
    fw::OpenFileRequest request;
    request.owner = m_hWnd;
    request.fileName = "*.bat";
    // Browsing must not move the working folder of the whole program.
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_NOCHANGEDIR;
    request.filter = "*.bat|*.bat||";
    for (;;) {
        std::string chosen;
        if (fw::CurrentInteraction().ChooseFile(request, chosen) == IDCANCEL) break;
        m_strVcVarsPath = chosen;
        if (fw::FileFind::Exists(chosen)) break;
    }
    UpdateData(false);
}

bool CSetupDlg2::ResolveVcVarsPath() {
    fw::File file;
    if (!file.Open(m_strVcVarsPath, fw::File::modeRead)) return false;
    char buffer[1024];
    unsigned read = 0;
    try {
        read = file.Read(buffer, sizeof buffer);
    } catch (const fw::FileException&) {
        return false;
    }
    const std::string text(buffer, read);
    const int at = fw::Find(text, kMsvcDirKey);
    if (at < 0) return false;  // nothing to derive the path from
    std::string value = fw::Mid(text, at + static_cast<int>(sizeof kMsvcDirKey) - 1);
    const int lineEnd = fw::Find(value, '\n');
    if (lineEnd >= 0) value = fw::Left(value, lineEnd);
    m_strVcVarsPath = fw::TrimRight(value) + "\\bin\\vcvars32.bat";
    file.Close();
    return true;
}

void CSetupDlg2::SetUpAutoexec() {
    fw::File autoexec;
    try {
        fw::ShowMessage(
            "Tarnwick will be altering your Autoexec.bat file.  A backup file will be created : "
            "Autoexec.cps");
        CopyFileA(kAutoexec, kAutoexecBackup, FALSE);
        fw::FileException error;
        if (!autoexec.Open("c:\\Autoexec.bat",
                           fw::File::modeCreate | fw::File::modeNoTruncate | fw::File::modeWrite, &error))
            throw error;
        autoexec.SeekToEnd();
        // The toolchain's bin_nt lies beside the source directory.
        const std::string parent = fw::Left(m_strSource, fw::ReverseFind(m_strSource, '\\'));
        autoexec.Write("\r\n\r\necho off\r\n\r\nPATH=\"%PATH%\";" + parent + "\\bin_nt");
        if (ResolveVcVarsPath()) {
            autoexec.Write("\r\n\r\n" + m_strVcVarsPath);
            autoexec.Close();
            fw::ShowMessage(
                "Your machine now needs to be rebooted manually in order for Tarnwick to work properly");
        } else if (fw::FileFind::Exists(m_strVcVarsPath)) {
            fw::ShowMessage(
                "Specified VcVars32.bat file does not set MSVCDir= in its first 1024 bytes. Tarnwick "
                "will not work properly without the correct path to the file");
            autoexec.Close();
        } else {
            fw::ShowMessage(
                "Specified VcVars32.bat file does not exist. Tarnwick will not work properly without "
                "the correct path to the file");
            autoexec.Close();
        }
    } catch (const fw::FileException&) {
        autoexec.Abort();
        fw::ShowMessage("A file exception was thrown when trying to setup Autoexec.bat");
    } catch (...) {
        autoexec.Abort();
        fw::ShowMessage("An unknown exception occured when trying to setup Autoexec.bat");
    }
}

BOOL CSetupDlg2::DestroyWindow() {
    SetUpAutoexec();
    return fw::Dialog::DestroyWindow();
}

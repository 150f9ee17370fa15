/*
 * Checks the version, title and folder typed for a release, and lets the dialog end with OK only
 * when they can be used. OnOK pulls the controls into the members and hands them to
 * ReleaseEntryProblem, then either shows the problem and stays open or stores the cleaned values
 * and ends. The check touches no window: it answers through its result and three out arguments.
 */
#include "release/PackageModDlg.h"

#include <windows.h>

#include <cctype>

#include "framework/App.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "mod/ModDirectory.h"
#include "release/Zip.h"
#include "res/resource.h"

namespace {

// Characters that no Windows file name holds, and those cmd.exe acts on.
const char kNotInVersion[] = "\\/:*?\"<>|&^%";

}  // namespace

// The whole name is lowered, the mod's part too: mod "MyMod" with version "1.0B" gives
// "zz-mymod-1.0b.pk3".
std::string ReleasePk3Name(const std::string& mod, const std::string& version) {
    return fw::MakeLower("zz-" + mod + "-" + version + ".pk3");
}

std::string ReleaseEntryProblem(const std::string& mod, const std::string& modDir,
                                const std::string& typedVersion, const std::string& typedTitle,
                                const std::string& typedFolder, std::string& version, std::string& title,
                                std::string& folder) {
    const std::string v = fw::Trim(typedVersion), t = fw::Trim(typedTitle), f = fw::Trim(typedFolder);
    if (v.empty() || t.empty() || f.empty())
        return "You must provide a version, a title and a release folder.";
    // Pure servers and downloads split their lists of pk3 names at blanks.
    if (v.find_first_of(" \t") != std::string::npos)
        return "The version must be one word, no whitespace: it becomes part of the pk3's name.";
    if (HasControlCharacter(v) || v.find_first_of(kNotInVersion) != std::string::npos)
        return "The version must not contain a control character or any of these characters: \\ / : * ? \" < "
               "> | "
               "& ^ %";
    // The pk3 goes into the upload zip as <mod>/<pk3>, a name the game keeps
    // only under 64 characters.
    const std::string inUpload = mod + "/" + ReleasePk3Name(mod, v);
    if (inUpload.size() > kMaxZipEntryName) {
        // Counted signed, since the result can be zero or less. Apart from the version, the name
        // takes twice the mod's length plus 9: with the limit of 63, "mymod" uses 19 and leaves
        // 44, while a mod name of 27 characters leaves none.
        const int room = static_cast<int>(kMaxZipEntryName) - static_cast<int>(inUpload.size() - v.size());
        if (room < 1)
            return "The mod's name " + mod + " is too long for a release: " + inUpload +
                   " is over 63 characters.";
        return "The version can be at most " + fw::FormatInt(room) + " characters long for " + mod +
               ": the release's names must stay under 64 characters.";
    }
    if (HasControlCharacter(t)) return "The title must not contain a tab or any other control character.";
    if (t.size() > kMaxReleaseTitle)
        return "The title can be at most " + fw::FormatInt(static_cast<int>(kMaxReleaseTitle)) +
               " characters long: the game's Mods menu shows no more of it.";
    if (HasControlCharacter(f))
        return "The release folder must not contain a tab or any other control character.";
    // Three characters are needed, because "c:" or "c:releases" would depend on the drive's
    // current directory. The cast keeps a byte above 127 from reaching isalpha as a negative
    // number.
    const bool drive = f.size() >= 3 && isalpha(static_cast<unsigned char>(f[0])) && f[1] == ':' &&
                       (f[2] == '\\' || f[2] == '/');
    if (!drive && fw::Left(f, 2) != "\\\\")
        return "The release folder must be a whole path, such as c:\\releases: " + f + " is not one.";
    char whole[MAX_PATH];
    // On success n is the length without the final zero; when the buffer is too small it is the
    // size needed, so n >= MAX_PATH means that `whole` was not filled. The call also resolves ".."
    // and turns / into \, which the comparisons below rely on.
    const DWORD n = GetFullPathNameA(f.c_str(), MAX_PATH, whole, nullptr);
    if (n == 0 || n >= MAX_PATH) return "The release folder " + f + " is too long a path.";
    const std::string full = fw::WithoutTrailingSeparators(whole);
    // A release pk3 inside the mod's own folder would hide every later build.
    if (fw::EqualNoCase(full + "\\" + mod, fw::WithoutTrailingSeparators(modDir)))
        return "The release folder " + full + " would put the pk3 into the mod's own folder " + modDir +
               ", where it would hide every later build from the game. Choose another folder.";
    if (fw::EqualNoCase(full, fw::WithoutTrailingSeparators(modDir)))
        return "The release folder must be a folder of its own, not the mod's folder " + modDir +
               " itself: the next release would pack this one. Such as " + modDir + "\\release.";
    // Set only once every check has passed, so a refusal leaves the caller's strings as they were.
    version = v;
    title = t;
    folder = full;  // without its last backslash: "c:" for a drive's root
    return std::string();
}

CPackageModDlg::CPackageModDlg(fw::Dialog* parent) : fw::Dialog(IDD_PACKAGE_MOD, parent) {}

BOOL CPackageModDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();
    SetFocus(GetDlgItem(IDC_PACKAGE_VERSION));
    SendMessageA(GetDlgItem(IDC_PACKAGE_VERSION), EM_SETSEL, 0, -1);
    // FALSE keeps the focus set above; TRUE would let the system give it to its default control.
    return FALSE;
}

void CPackageModDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeText(dx, IDC_PACKAGE_VERSION, m_strVersion);
    fw::ExchangeText(dx, IDC_PACKAGE_TITLE, m_strTitle);
    fw::ExchangeText(dx, IDC_PACKAGE_FOLDER, m_strFolder);
}

bool CPackageModDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CPackageModDlg> routes[] = {
        {IDC_PACKAGE_BROWSE, &CPackageModDlg::OnBrowse},
    };
    return Route(*this, routes, id, notifyCode) || fw::Dialog::OnCommand(id, notifyCode);
}

void CPackageModDlg::OnBrowse() {
    // Reads all the fields first, or the write back below would put older values over what was
    // just typed. An empty choice keeps the typed folder.
    UpdateData(true);
    const std::string chosen =
        fw::CurrentInteraction().BrowseForFolder(m_hWnd, "Select the folder for the release", m_strModDir);
    if (!chosen.empty()) m_strFolder = chosen;
    UpdateData(false);
}

void CPackageModDlg::OnOK() {
    UpdateData(true);
    std::string version, title, folder;
    const std::string problem = ReleaseEntryProblem(m_strMod, m_strModDir, m_strVersion, m_strTitle,
                                                    m_strFolder, version, title, folder);
    if (!problem.empty()) {
        fw::ShowMessage(problem);
        return;
    }
    // The members held the raw text until now; " 1.2 " becomes "1.2", and "c:\rel\" becomes
    // "c:\rel".
    m_strVersion = version;
    m_strTitle = title;
    m_strFolder = folder;
    EndDialog(IDOK);
}

// The program's state in the registry: the game and source directories as
// values of the root key, and one key "Project <n>" per project holding its
// directory, parent number and name.
#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/RegKey.h"
#include "framework/Strings.h"

HKEY g_hAppKey = nullptr;
// Tarnwick's registry state lives in the 32-bit view of the registry, where
// the 32-bit builds have always kept it and where the game's own 32-bit
// installers leave their entries; the 64-bit build reads the same keys.
const REGSAM kRegistryView = KEY_WOW64_32KEY;

namespace {

const char kValueSourceDir[] = "SourceDir";
const char kValueParent[] = "ParentProj";
const char kValueName[] = "ProjName";

std::string ProjectKeyName(int number) {
    return "Project " + fw::FormatInt(number);
}

// The number of a key named exactly "Project <n>": n decimal, 1 or more,
// no sign, no leading zero, within int. 0 for any other name.
int ProjectNumberOf(const char* keyName) {
    static const char prefix[] = "Project ";
    const size_t prefixLength = sizeof prefix - 1;
    if (strncmp(keyName, prefix, prefixLength) != 0) return 0;
    const char* digits = keyName + prefixLength;
    if (*digits < '1' || *digits > '9') return 0;
    long long value = 0;
    for (const char* p = digits; *p; ++p) {
        if (*p < '0' || *p > '9') return 0;
        value = value * 10 + (*p - '0');
        if (value > INT_MAX) return 0;
    }
    return static_cast<int>(value);
}

// Numbers of all project keys under the root key, ascending.
std::vector<int> ProjectKeyNumbers() {
    std::vector<int> numbers;
    if (!g_hAppKey) return numbers;
    char name[256];
    for (DWORD index = 0;; ++index) {
        DWORD length = sizeof name;
        const LONG result =
            RegEnumKeyExA(g_hAppKey, index, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (result == ERROR_MORE_DATA) continue;  // far too long to be a project key
        if (result != ERROR_SUCCESS) break;
        if (const int number = ProjectNumberOf(name)) numbers.push_back(number);
    }
    std::sort(numbers.begin(), numbers.end());
    return numbers;
}

// Decimal text to a number the way atoi reads it: leading white space, an
// optional sign, then digits up to the first other character. Out-of-range
// values are held at the limits of int instead of overflowing.
int ParseParent(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

// Stores `text` as the string value `name` of `key`: "" when stored, else
// why not, `subject` naming what the text is. A text too long to be read
// back is not stored at all.
std::string StoreProblem(HKEY key, const std::string& name, const std::string& text,
                         const std::string& subject) {
    if (text.size() > static_cast<size_t>(kMaxStoredText)) return TooLongToStore(subject);
    // The byte count is the text's length: no terminating NUL is stored.
    const LONG result =
        RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                       static_cast<DWORD>(text.size()));
    return result == ERROR_SUCCESS ? std::string() : fw::SystemMessage(static_cast<unsigned long>(result));
}

}  // namespace

std::string TooLongToStore(const std::string& subject) {
    return subject + " must be at most " + fw::FormatInt(kMaxStoredText) +
           " characters long: Tarnwick could not read a longer one back.";
}

LONG CTarnwickDlg::OpenRootKey(DWORD* disposition) {
    CloseRootKey();
    fw::RegKey root;
    const LONG result =
        root.Create(m_hRootParent, m_strRootKeyPath, KEY_ALL_ACCESS | kRegistryView, disposition);
    g_hAppKey = root.Release();
    return result;
}

void CTarnwickDlg::CloseRootKey() {
    // Unlike every other key, the root key outlives the operation that
    // opened it: it is held from start-up to the end of the run.
    if (g_hAppKey) RegCloseKey(g_hAppKey);
    g_hAppKey = nullptr;
}

void CTarnwickDlg::WriteDirectories() {
    if (SetRegValue("GameDir", m_strGameDir, g_hAppKey) &&
        SetRegValue("SourceDir", m_strSourceDir, g_hAppKey))
        return;
    fw::ShowMessage("Error setting Game directories!");
}

bool CTarnwickDlg::SetRegValue(const std::string& name, const std::string& text, HKEY key) {
    return StoreProblem(key, name, text, name).empty();
}

bool CTarnwickDlg::GetRegValue(std::string& out, const std::string& name, HKEY key) {
    // Texts of up to 255 bytes can be read. The extra byte holds the NUL
    // that some registries (Wine's among them) store after a text written
    // without one, so that a 255-byte text still fits.
    char buffer[kMaxStoredText + 1];
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) !=
        ERROR_SUCCESS)
        return false;
    const char* begin = buffer;
    const char* end = std::find(begin, begin + size, '\0');
    if (end - begin > kMaxStoredText) return false;
    out.assign(begin, end);
    return true;
}

bool CTarnwickDlg::AddProject(const std::string& directory, const std::string& name, int parent) {
    // A new project goes above the highest project key there is, and never
    // into a key that exists: another Tarnwick may be adding projects too.
    const std::vector<int> numbers = ProjectKeyNumbers();
    int number = numbers.empty() ? 0 : numbers.back();
    fw::RegKey key;
    for (;;) {
        if (number == INT_MAX) {
            fw::ShowMessage("Error adding Project to registry. There is no project number left above " +
                            ProjectKeyName(number) + ".");
            return false;
        }
        ++number;
        m_nHighestProject = number;
        DWORD disposition = 0;
        if (key.Create(g_hAppKey, ProjectKeyName(number), KEY_ALL_ACCESS, &disposition) != ERROR_SUCCESS) {
            fw::ShowMessage("Error adding Project to registry. Please contact tech support");
            return false;
        }
        if (disposition == REG_CREATED_NEW_KEY) break;
    }

    // The project is listed only once its record is whole: a key without
    // all three values would not be listed at the next start either.
    const struct {
        const char* value;
        std::string text;
        const char* what;
    } values[] = {{kValueSourceDir, directory, "Its directory"},
                  {kValueParent, fw::FormatInt(parent), "Its parent's number"},
                  {kValueName, name, "Its name"}};
    for (const auto& v : values) {
        const std::string reason = StoreProblem(key.Get(), v.value, v.text, v.what);
        if (reason.empty()) continue;
        key.Close();
        RegDeleteKeyA(g_hAppKey, ProjectKeyName(number).c_str());
        fw::ShowMessage("Error adding Project to registry. The project " + name + " in " + directory +
                        " could not be recorded as " + ProjectKeyName(number) + ". " + reason);
        return false;
    }
    AddListItem(name, number);
    return true;
}

void CTarnwickDlg::RecordGameSource() {
    // The game source is the root of every mod. With nothing listed, not
    // even a project whose key is there but cannot be read, it is recorded
    // (again) from the stored source directory, under the next free number;
    // an empty directory names no source yet.
    if (m_strSourceDir.empty() || m_ProjectList.GetCount() > 0) return;
    AddProject(m_strSourceDir, "Quake III Original Source", 0);
}

void CTarnwickDlg::AddListItem(const std::string& text, int number) {
    const int index = m_ProjectList.AddString(text);
    if (index >= 0) m_ProjectList.SetItemData(index, static_cast<DWORD_PTR>(number));
}

bool CTarnwickDlg::GetProject(int number, std::string& directory, std::string& name, int& parent) {
    fw::RegKey key;
    if (key.Open(g_hAppKey, ProjectKeyName(number), KEY_READ) != ERROR_SUCCESS) return false;
    std::string parentText;
    const bool read = GetRegValue(directory, kValueSourceDir, key.Get()) &&
                      GetRegValue(parentText, kValueParent, key.Get()) &&
                      GetRegValue(name, kValueName, key.Get());
    if (read) parent = ParseParent(parentText);
    return read;
}

bool CTarnwickDlg::DeleteProject(int number) {
    return RegDeleteKeyA(g_hAppKey, ProjectKeyName(number).c_str()) == ERROR_SUCCESS;
}

void CTarnwickDlg::LoadProjects() {
    // Every readable project is listed in number order, whatever the gaps
    // that removals or failed additions left below it. The list is drawn
    // once, when all lines are in: redrawn line by line, a long list spends
    // many times longer drawing itself than reading the registry.
    HWND list = m_ProjectList.GetSafeHwnd();
    if (list) SendMessageA(list, WM_SETREDRAW, FALSE, 0);
    for (const int number : ProjectKeyNumbers()) {
        std::string directory, name;
        int parent = 0;
        if (!GetProject(number, directory, name, parent)) continue;
        AddListItem(name, number);
        m_nHighestProject = std::max(m_nHighestProject, number);
    }
    if (list) {
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
}

std::vector<StoredProject> CTarnwickDlg::StoredProjects() {
    std::vector<StoredProject> projects;
    for (const int number : ProjectKeyNumbers()) {
        StoredProject project;
        int parent = 0;
        if (GetProject(number, project.directory, project.name, parent)) projects.push_back(project);
    }
    return projects;
}

int CTarnwickDlg::SelectedProject(const std::string& noSelection, int* line) {
    const int index = m_ProjectList.GetCurSel();
    if (index == LB_ERR) {
        fw::ShowMessage(noSelection);
        return 0;
    }
    if (line) *line = index;
    return static_cast<int>(m_ProjectList.GetItemData(index));
}

bool CTarnwickDlg::ReadProjectDirectory(int number, std::string& directory, const std::string& consequence) {
    std::string name;
    int parent = 0;
    // Without its directory a command would work on the root of the
    // current drive instead of the project.
    if (GetProject(number, directory, name, parent) && !directory.empty()) return true;
    fw::ShowMessage("The selected project's record could not be read from the registry. " + consequence);
    return false;
}

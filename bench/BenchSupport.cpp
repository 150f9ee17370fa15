/*
 * Supports benchmark runs that must need no user and build the same input each time. BenchPerson
 * stands in for the user: RunModal times Fill, which creates a dialog, sets its controls and
 * presses its confirm button by message, and whatever it does not expect goes into `unexpected`
 * for the caller to check. MakeTree draws all filler text from one freshly seeded Generator, so
 * the order of its calls decides the content. OpenBenchDialog prepares a main dialog whose
 * start-up message is discarded rather than handled.
 */
#include "bench/BenchSupport.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "framework/App.h"
#include "framework/Dialog.h"
#include "res/resource.h"
#include "support/Registry.h"
#include "support/TempDir.h"

namespace bench {

double Now() {
    // The counter's frequency is fixed while the system runs, so it is queried once, on the first
    // call.
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return static_cast<double>(t.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// Sorts its own copy, so the caller's rounds keep their order. An even count averages the middle
// two: {1, 2, 4, 9} gives 3. Empty input gives 0.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Quartile(std::vector<double> v, int which) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // The position falls between elements and is interpolated: with four values and `which` 1 it
    // is 0.75, three quarters of the way from v[0] to v[1].
    const double at = (v.size() - 1) * which / 4.0;
    const size_t low = static_cast<size_t>(at);
    // Without the clamp, a single value would make v[high] read past the end.
    const size_t high = std::min(low + 1, v.size() - 1);
    return v[low] + (v[high] - v[low]) * (at - low);
}

std::string RunDirectory(const std::string& stem) {
    char temp[MAX_PATH + 1] = {};
    GetTempPathA(MAX_PATH, temp);
    // GetTempPathA ends its result with a backslash, so the stem follows directly. The process id
    // keeps concurrent runs apart.
    std::string base = std::string(temp) + stem + "-" + std::to_string(GetCurrentProcessId());
    std::transform(base.begin(), base.end(), base.begin(),
                   [](unsigned char c) { return static_cast<char>(tolower(c)); });
    return base;
}

int BenchPerson::ShowMessage(HWND, const std::string& text, const std::string&, UINT type) {
    // The text must match exactly, directory included; any other yes/no question is recorded and
    // answered No.
    if ((type & MB_TYPEMASK) == MB_YESNO && text == "Directory " + directory + " does not exist. Create?")
        return IDYES;
    unexpected.push_back("message: " + text);
    return (type & MB_TYPEMASK) == MB_YESNO ? IDNO : IDOK;
}

int BenchPerson::RunModal(fw::Dialog& dialog, HWND owner) {
    const double start = Now();
    const int result = Fill(dialog, owner);
    dialogSeconds = Now() - start;
    return result;
}

std::string BenchPerson::BrowseForFolder(HWND, const std::string& title, const std::string&) {
    unexpected.push_back("folder browser: " + title);
    return std::string();
}

int BenchPerson::ChooseFile(const fw::OpenFileRequest&, std::string&) {
    unexpected.push_back("open-file dialog");
    return IDCANCEL;
}

INT_PTR BenchPerson::Launch(const fw::ShellRequest& request) {
    unexpected.push_back("launch of " + request.file);
    return 2;
}

int BenchPerson::Fill(fw::Dialog& dialog, HWND owner) {
    const int id = dialog.GetTemplateId();
    // The template id is tested first, so a dialog with no script here is cancelled without its
    // window being created.
    if ((id != IDD_CREATE_MOD && id != IDD_ADD_FILE) || !dialog.CreateModal(owner)) {
        unexpected.push_back("dialog " + std::to_string(id));
        return IDCANCEL;
    }
    HWND hwnd = dialog.GetSafeHwnd();
    int ok;
    if (id == IDD_CREATE_MOD) {
        SetWindowTextA(GetDlgItem(hwnd, IDC_MOD_NAME), "Bench Mod");
        SetWindowTextA(GetDlgItem(hwnd, IDC_MOD_DIRECTORY), directory.c_str());
        ok = IDC_CREATE_OK;
    } else {
        SetWindowTextA(GetDlgItem(hwnd, IDC_FILE_PATH), addPath.c_str());
        SendMessageA(GetDlgItem(hwnd, IDC_SUB_GAME), BM_SETCHECK, BST_CHECKED, 0);
        ok = IDC_ADD_FILE_OK;
    }
    // SendMessageA returns only after the handler has run, so the check below can tell whether the
    // click ended the dialog. One still open is recorded and cancelled.
    SendMessageA(hwnd, WM_COMMAND, MAKEWPARAM(ok, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(hwnd, ok)));
    if (!dialog.IsModalEnded()) {
        unexpected.push_back("dialog " + std::to_string(id) + " stayed open");
        dialog.EndDialog(IDCANCEL);
    }
    dialog.FinishModal(nullptr);
    return dialog.ModalResult();
}

size_t CountFiles(const std::string& path) {
    size_t count = 0;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((path + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return 0;
    do {
        const std::string name = data.cFileName;
        // Following these two entries would recurse without end.
        if (name == "." || name == "..") continue;
        count += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? CountFiles(path + "\\" + name) : 1;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return count;
}

uint32_t Generator::Next() {
    // Unsigned arithmetic wraps modulo 2^32. The low bits of such a generator repeat quickly, so
    // the shift drops eight of them, leaving values below 2^24.
    m_state = m_state * 1664525u + 1013904223u;
    return m_state >> 8;
}

size_t Generator::Size(size_t low, size_t high) {
    // u runs from 0 to 0.9999 and is used as an exponent, so equal steps multiply the size
    // equally: 2000 to 20000 at u = 0.5 gives 6324, not 11000. `low` must not be zero.
    const double u = (Next() % 10000) / 10000.0;
    return static_cast<size_t>(low * std::pow(static_cast<double>(high) / low, u));
}

namespace {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    for (size_t at = 0, end; at < line.size(); at = end + 1) {
        // After the last word find returns npos; clamping it to the length makes the next `at`
        // pass the end and stops the loop.
        end = std::min(line.find(' ', at), line.size());
        words.push_back(line.substr(at, end - at));
    }
    return words;
}

}  // namespace

std::string Generator::Text(size_t size) {
    static const std::vector<std::string> words = Words(
        "int float vec3_t gentity_t *ent = if ( ) { } return client->ps.origin 0; VectorCopy trap_Trace "
        "&tr, MASK_SHOT qboolean // level.time");
    std::string text;
    // The loop may overshoot by one word and its separator; the spare 64 bytes hold that without
    // reallocating.
    text.reserve(size + 64);
    size_t column = 0;
    while (text.size() < size) {
        const std::string& w = words[Next() % words.size()];
        text += w;
        column += w.size() + 1;
        if (column > 70) {
            text += '\n';
            column = 0;
        } else {
            text += ' ';
        }
    }
    // Cuts the overshoot to the exact size, possibly in the middle of a word.
    text.resize(size);
    return text;
}

bool MakeTree(const std::string& root, Tree& tree) {
    Generator gen;
    tree.directories = {"", "game", "cgame", "ui", "q3_ui"};
    // The empty entry comes first because it creates the root, which the others need as parent.
    // CreateDirectoryA fails on an existing directory, so the root must be new.
    for (const std::string& d : tree.directories)
        if (!CreateDirectoryA((root + (d.empty() ? "" : "\\" + d)).c_str(), nullptr)) return false;
    auto add = [&](const std::string& relative, const std::string& bytes) {
        tree.files.push_back(relative);
        tree.bytes += bytes.size();
        tarnwick_test::WriteBytes(root + "\\" + relative, bytes);
        return true;
    };
    for (const char* sub : {"ui", "cgame", "game"}) {
        const std::string s = sub;
        if (!add(s + ".dat", "@md vm\r\n@cd vm\r\ncall ..\\compile ../" + s + "_main.c\r\n") ||
            !add("build" + s + ".dat", s + "_main\r\n..\\" + s + "_syscalls\r\nq_math\r\nq_shared\r\n"))
            return false;
    }
    if (!add("compile.bat", "@echo off\r\nlcc -DQ3_VM -S -Wf-target=bytecode -Wf-g %1\r\n")) return false;
    for (const char* name : {"readme.txt", "q3_ui.dsp", "code.dsw", "macosx.txt", "unix.mak"})
        if (!add(name, gen.Text(gen.Size(2000, 20000)))) return false;

    // Drawn once and reused, so both version headers open with the same 1,101 bytes before their
    // define.
    const std::string licence = gen.Text(1100) + "\n";
    if (!add("game\\g_local.h", licence + "#define\tGAMEVERSION\t\"baseq3\"\n" + gen.Text(40000)) ||
        !add("game\\bg_public.h", licence + "#define\tGAME_VERSION\t\t\"baseq3-1\"\n" + gen.Text(30000)))
        return false;
    const struct {
        const char* dir;
        const char* prefix;
        int count;
    } modules[] = {{"game", "g_", 150}, {"cgame", "cg_", 110}, {"ui", "ui_", 125}, {"q3_ui", "ui_", 45}};
    for (const auto& m : modules) {
        for (int i = 0; i < m.count; ++i) {
            // Every fourth file is a header: game gets g_part0.c to g_part2.c, then g_part3.h,
            // which makes 37 headers among its 150 files.
            const std::string name = std::string(m.dir) + "\\" + m.prefix + "part" + std::to_string(i) +
                                     (i % 4 == 3 ? ".h" : ".c");
            if (!add(name, gen.Text(gen.Size(5 * 1024, 60 * 1024)))) return false;
        }
    }
    return true;
}

void PumpMessages() {
    MSG msg;
    // PeekMessageA returns at once when nothing waits, so this cannot block on an empty queue.
    // PM_REMOVE does not take out WM_PAINT; that goes once the dispatched paint validates the
    // window.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

const char kBenchKey[] = "Software\\PelloryBench";

bool OpenBenchDialog(CTarnwickDlg& dlg) {
    dlg.m_strRootKeyPath = std::string(kBenchKey) + "\\" + std::to_string(GetCurrentProcessId());
    // Process ids are reused, so a key left by an earlier run could otherwise supply old projects.
    tarnwick_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, dlg.m_strRootKeyPath);
    if (!dlg.CreateModal(nullptr)) {
        fprintf(stderr, "could not create the main dialog\n");
        return false;
    }
    MSG msg;
    // The filter takes only UM_STARTUP, leaving other messages queued; the empty body drops it
    // undispatched.
    while (PeekMessageA(&msg, dlg.GetSafeHwnd(), UM_STARTUP, UM_STARTUP, PM_REMOVE)) {
    }
    fw::SetMainWindow(&dlg);
    if (dlg.OpenRootKey() != ERROR_SUCCESS) {
        fprintf(stderr, "could not open the bench's registry key\n");
        return false;
    }
    return true;
}

}  // namespace bench

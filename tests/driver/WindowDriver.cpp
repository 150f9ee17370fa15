/*
 * Runs a program in a process group, works its windows by Win32 messages and reads back what they
 * show. Start launches the program and keeps its main window's handle, which the dialog helpers
 * click in and the message box wait leaves out, so it comes before them. Clicks are posted and
 * return at once; a dialog helper then waits for the window, fills its controls, presses OK and
 * waits until it is gone. State is read back through window messages, screen pixels or a console's
 * buffer. The registry functions need no running program and work on the keys under kRoot.
 */
#include "framework/RegKey.h"
#include "driver/WindowDriver.h"

#include "res/resource.h"
#include "support/Registry.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace driver {

namespace {

// Cuts the running executable's path before its last backslash: C:\out\tests.exe gives C:\out, so
// the caller adds the separator.
std::string DriverDirectory() {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string dir = path;
    return dir.substr(0, dir.find_last_of('\\'));
}

// Carries the filter into the EnumWindows callback and the match back out. An empty caption, a
// null className or a null exclude sets no condition.
struct Search {
    DWORD pid;
    std::string caption;
    const char* className;
    HWND exclude;
    HWND found;
};

// TRUE goes on to the next window, FALSE stops at the first match. EnumWindows itself then returns
// FALSE too, so FindWindowOf goes by `found` and not by that result.
BOOL CALLBACK FindTopLevel(HWND hwnd, LPARAM param) {
    Search& s = *reinterpret_cast<Search*>(param);
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // The process test comes first because Text sends a message to the window and can wait 5 s on
    // one that hangs; windows of other processes are never asked.
    if (pid != s.pid || hwnd == s.exclude || !IsWindowVisible(hwnd)) return TRUE;
    if (s.className && ClassName(hwnd) != s.className) return TRUE;
    if (!s.caption.empty() && Text(hwnd) != s.caption) return TRUE;
    s.found = hwnd;
    return FALSE;
}

HWND FindWindowOf(DWORD pid, const std::string& caption, const char* className, HWND exclude) {
    Search s{pid, caption, className, exclude, nullptr};
    EnumWindows(FindTopLevel, reinterpret_cast<LPARAM>(&s));
    return s.found;
}

// Pixels of a screen rectangle, 32 bits each.
std::vector<DWORD> Capture(HDC source, int x, int y, int w, int h) {
    HDC memory = CreateCompatibleDC(source);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = w;
    // A negative height stores the rows top down, so pixel i lies at column i % w and row i / w.
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, source, x, y, SRCCOPY);
    // GDI may batch its drawing; the bits can be read directly only after the flush.
    GdiFlush();
    // The bits belong to the bitmap and go with it, so they are copied out first. At 32 bits a
    // pixel the rows have no padding, and w * h values cover the image.
    std::vector<DWORD> pixels(static_cast<const DWORD*>(bits), static_cast<const DWORD*>(bits) + w * h);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

// Draws a standard icon over the given background, since its transparent parts show whatever lies
// behind. The bitmap takes the screen's format, and Capture turns the result into the same layout
// as the pixels read off the box.
std::vector<DWORD> RenderIcon(LPCSTR which, COLORREF background, int w, int h) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    HBRUSH brush = CreateSolidBrush(background);
    RECT all{0, 0, w, h};
    FillRect(memory, &all, brush);
    DeleteObject(brush);
    DrawIconEx(memory, 0, 0, LoadIconA(nullptr, which), w, h, 0, nullptr, DI_NORMAL);
    std::vector<DWORD> pixels = Capture(memory, 0, 0, w, h);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return pixels;
}

// Holds the pixels of the box's icon against the standard icons drawn here.
std::string IdentifyIcon(HWND box) {
    HWND iconControl = nullptr;
    for (HWND child : Children(box))
        if (ClassName(child) == "Static" && (Style(child) & SS_TYPEMASK) == SS_ICON) iconControl = child;
    if (!iconControl) return "";
    RECT r;
    GetWindowRect(iconControl, &r);
    const int w = GetSystemMetrics(SM_CXICON), h = GetSystemMetrics(SM_CYICON);
    HDC screen = GetDC(nullptr);
    // Takes the box's background from the pixel just left of the icon, level with its top edge.
    const COLORREF background = GetPixel(screen, r.left - 1, r.top);
    // This reads the screen itself, so the icon must be painted and not covered by another window.
    const std::vector<DWORD> shown = Capture(screen, r.left, r.top, w, h);
    ReleaseDC(nullptr, screen);

    struct Candidate {
        const char* name;
        LPCSTR id;
    } candidates[] = {
        {"exclamation", IDI_EXCLAMATION},
        {"stop", IDI_HAND},
        {"question", IDI_QUESTION},
        {"information", IDI_ASTERISK},
    };
    std::string best;
    // A 32 by 32 icon has 1024 pixels, so up to 51 may differ and 52 rule a candidate out.
    size_t fewest = shown.size() / 20;  // at most 5 % of the pixels may differ
    for (const Candidate& c : candidates) {
        const std::vector<DWORD> drawn = RenderIcon(c.id, background, w, h);
        size_t differ = 0;
        // The mask drops the top byte, which holds no colour in a 32-bit bitmap.
        for (size_t i = 0; i < shown.size(); ++i)
            if ((shown[i] & 0xFFFFFF) != (drawn[i] & 0xFFFFFF)) ++differ;
        // Each match lowers the bar for the next: with 40, 12 and 30 differing pixels the second
        // stays the best. On a tie the later candidate wins.
        if (differ <= fewest) {
            fewest = differ;
            best = c.name;
        }
    }
    return best;
}

// FALSE leaves each message to the dialog manager; the probe dialog below is only there to be
// measured with.
INT_PTR CALLBACK NoDialogProc(HWND, UINT, WPARAM, LPARAM) {
    return FALSE;
}

}  // namespace

// Ends a program that still runs, with exit code 99, and gives it up to 5 s to go before the
// handles are closed. The handles are null if nothing was started.
TarnwickProcess::~TarnwickProcess() {
    if (Running()) {
        TerminateProcess(m_pi.hProcess, 99);
        WaitForSingleObject(m_pi.hProcess, 5000);
    }
    if (m_pi.hProcess) CloseHandle(m_pi.hProcess);
    if (m_pi.hThread) CloseHandle(m_pi.hThread);
    // m_group ends what the program left running.
}

bool TarnwickProcess::Start(const std::string& directory, const std::string& exe) {
    const std::string program = exe.empty() ? DriverDirectory() + "\\Tarnwick.exe" : exe;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    // The quotes keep a program path with blanks in it together as one argument.
    if (!m_group.Start(program, "\"" + program + "\"", directory, si, false, 0, m_pi, m_why)) return false;
    // Idle means only that the program first waits for input, not that its window is up; the wait
    // for the window below decides.
    WaitForInputIdle(m_pi.hProcess, 10000);
    // A first start in a new prefix can take a while on a busy machine.
    const DWORD timeoutMs = 60000;
    m_main = WaitForWindow("Quake3 Tarnwick", "#32770", timeoutMs);
    if (m_main) return true;
    // WaitForWindow also gives up early when the process ends, so the two causes are told apart
    // here.
    DWORD code = 0;
    if (!Running() && GetExitCodeProcess(m_pi.hProcess, &code))
        m_why = program + " ended (exit code " + std::to_string(code) + ") before it showed its main window";
    else
        m_why = program + " showed no main window within " + std::to_string(timeoutMs / 1000) + " s";
    return false;
}

// A process handle is signalled once the process ends, so a zero wait that times out means it
// still runs. Before Start the handle is null and the answer is false.
bool TarnwickProcess::Running() const {
    return m_pi.hProcess && WaitForSingleObject(m_pi.hProcess, 0) == WAIT_TIMEOUT;
}

bool TarnwickProcess::WaitForItsPrograms(DWORD timeoutMs) {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32 ms.
    const DWORD start = GetTickCount();
    // The group counts the program itself. With two builds beside it the count is 3 and the wait
    // goes on; at 1 only the program is left. Once the program has ended the limit is 0, so it is
    // worked out anew each round.
    while (m_group.Running() > (Running() ? 1u : 0u)) {
        if (GetTickCount() - start >= timeoutMs) return false;
        Sleep(20);
    }
    return true;
}

void TarnwickProcess::EndItsPrograms() {
    m_group.EndAllBut(m_pi.dwProcessId);
}

// Attaches to the console of each program in the group in turn and returns the first text that
// fits. An empty `holding` is found in any text, so then the first console with text is taken.
std::string TarnwickProcess::ConsoleText(const std::string& holding) {
    for (DWORD id : m_group.Ids()) {
        if (id == m_pi.dwProcessId) continue;
        // A process can be attached to one console only: the driver lets go
        // of its own, if it has one (its output goes to a pipe under ctest).
        FreeConsole();
        // Fails for a program that has no console or has ended since the ids were listed; it is
        // passed over.
        if (!AttachConsole(id)) continue;
        std::string text;
        // CONOUT$ opens the screen buffer of the console just attached to, wherever the driver's
        // own standard output goes.
        HANDLE screen = CreateFileA("CONOUT$", GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        CONSOLE_SCREEN_BUFFER_INFO info = {};
        if (screen != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(screen, &info)) {
            const SHORT width = info.dwSize.X;
            std::string line(static_cast<size_t>(width), ' ');
            // Goes from the top of the buffer, not of the visible window, so lines that have
            // scrolled away are read too. Rows below the cursor are left out.
            for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
                DWORD read = 0;
                // `line` is used again for each row, so only the `read` characters count; a failed
                // read gives an empty row and not the last row's text again.
                ReadConsoleOutputCharacterA(screen, &line[0], static_cast<DWORD>(width), COORD{0, y}, &read);
                std::string row = line.substr(0, read);
                while (!row.empty() && (row.back() == ' ' || row.back() == '\0')) row.pop_back();
                text += row + "\n";
            }
        }
        if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
        // Lets go before returning as well, so the driver does not stay attached to the program's
        // console.
        FreeConsole();
        if (!text.empty() && text.find(holding) != std::string::npos) return text;
    }
    return std::string();
}

// On a timeout `code` is left as it was. The process handle stays open until the destructor, so
// the exit code can still be read after the end.
bool TarnwickProcess::WaitForExit(DWORD timeoutMs, DWORD* code) {
    if (WaitForSingleObject(m_pi.hProcess, timeoutMs) != WAIT_OBJECT_0) return false;
    if (code) GetExitCodeProcess(m_pi.hProcess, code);
    return true;
}

HWND TarnwickProcess::WaitForWindow(const std::string& caption, const char* className, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    // Looks at least once, even with a limit of 0, and stops early when the process has ended, as
    // no window can come then.
    do {
        if (HWND found = FindWindowOf(pid(), caption, className, nullptr)) {
            Sleep(150);  // let it finish painting and settle its focus
            return found;
        }
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs && Running());
    return nullptr;
}

MessageBoxSeen TarnwickProcess::WaitForMessageBox(DWORD timeoutMs, const std::string& caption) {
    MessageBoxSeen seen;
    const DWORD start = GetTickCount();
    do {
        seen.hwnd = FindWindowOf(pid(), caption, "#32770", m_main);
        if (seen.hwnd) break;
        Sleep(50);
    } while (GetTickCount() - start < timeoutMs && Running());
    // Without a box the result has a null hwnd and empty texts; a caller can use that to show that
    // no box came.
    if (!seen.hwnd) return seen;
    seen.caption = Text(seen.hwnd);
    for (HWND child : Children(seen.hwnd)) {
        if (ClassName(child) != "Static" || (Style(child) & SS_TYPEMASK) == SS_ICON) continue;
        const std::string text = Text(child);
        // The longest text among the static controls, icons aside, is taken as the message.
        if (text.size() > seen.text.size()) seen.text = text;
    }
    // The icon is read off the screen once the box has painted it.
    for (int attempt = 0; attempt < 20 && seen.icon.empty(); ++attempt) {
        // Up to 20 tries of 100 ms each. A box whose icon is never matched uses them all, about 2
        // s, and leaves `icon` empty.
        Sleep(100);
        seen.icon = IdentifyIcon(seen.hwnd);
    }
    return seen;
}

bool TarnwickProcess::NewModThroughDialog(const std::string& name, const std::string& directory, bool stamp,
                                          bool* cameTicked) {
    Click(m_main, IDC_NEW_MOD);
    HWND dialog = WaitForWindow("Create New Mod");
    if (!dialog) return false;
    HWND box = GetDlgItem(dialog, IDC_ALTER_VERSION);
    // Read before the box is set below, or it would show `stamp` and not the dialog's own default.
    if (cameTicked) *cameTicked = SendMessageA(box, BM_GETCHECK, 0, 0) == BST_CHECKED;
    SetWindowTextA(GetDlgItem(dialog, IDC_MOD_NAME), name.c_str());
    SetWindowTextA(GetDlgItem(dialog, IDC_MOD_DIRECTORY), directory.c_str());
    // BM_SETCHECK changes the state without a click, so the dialog gets no BN_CLICKED for it.
    SendMessageA(box, BM_SETCHECK, stamp ? BST_CHECKED : BST_UNCHECKED, 0);
    Click(dialog, IDC_CREATE_OK);
    // True says only that the dialog closed; whether the mod was made shows in the message boxes
    // and the project list.
    return WaitUntilGone(dialog);
}

bool TarnwickProcess::AddModThroughDialog(const std::string& name, const std::string& directory,
                                          std::string* browsed) {
    MenuCommand(m_main, ID_FILE_ADD_MOD);
    HWND dialog = WaitForWindow("Add Mod");
    if (!dialog) return false;
    // The browsed folder is only reported: the folder box is overwritten with `directory` below.
    if (browsed) {
        Click(dialog, IDC_BROWSE_DIRECTORY);
        HWND browser = WaitForWindow("Browse for Folder");
        if (!browser) return false;
        Click(browser, IDOK);
        if (!WaitUntilGone(browser)) return false;
        *browsed = Text(GetDlgItem(dialog, IDC_MOD_DIRECTORY));
    }
    SetWindowTextA(GetDlgItem(dialog, IDC_MOD_NAME), name.c_str());
    SetWindowTextA(GetDlgItem(dialog, IDC_MOD_DIRECTORY), directory.c_str());
    Click(dialog, IDOK);
    return WaitUntilGone(dialog);
}

bool TarnwickProcess::AddFileThroughDialog(const std::string& path, bool game, bool cgame, bool ui) {
    Click(m_main, IDC_ADD_FILE);
    HWND dialog = WaitForWindow("Add File to Project");
    if (!dialog) return false;
    SetWindowTextA(GetDlgItem(dialog, IDC_FILE_PATH), path.c_str());
    // Each box is set either way, so one that came ticked is cleared when its flag is false.
    const std::pair<int, bool> boxes[] = {{IDC_SUB_GAME, game}, {IDC_SUB_CGAME, cgame}, {IDC_SUB_UI, ui}};
    for (const auto& b : boxes)
        SendMessageA(GetDlgItem(dialog, b.first), BM_SETCHECK, b.second ? BST_CHECKED : BST_UNCHECKED, 0);
    Click(dialog, IDC_ADD_FILE_OK);
    return WaitUntilGone(dialog);
}

// GetFocus sees only the caller's own thread, so the program's first thread is asked about
// instead. The call fails unless cbSize is set.
HWND TarnwickProcess::Focus() const {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(m_pi.dwThreadId, &info)) return nullptr;
    return info.hwndFocus;
}

void TarnwickProcess::Activate(HWND window) const {
    SetForegroundWindow(window);
    Sleep(200);
}

// GetWindowText does not fetch the text of a control in another process, but a sent WM_GETTEXT
// does. A window that hangs or does not answer within 5 s gives "", and a text is cut at 2047
// characters.
std::string Text(HWND window) {
    char buffer[2048] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer), SMTO_ABORTIFHUNG,
                        5000, &length);
    return std::string(buffer);
}

std::string ClassName(HWND window) {
    char name[256] = {};
    GetClassNameA(window, name, sizeof name);
    return name;
}

DWORD Style(HWND window) {
    return static_cast<DWORD>(GetWindowLongA(window, GWL_STYLE));
}

DWORD ExStyle(HWND window) {
    return static_cast<DWORD>(GetWindowLongA(window, GWL_EXSTYLE));
}

RECT ClientRect(HWND dialog, HWND control) {
    RECT r;
    GetWindowRect(control, &r);
    // A null source means screen coordinates; the count of 2 maps both corners of the rectangle.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

RECT DialogUnitsToPixels(int x, int y, int cx, int cy) {
    // Made on the first call and kept for the later ones.
    static HWND probe = nullptr;
    if (!probe) {
        // A hidden dialog in the program's font; the dialog manager maps
        // units for it exactly as for the program's dialogs.
        alignas(4) BYTE buffer[128] = {};
        // A template is this structure with 16-bit words right behind it: four for menu, class,
        // title and point size, then the font name. That makes 18 + 36 = 54 of the 128 bytes.
        DLGTEMPLATE* t = reinterpret_cast<DLGTEMPLATE*>(buffer);
        // DS_SETFONT says that a point size and a font name follow the title; without it they
        // would not be read.
        t->style = DS_SETFONT | WS_POPUP;
        WORD* p = reinterpret_cast<WORD*>(t + 1);
        *p++ = 0;  // no menu
        *p++ = 0;  // standard class
        *p++ = 0;  // no title
        *p++ = 8;  // points
        // Template strings are UTF-16; widening each char is enough for a plain ASCII name.
        for (const char* f = "MS Sans Serif"; *f; ++f) *p++ = static_cast<WORD>(*f);
        *p++ = 0;
        probe = CreateDialogIndirectParamA(GetModuleHandleA(nullptr), t, nullptr, NoDialogProc, 0);
    }
    // The dialog manager maps the origin and the size of a control each on
    // its own, so the far edges carry the rounding of the size.
    RECT origin{x, y, cx, cy};
    MapDialogRect(probe, &origin);
    // `right` and `bottom` went in as sizes and come back as sizes in pixels. With a base unit 6
    // pixels wide, x = 5 and cx = 5 each map to 7.5, rounded to 8, and the far edge is 16; mapping
    // 10 units at once would give 15.
    return RECT{origin.left, origin.top, origin.left + origin.right, origin.top + origin.bottom};
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> children;
    // Walks the direct children only; controls nested deeper are not listed.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
        children.push_back(child);
    return children;
}

// Posted, because a sent message would not return while its handler keeps a modal dialog open, and
// the driver could never work that dialog.
void Click(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

// BN_CLICKED is 0 as well, so it is the zero LPARAM, with no control handle, that sets a menu
// command apart from a button.
void MenuCommand(HWND window, int id) {
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

// For Ctrl and S the events are Ctrl down, S down, S up, Ctrl up. They go to whatever window has
// the focus, so the target must be activated first.
void TypeChord(std::initializer_list<WORD> keys) {
    std::vector<INPUT> inputs;
    for (WORD vk : keys) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = vk;
        inputs.push_back(in);
    }
    for (auto it = keys.end(); it != keys.begin();) {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = *--it;
        in.ki.dwFlags = KEYEVENTF_KEYUP;
        inputs.push_back(in);
    }
    // One call for the whole chord keeps other input from falling between its keys.
    SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
    Sleep(250);
}

// The LPARAM of the key-down is a repeat count of 1; the key-up adds bits 30 and 31, for a key
// that was down and is released. Posting leaves the keyboard state alone, so this cannot hold a
// modifier for another key.
void PostKey(HWND window, WORD vk) {
    PostMessageA(window, WM_KEYDOWN, vk, 1);
    PostMessageA(window, WM_KEYUP, vk, 0xC0000001);
}

void ChooseInOpenDialog(HWND dialog, const std::string& path) {
    // The explorer-style dialog's name box is combo box 0x47C; the older
    // style's is edit 0x480.
    HWND name = GetDlgItem(dialog, 0x47C);
    if (!name) name = GetDlgItem(dialog, 0x480);
    SetWindowTextA(name, path.c_str());
    Click(dialog, IDOK);
}

bool WaitUntilGone(HWND window, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start > timeoutMs) return false;
        Sleep(50);
    }
    return true;
}

namespace {
const char kRoot[] = "Software\\Pellory";

void SetText(HKEY key, const char* name, const std::string& text) {
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size()));
}

}  // namespace

void ForgetRegistry() {
    tarnwick_test::DeleteKeyTree(HKEY_LOCAL_MACHINE, kRoot);
}

void SeedRegistry(const std::string& gameDir, const std::string& sourceDir) {
    // Clears what an earlier run left, so that the list starts with project 1 alone.
    ForgetRegistry();
    fw::RegKey root, project;
    // The 32-bit view is the one ReadRegistryText looks in too; a 64-bit driver would otherwise
    // write elsewhere.
    root.Create(HKEY_LOCAL_MACHINE, kRoot, KEY_ALL_ACCESS | KEY_WOW64_32KEY);
    SetText(root.Get(), "GameDir", gameDir);
    SetText(root.Get(), "SourceDir", sourceDir);
    project.Create(root.Get(), "Project 1", KEY_ALL_ACCESS);
    SetText(project.Get(), "SourceDir", sourceDir);
    SetText(project.Get(), "ParentProj", "0");
    SetText(project.Get(), "ProjName", "Quake III Original Source");
}

std::string ReadRegistryText(HKEY root, const std::string& path, const std::string& name) {
    fw::RegKey key;
    if (key.Open(root, path, KEY_READ | KEY_WOW64_32KEY) != ERROR_SUCCESS) return "<missing>";
    char buffer[4096] = {};
    // One byte is held back so that a NUL is always left at the end. A value of more than 4095
    // bytes does not fit, and the query's error makes it "<missing>".
    DWORD size = sizeof buffer - 1, type = 0;
    const LONG result =
        RegQueryValueExA(key.Get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    // The program may store a text without the NUL after it; the buffer
    // supplies one.
    if (result != ERROR_SUCCESS || type != REG_SZ) return "<missing>";
    return buffer;
}

int ListCount(HWND list) {
    return static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
}

std::string ListText(HWND list, int index) {
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return "";
    // LB_GETTEXTLEN does not count the closing NUL, so one more is added for it.
    std::wstring wide(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&wide[0]));
    // The length reported may be greater than the text's own, so the string is cut at its first
    // NUL.
    wide.resize(wcslen(wide.c_str()));
    std::string text(wide.size() * 4 + 1, '\0');
    const int bytes = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()), &text[0],
                                          static_cast<int>(text.size()), nullptr, nullptr);
    // An empty line converts to 0 bytes, as a failed conversion does; both give "".
    text.resize(bytes > 0 ? static_cast<size_t>(bytes) : 0);
    return text;
}

// Inside this namespace a plain Sleep means this function; without the leading :: it would call
// itself.
void Sleep(DWORD ms) {
    ::Sleep(ms);
}

}  // namespace driver

/*
 * Runs the main window itself: commands and window messages are handed to the members that carry
 * them out, and the window is placed, given its icon and painted while minimised. OnInitDialog
 * prepares the window and ends by posting UM_STARTUP, which OnMessage passes to OnStartup, so the
 * registry and project list wait until the dialog is built. Messages not finished here are
 * reported as unhandled.
 */
#include "app/TarnwickDlg.h"

#include "app/AboutDlg.h"
#include "framework/App.h"
#include "gamecode/GameCode.h"
#include "res/resource.h"

CTarnwickDlg::CTarnwickDlg(fw::Dialog* parent)
    : fw::Dialog(IDD_TARNWICK_DIALOG, parent),
      m_hIcon(LoadIconA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAINFRAME))),
      m_strSubprojects{gamecode::kSubprojects[0], gamecode::kSubprojects[1], gamecode::kSubprojects[2]},
      m_nHighestProject(0) {}

CTarnwickDlg::~CTarnwickDlg() = default;

void CTarnwickDlg::DoDataExchange(fw::DataExchange& dx) {
    fw::Dialog::DoDataExchange(dx);
    fw::ExchangeControl(dx, IDC_PROJECT_LIST, m_ProjectList);
}

bool CTarnwickDlg::OnCommand(int id, int notifyCode) {
    static const fw::CommandRoute<CTarnwickDlg> routes[] = {
        {IDC_NEW_MOD, &CTarnwickDlg::OnCreateMod},
        {IDC_COMPILE_QVM, &CTarnwickDlg::OnCompileQvm},
        {ID_FILE_EXIT, &CTarnwickDlg::OnExit},
        {ID_FILE_ADD_MOD, &CTarnwickDlg::OnAddModMenu},
        {ID_VIEW_SETTINGS, &CTarnwickDlg::OnSettings},
        {IDC_PLAY_MOD, &CTarnwickDlg::OnPlayMod},
        {IDC_ADD_FILE, &CTarnwickDlg::OnAddFile},
        {IDC_REMOVE_MOD, &CTarnwickDlg::OnRemoveMod},
        {ID_FILE_PACKAGE_MOD, &CTarnwickDlg::OnPackageMod},
        {ID_FILE_PLAY_SETTINGS, &CTarnwickDlg::OnPlaySettings},
        {ID_FILE_DEBUG_MOD, &CTarnwickDlg::OnDebugMod},
    };
    // The id picks the member from the table, so a new button or menu item needs a row there.
    return Route(*this, routes, id, notifyCode);
}

LRESULT CTarnwickDlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
    // Cases that return early count as handled; those that break reach the reset at the end, which
    // leaves the message to the system.
    handled = true;
    switch (message) {
        case WM_SYSCOMMAND:
            // Windows uses the low four bits of wParam itself, so they are masked off before
            // comparing; IDM_ABOUTBOX must have them clear to match.
            if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
                OnSysCommand(static_cast<UINT>(wParam), lParam);
                return 0;
            }
            break;  // move, minimise, close and the rest: the system's handling
        case WM_DESTROY:
            OnDestroy();
            break;  // then the system's handling
        case WM_PAINT:
            if (IsIconic(m_hWnd)) {
                OnPaint();
                return 0;
            }
            break;
        case WM_QUERYDRAGICON:
            return reinterpret_cast<LRESULT>(OnQueryDragIcon());
        case UM_STARTUP:
            return OnStartup(wParam, lParam);
        default:
            break;
    }
    handled = false;
    return 0;
}

BOOL CTarnwickDlg::OnInitDialog() {
    fw::Dialog::OnInitDialog();

    HMENU systemMenu = GetSystemMenu(m_hWnd, FALSE);
    if (systemMenu) {
        const std::string about = fw::LoadStringResource(IDS_ABOUTBOX);
        // An empty text adds neither the item nor its separator.
        if (!about.empty()) {
            AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, about.c_str());
        }
    }

    // A dialog program opens in the middle of the screen, not where the
    // system puts a new window (its top left corner).
    RECT window;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetWindowRect(m_hWnd, &window) &&
        GetMonitorInfoA(MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        // The work area leaves out the taskbar, and its left or top need not be 0 on a second
        // monitor.
        const RECT& area = monitor.rcWork;
        const int width = window.right - window.left, height = window.bottom - window.top;
        // In a work area from 0 to 1920, a window 600 wide gets x = 660. One 2000 wide would get
        // -40 and is held at the left edge below.
        const int x = area.left + (area.right - area.left - width) / 2;
        const int y = area.top + (area.bottom - area.top - height) / 2;
        SetWindowPos(m_hWnd, nullptr, x > area.left ? x : area.left, y > area.top ? y : area.top, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    SendMessageA(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    SendMessageA(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));

    // The start-up sequence runs from the modal loop, once the window is up.
    PostMessageA(m_hWnd, UM_STARTUP, 0, 0);
    return TRUE;
}

void CTarnwickDlg::OnSysCommand(UINT, LPARAM) {
    // Only the About item arrives here; OnMessage leaves every other system
    // command to the system.
    CAboutDlg dlgAbout;
    dlgAbout.DoModal();
}

void CTarnwickDlg::OnPaint() {
    PAINTSTRUCT ps;
    // BeginPaint also marks the window as painted; without it WM_PAINT would keep coming.
    HDC dc = BeginPaint(m_hWnd, &ps);
    SendMessageA(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(m_hWnd, &rect);
    // The added 1 rounds an odd gap up: a client width of 37 and an icon of 32 give x = 3.
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    DrawIcon(dc, x, y, m_hIcon);
    EndPaint(m_hWnd, &ps);
}

HCURSOR CTarnwickDlg::OnQueryDragIcon() {
    // Win32 lets an icon handle serve as a cursor handle, so the cast needs no conversion.
    return static_cast<HCURSOR>(m_hIcon);
}

void CTarnwickDlg::OnDestroy() {
    // Close a help window that may have been opened for this program.
    WinHelpA(m_hWnd, nullptr, HELP_QUIT, 0);
}

void CTarnwickDlg::OnExit() {
    OnOK();
}

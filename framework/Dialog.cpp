/*
 * Connects a C++ dialog object to a window made from a resource template. DoModal hands the run to
 * the current Interaction, which calls CreateModal, waits for IsModalEnded and calls FinishModal.
 * Window messages reach the object through DialogProc, which finds it by the pointer stored in
 * DWLP_USER, then pass through Dispatch for exceptions and HandleMessage for routing to the
 * virtual handlers. EndDialog only sets a flag and a result, so the window outlives the handler
 * that calls it.
 */
#include "framework/Dialog.h"

#include <vector>

#include "framework/App.h"
#include "framework/File.h"
#include "framework/Interaction.h"

namespace fw {

HWND DataExchange::Control(int id) const {
    return m_dialog.GetDlgItem(id);
}

void ExchangeText(DataExchange& dx, int id, std::string& value) {
    if (dx.m_bToMembers)
        value = dx.m_dialog.GetItemText(id);
    else
        dx.m_dialog.SetItemText(id, value);
}

void ExchangeCheck(DataExchange& dx, int id, bool& value) {
    HWND control = dx.Control(id);
    if (dx.m_bToMembers)
        value = SendMessageA(control, BM_GETCHECK, 0, 0) == BST_CHECKED;
    else
        SendMessageA(control, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Attaches in either direction of the exchange, but only while the list box has no window, so
// repeated UpdateData calls do not bind it again.
void ExchangeControl(DataExchange& dx, int id, ListBox& control) {
    if (control.GetSafeHwnd() == nullptr) control.Attach(dx.Control(id));
}

Dialog::Dialog(int templateId, Dialog* parent) : m_nTemplateId(templateId), m_pParent(parent) {}

// The derived part of the object is already gone here. Clearing the stored pointer first makes
// DialogProc ignore the messages that destruction sends, which would otherwise reach a
// half-destroyed object.
Dialog::~Dialog() {
    if (m_hWnd) {
        SetWindowLongPtrA(m_hWnd, DWLP_USER, 0);
        ::DestroyWindow(m_hWnd);
    }
}

// An explicit parent wins over the main window, even if it has no window yet and gives null. The
// main dialog itself gets no owner, since it cannot own itself.
HWND Dialog::ModalOwner() const {
    if (m_pParent) return m_pParent->GetSafeHwnd();
    Dialog* main = GetMainWindow();
    return main && main != this ? main->GetSafeHwnd() : nullptr;
}

int Dialog::DoModal() {
    return CurrentInteraction().RunModal(*this, ModalOwner());
}

HWND Dialog::GetDlgItem(int id) const {
    return ::GetDlgItem(m_hWnd, id);
}

std::string Dialog::GetItemText(int id) const {
    HWND control = GetDlgItem(id);
    const int length = GetWindowTextLengthA(control);
    if (length <= 0) return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    // The reported length can exceed the text actually copied, so the string is built from the
    // returned count. The extra byte is for the terminating null.
    const int got = GetWindowTextA(control, buffer.data(), length + 1);
    return std::string(buffer.data(), static_cast<size_t>(got > 0 ? got : 0));
}

void Dialog::SetItemText(int id, const std::string& text) {
    SetWindowTextA(GetDlgItem(id), text.c_str());
}

void Dialog::UpdateData(bool toMembers) {
    DataExchange dx(*this, toMembers);
    DoDataExchange(dx);
}

void Dialog::EndDialog(int result) {
    m_nResult = result;
    m_bEnded = true;
}

BOOL Dialog::DestroyWindow() {
    // DialogProc clears m_hWnd when the window goes, so a repeated call ends here with FALSE.
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

namespace {
// Puts `window` in the middle of `over`, kept whole on the screen that
// `over` is on.
void CenterOver(HWND window, HWND over) {
    RECT outer, inner;
    if (!GetWindowRect(over, &outer) || !GetWindowRect(window, &inner)) return;
    const int width = inner.right - inner.left, height = inner.bottom - inner.top;
    // Half of the width left over goes on each side: a 200 wide window over one spanning 100 to
    // 900 starts at 100 + (800 - 200) / 2 = 400.
    int x = outer.left + (outer.right - outer.left - width) / 2;
    int y = outer.top + (outer.bottom - outer.top - height) / 2;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (GetMonitorInfoA(MonitorFromWindow(over, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& area = monitor.rcWork;
        // Right and bottom are corrected before left and top, so a window larger than the work
        // area keeps its top left corner visible. With an area from 0 to 1000 and a width of 1200,
        // x becomes -200 here and then 0.
        if (x + width > area.right) x = area.right - width;
        if (y + height > area.bottom) y = area.bottom - height;
        if (x < area.left) x = area.left;
        if (y < area.top) y = area.top;
    }
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
}  // namespace

bool Dialog::CreateModal(HWND owner) {
    // Reset before the window is created, because OnInitDialog runs inside CreateDialogParamA and
    // may already call EndDialog. The reset also lets the same object run again.
    m_bEnded = false;
    m_nResult = IDCANCEL;
    HWND hwnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(m_nTemplateId), owner,
                                   DialogProc, reinterpret_cast<LPARAM>(this));
    // Every dialog opens over the window it belongs to, as message boxes do.
    if (hwnd && owner && IsWindowVisible(owner)) CenterOver(hwnd, owner);
    return hwnd != nullptr;
}

void Dialog::FinishModal(HWND ownerToEnable) {
    if (m_hWnd)
        SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    // The owner is enabled before this window is destroyed; otherwise Windows would find it
    // disabled and could activate another program's window.
    if (ownerToEnable) {
        EnableWindow(ownerToEnable, TRUE);
        SetActiveWindow(ownerToEnable);
    }
    DestroyWindow();
}

BOOL Dialog::OnInitDialog() {
    UpdateData(false);
    return TRUE;
}

// If the exchange throws, EndDialog is not reached: the dialog stays open and Dispatch reports the
// error.
void Dialog::OnOK() {
    UpdateData(true);
    EndDialog(IDOK);
}

void Dialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::OnCommand(int, int) {
    return false;
}

LRESULT Dialog::OnMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

INT_PTR CALLBACK Dialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* self;
    // The first message to carry the object is WM_INITDIALOG, with the pointer that CreateModal
    // passed. Messages sent earlier during creation find no pointer and get the default handling.
    // m_hWnd must be set before OnInitDialog runs, since that reaches the controls through it.
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        SetWindowLongPtrA(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->m_hWnd = hwnd;
    } else {
        self = reinterpret_cast<Dialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;
    // The last message a window receives. Both links are cut here, whoever destroyed the window,
    // so neither side keeps a stale reference; handlers do not see this message.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, DWLP_USER, 0);
        self->m_hWnd = nullptr;
        return FALSE;
    }
    return self->Dispatch(message, wParam, lParam);
}

INT_PTR Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    // A menu command arrives as WM_COMMAND without a control window.
    const bool menuCommand = message == WM_COMMAND && lParam == 0;
    // Exceptions must not travel through the system code that called the dialog procedure.
    // FileException is caught first because it can report its own details. Afterwards the message
    // counts as handled, and the dialog stays as the handler left it.
    try {
        return HandleMessage(message, wParam, lParam);
    } catch (const FileException& e) {
        e.ReportError(MB_OK | MB_ICONSTOP);
    } catch (...) {
        ReportEscapedException(menuCommand);
    }
    return TRUE;
}

INT_PTR Dialog::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            const int code = HIWORD(wParam);
            // OnCommand is asked first, so a derived class can take over even IDOK and IDCANCEL by
            // returning true.
            if (OnCommand(id, code)) return TRUE;
            if (code == BN_CLICKED && id == IDOK) {
                OnOK();
                return TRUE;
            }
            if (code == BN_CLICKED && id == IDCANCEL) {
                OnCancel();
                return TRUE;
            }
            return FALSE;
        }
        default:
            break;
    }
    bool handled = false;
    const LRESULT result = OnMessage(message, wParam, lParam, handled);
    if (!handled) return FALSE;
    switch (message) {
        // These few return their result straight from the dialog procedure.
        case WM_QUERYDRAGICON:
        case WM_CTLCOLORMSGBOX:
        case WM_CTLCOLOREDIT:
        case WM_CTLCOLORLISTBOX:
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC:
        case WM_COMPAREITEM:
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
            return static_cast<INT_PTR>(result);
        default:
            // For other messages the return value only says whether the message was handled; the
            // result itself travels in DWLP_MSGRESULT. It is stored right before returning, since
            // a message handled in between could overwrite it.
            SetWindowLongPtrA(m_hWnd, DWLP_MSGRESULT, static_cast<LONG_PTR>(result));
            return TRUE;
    }
}

}  // namespace fw

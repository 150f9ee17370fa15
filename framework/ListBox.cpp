#include "framework/ListBox.h"

#include <vector>

namespace fw {

int ListBox::AddString(const std::string& text) {
    const int index =
        static_cast<int>(SendMessageA(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
    if (index >= 0) {
        const int width = LineWidth(text);
        if (width > m_nExtent) SetExtent(width);
    }
    return index;
}

int ListBox::LineWidth(const std::string& text) {
    if (!m_hMeasuring) {
        m_hMeasuring = CreateCompatibleDC(nullptr);
        if (!m_hMeasuring) return 0;
    }
    // The font is the dialog's, which the dialog deletes when its window
    // goes: it is held only while a line is measured, since a font still
    // selected into a device context cannot be deleted.
    const HGDIOBJ font = reinterpret_cast<HGDIOBJ>(SendMessageA(m_hWnd, WM_GETFONT, 0, 0));
    const HGDIOBJ own = font ? SelectObject(m_hMeasuring, font) : nullptr;
    SIZE size{};
    GetTextExtentPoint32A(m_hMeasuring, text.c_str(), static_cast<int>(text.size()), &size);
    if (own) SelectObject(m_hMeasuring, own);
    // A line is drawn a few pixels in from each side.
    return size.cx + 2 * GetSystemMetrics(SM_CXEDGE) + 2;
}

void ListBox::SetExtent(int width) {
    m_nExtent = width;
    SendMessageA(m_hWnd, LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(width), 0);
}

int ListBox::SetItemData(int index, DWORD_PTR data) {
    return static_cast<int>(
        SendMessageA(m_hWnd, LB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(data)));
}

DWORD_PTR ListBox::GetItemData(int index) const {
    return static_cast<DWORD_PTR>(SendMessageA(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

int ListBox::GetCurSel() const {
    return static_cast<int>(SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0));
}

int ListBox::SetCurSel(int index) {
    return static_cast<int>(SendMessageA(m_hWnd, LB_SETCURSEL, static_cast<WPARAM>(index), 0));
}

int ListBox::DeleteString(int index) {
    const int left = static_cast<int>(SendMessageA(m_hWnd, LB_DELETESTRING, static_cast<WPARAM>(index), 0));
    // The widest line may have gone: measure what is left.
    int widest = 0;
    for (int i = 0; i < left; ++i) {
        const int width = LineWidth(GetText(i));
        if (width > widest) widest = width;
    }
    if (left >= 0 && widest != m_nExtent) SetExtent(widest);
    return left;
}

int ListBox::GetCount() const {
    return static_cast<int>(SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0));
}

std::string ListBox::GetText(int index) const {
    const LRESULT length = SendMessageA(m_hWnd, LB_GETTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length == LB_ERR) return std::string();
    std::vector<char> buffer(static_cast<size_t>(length) + 1);
    SendMessageA(m_hWnd, LB_GETTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(buffer.data()));
    return std::string(buffer.data());
}

}  // namespace fw

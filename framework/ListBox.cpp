#include "framework/ListBox.h"

#include <vector>

namespace fw {

int ListBox::AddString(const std::string& text) {
    return static_cast<int>(SendMessageA(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str())));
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
    return static_cast<int>(SendMessageA(m_hWnd, LB_DELETESTRING, static_cast<WPARAM>(index), 0));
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

// A list box control of a dialog, used through its window handle.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

class ListBox {
public:
    void Attach(HWND hwnd) {
        m_hWnd = hwnd;
        m_nExtent = 0;
    }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Index of the new line, or LB_ERR / LB_ERRSPACE when refused. The
    // list scrolls sideways as far as its widest line reaches.
    int AddString(const std::string& text);
    int SetItemData(int index, DWORD_PTR data);
    DWORD_PTR GetItemData(int index) const;
    // Index of the selected line, LB_ERR (-1) when none is selected.
    int GetCurSel() const;
    int SetCurSel(int index);
    // Lines left, or LB_ERR.
    int DeleteString(int index);
    int GetCount() const;
    std::string GetText(int index) const;

private:
    // The width of `text` in the list's font, with the margins of a line.
    int LineWidth(const std::string& text) const;
    void SetExtent(int width);

    HWND m_hWnd = nullptr;
    int m_nExtent = 0;  // pixels the widest line needs
};

}  // namespace fw

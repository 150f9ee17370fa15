// A list box control of a dialog, used through its window handle.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

class ListBox {
public:
    ListBox() = default;
    ~ListBox() { ForgetMeasuring(); }
    ListBox(const ListBox&) = delete;
    ListBox& operator=(const ListBox&) = delete;

    void Attach(HWND hwnd) {
        ForgetMeasuring();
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
    int LineWidth(const std::string& text);
    void SetExtent(int width);
    void ForgetMeasuring() {
        if (m_hMeasuring) DeleteDC(m_hMeasuring);
        m_hMeasuring = nullptr;
    }

    HWND m_hWnd = nullptr;
    int m_nExtent = 0;  // pixels the widest line needs
    // A device context for measuring, made once: a long list is measured
    // line by line as it fills.
    HDC m_hMeasuring = nullptr;
};

}  // namespace fw

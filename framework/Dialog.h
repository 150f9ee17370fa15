// Dialogs built from resource templates: a thin class around the window,
// exchange of members with controls, and command routing by control id.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

#include "framework/ListBox.h"

namespace fw {

class Dialog;

// One pass of member <-> control exchange: either the controls are copied
// into the members, or the members into the controls.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool toMembers) : m_dialog(dialog), m_bToMembers(toMembers) {}
    HWND Control(int id) const;

    Dialog& m_dialog;
    const bool m_bToMembers;
};

// Edit or static text <-> string.
void ExchangeText(DataExchange& dx, int id, std::string& value);
// Check box <-> flag: true for a ticked box, false for any other state.
void ExchangeCheck(DataExchange& dx, int id, bool& value);
// Binds a list box object to its control.
void ExchangeControl(DataExchange& dx, int id, ListBox& control);

// One row of a dialog's command table: a button click or menu command id
// and the member that handles it.
template <class T>
struct CommandRoute {
    int id;
    void (T::*handler)();
};

class Dialog {
public:
    // A dialog without a parent is owned by the main window when it runs.
    explicit Dialog(int templateId, Dialog* parent = nullptr);
    virtual ~Dialog();
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs the dialog modally: IDOK, IDCANCEL, or -1 when it could not be
    // created.
    int DoModal();

    HWND GetSafeHwnd() const { return m_hWnd; }
    int GetTemplateId() const { return m_nTemplateId; }
    HWND GetDlgItem(int id) const;
    std::string GetItemText(int id) const;
    void SetItemText(int id, const std::string& text);

    // true: controls -> members; false: members -> controls.
    void UpdateData(bool toMembers = true);
    // Ends a modal run with `result` once the current message is handled.
    void EndDialog(int result);
    // Called once at the end of every modal run, after the window has been
    // hidden and its owner enabled again.
    virtual BOOL DestroyWindow();

    // The steps of a modal run, for the implementations of Interaction:
    // create the window (OnInitDialog runs), wait until EndDialog was
    // called, then finish.
    bool CreateModal(HWND owner);
    bool IsModalEnded() const { return m_bEnded; }
    int ModalResult() const { return m_nResult; }
    void FinishModal(HWND ownerToEnable);

protected:
    // Loads the members into the controls; TRUE lets the dialog manager
    // put the focus on the first control.
    virtual BOOL OnInitDialog();
    // Saves the controls into the members and ends with IDOK.
    virtual void OnOK();
    // Ends with IDCANCEL; nothing is saved.
    virtual void OnCancel();
    virtual void DoDataExchange(DataExchange& dx);
    // Command from a control or menu; true when handled.
    virtual bool OnCommand(int id, int notifyCode);
    // Any other message; set `handled` to give its result.
    virtual LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

    // Looks `id` up in a command table and runs its handler on a click
    // (menu commands arrive as clicks too).
    template <class T, std::size_t N>
    static bool Route(T& self, const CommandRoute<T> (&routes)[N], int id, int notifyCode) {
        if (notifyCode != BN_CLICKED) return false;
        for (const CommandRoute<T>& route : routes) {
            if (route.id == id) {
                (self.*route.handler)();
                return true;
            }
        }
        return false;
    }

    HWND m_hWnd = nullptr;

private:
    static INT_PTR CALLBACK DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    // Runs one message; an exception that escapes a handler is reported
    // here and goes no further.
    INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    HWND ModalOwner() const;

    int m_nTemplateId;
    Dialog* m_pParent;
    bool m_bEnded = false;
    int m_nResult = IDCANCEL;
};

}  // namespace fw

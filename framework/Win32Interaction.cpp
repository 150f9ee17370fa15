#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <shellapi.h>

#include <vector>

#include "framework/Dialog.h"
#include "framework/Interaction.h"

namespace fw {

namespace {
Win32Interaction g_win32;
Interaction* g_pInteraction = &g_win32;

// Enter presses the push button that has the focus, as the dialog manager
// of Windows does; without one it falls to the default button. True when it
// clicked a button.
bool ClickFocusedButtonOnEnter(HWND dialog, const MSG& msg) {
    if (msg.message != WM_KEYDOWN || msg.wParam != VK_RETURN) return false;
    HWND focus = GetFocus();
    if (!focus || GetParent(focus) != dialog || !IsWindowEnabled(focus)) return false;
    char className[16] = {};
    GetClassNameA(focus, className, sizeof className);
    const LONG type = GetWindowLongA(focus, GWL_STYLE) & BS_TYPEMASK;
    if (lstrcmpiA(className, "Button") != 0 || (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON))
        return false;
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(focus), BN_CLICKED),
                 reinterpret_cast<LPARAM>(focus));
    return true;
}

}  // namespace

Interaction& CurrentInteraction() {
    return *g_pInteraction;
}

void SetInteraction(Interaction* interaction) {
    g_pInteraction = interaction ? interaction : &g_win32;
}

int Win32Interaction::ShowMessage(HWND owner, const std::string& text, const std::string& caption,
                                  UINT type) {
    return MessageBoxA(owner, text.c_str(), caption.c_str(), type);
}

int Win32Interaction::RunModal(Dialog& dialog, HWND owner) {
    // The owner takes no input while the dialog runs, from its first message on.
    HWND disabledOwner = nullptr;
    if (owner && IsWindowEnabled(owner)) {
        EnableWindow(owner, FALSE);
        disabledOwner = owner;
    }
    if (!dialog.CreateModal(owner)) {
        if (disabledOwner) EnableWindow(disabledOwner, TRUE);
        return -1;
    }
    HWND hwnd = dialog.GetSafeHwnd();
    if (!dialog.IsModalEnded() && hwnd) ShowWindow(hwnd, SW_SHOWNORMAL);
    MSG msg;
    while (!dialog.IsModalEnded() && dialog.GetSafeHwnd()) {
        const BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0) {
            // Leave the quit request for the loop that owns the thread.
            PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        if (got == -1) break;
        if (ClickFocusedButtonOnEnter(hwnd, msg)) continue;
        if (!IsDialogMessageA(hwnd, &msg)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }
    dialog.FinishModal(disabledOwner);
    return dialog.ModalResult();
}

namespace {
// Puts the folder browser at its start folder once it is up.
int CALLBACK StartBrowserAt(HWND browser, UINT message, LPARAM, LPARAM startFolder) {
    if (message == BFFM_INITIALIZED && startFolder)
        SendMessageA(browser, BFFM_SETSELECTIONA, TRUE, startFolder);
    return 0;
}
}  // namespace

std::string Win32Interaction::BrowseForFolder(HWND owner, const std::string& title,
                                              const std::string& startFolder) {
    std::string result;
    IMalloc* allocator = nullptr;
    if (FAILED(SHGetMalloc(&allocator)) || !allocator) return result;
    char displayName[MAX_PATH] = {};
    BROWSEINFOA info{};
    info.hwndOwner = owner;
    info.pidlRoot = nullptr;
    info.pszDisplayName = displayName;
    info.lpszTitle = title.c_str();
    // The newer browser has a button for a new folder.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_RETURNFSANCESTORS | BIF_NEWDIALOGSTYLE;
    info.lpfn = StartBrowserAt;
    info.lParam = startFolder.empty() ? 0 : reinterpret_cast<LPARAM>(startFolder.c_str());
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    if (item) {
        if (SHGetPathFromIDListA(item, displayName)) result = displayName;
        allocator->Free(item);
    }
    allocator->Release();
    return result;
}

int Win32Interaction::ChooseFile(const OpenFileRequest& request, std::string& path) {
    // "a|b||" becomes the double-NUL-terminated list the dialog expects.
    std::vector<char> filter(request.filter.begin(), request.filter.end());
    for (char& c : filter)
        if (c == '|') c = '\0';
    filter.push_back('\0');
    filter.push_back('\0');

    std::vector<char> file(MAX_PATH * 4, '\0');
    request.fileName.copy(file.data(), file.size() - 1);

    OPENFILENAMEA ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = request.owner;
    ofn.lpstrFilter = filter.data();
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = request.defaultExtension.empty() ? nullptr : request.defaultExtension.c_str();
    ofn.lpstrInitialDir = request.initialDirectory.empty() ? nullptr : request.initialDirectory.c_str();
    ofn.Flags = request.flags | OFN_EXPLORER;
    if (!GetOpenFileNameA(&ofn)) return IDCANCEL;
    path = file.data();
    return IDOK;
}

INT_PTR Win32Interaction::Launch(const ShellRequest& request) {
    if (request.environment.empty() && !request.started) {
        HINSTANCE result =
            ShellExecuteA(request.owner, request.verb.c_str(), request.file.c_str(),
                          request.parameters.empty() ? nullptr : request.parameters.c_str(),
                          request.directory.empty() ? nullptr : request.directory.c_str(), request.show);
        return reinterpret_cast<INT_PTR>(result);
    }
    // The shell gives the program it starts a copy of this process's
    // environment: the entries are in it only for that start, which ends
    // before the shell returns, and the old values come back at once.
    struct Saved {
        std::string name, value;
        bool had;
    };
    std::vector<Saved> saved;
    for (const EnvironmentEntry& entry : request.environment) {
        Saved old{entry.name, std::string(), false};
        const DWORD size = GetEnvironmentVariableA(entry.name.c_str(), nullptr, 0);
        if (size > 0) {
            std::vector<char> buffer(size);
            const DWORD got = GetEnvironmentVariableA(entry.name.c_str(), buffer.data(), size);
            old.had = got < size;
            if (old.had) old.value.assign(buffer.data(), got);
        }
        saved.push_back(old);
        SetEnvironmentVariableA(entry.name.c_str(), entry.value.c_str());
    }
    SHELLEXECUTEINFOA info{};
    info.cbSize = sizeof info;
    // Started before ShellExecuteEx returns, not later on another thread.
    info.fMask = SEE_MASK_NOASYNC | (request.started ? SEE_MASK_NOCLOSEPROCESS : 0);
    info.hwnd = request.owner;
    info.lpVerb = request.verb.c_str();
    info.lpFile = request.file.c_str();
    info.lpParameters = request.parameters.empty() ? nullptr : request.parameters.c_str();
    info.lpDirectory = request.directory.empty() ? nullptr : request.directory.c_str();
    info.nShow = request.show;
    const BOOL started = ShellExecuteExA(&info);
    const DWORD error = GetLastError();
    if (request.started) *request.started = StartedProcess();
    if (info.hProcess) {
        FILETIME created, exited, kernel, user;
        if (request.started && GetProcessTimes(info.hProcess, &created, &exited, &kernel, &user)) {
            request.started->id = GetProcessId(info.hProcess);
            request.started->created =
                (static_cast<unsigned long long>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
        }
        CloseHandle(info.hProcess);
    }
    for (auto old = saved.rbegin(); old != saved.rend(); ++old)
        SetEnvironmentVariableA(old->name.c_str(), old->had ? old->value.c_str() : nullptr);
    // The same answers as ShellExecute's: above 32 started, else its code.
    const INT_PTR code = reinterpret_cast<INT_PTR>(info.hInstApp);
    if (started) return code > 32 ? code : 33;
    if (code > 0 && code <= 32) return code;
    return error > 0 && error <= 32 ? static_cast<INT_PTR>(error) : 0;
}

}  // namespace fw

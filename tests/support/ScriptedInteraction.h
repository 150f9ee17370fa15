// The person at the screen, played by a script: each prompt the program
// shows must be the next one the test expects, answered as the test says.
// Every message is recorded; a prompt nobody expected fails the test.
#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "framework/Dialog.h"
#include "framework/Interaction.h"

namespace tarnwick_test {

// What a script can do to a dialog during its modal run: the dialog is a
// real window made from its template, hidden from view.
class ModalRun {
public:
    explicit ModalRun(fw::Dialog& dialog) : m_dialog(dialog) {}

    fw::Dialog& dialog() { return m_dialog; }
    HWND hwnd() const { return m_dialog.GetSafeHwnd(); }
    HWND Item(int id) const { return GetDlgItem(hwnd(), id); }

    std::string Text(int id) const;
    void SetText(int id, const std::string& text);
    int Check(int id) const;
    void SetCheck(int id, int state);
    // A click of a button, as the button itself reports it.
    void Click(int id);
    // The Escape key, as the dialog manager reports it.
    void Escape();
    bool Ended() const { return m_dialog.IsModalEnded(); }

private:
    fw::Dialog& m_dialog;
};

class ScriptedInteraction : public fw::Interaction {
public:
    struct Message {
        std::string text;
        std::string caption;
        UINT type;
    };

    // Puts itself in force; the destructor restores the Win32 interaction
    // and fails the test when expected prompts never came.
    ScriptedInteraction();
    ~ScriptedInteraction() override;

    ScriptedInteraction& ExpectMessage(const std::string& text, int answer = IDOK);
    // A message whose text starts with `start`, for one that ends in what
    // another program printed.
    ScriptedInteraction& ExpectMessageStart(const std::string& start, int answer = IDOK);
    ScriptedInteraction& ExpectModal(int templateId, std::function<void(ModalRun&)> script);
    // "" plays a cancelled browser.
    ScriptedInteraction& ExpectFolder(const std::string& chosen);
    // "" plays a cancelled file dialog. A chosen file's folder becomes the
    // working folder, as on the platform, unless the request has
    // OFN_NOCHANGEDIR.
    ScriptedInteraction& ExpectOpenFile(const std::string& chosen);
    ScriptedInteraction& ExpectLaunch(INT_PTR result = 42);

    size_t Pending() const { return m_steps.size(); }

    std::vector<Message> messages;
    std::vector<fw::ShellRequest> launches;
    std::vector<fw::OpenFileRequest> fileRequests;
    std::vector<std::string> folderTitles;
    std::vector<std::string> folderStarts;

    int ShowMessage(HWND owner, const std::string& text, const std::string& caption, UINT type) override;
    int RunModal(fw::Dialog& dialog, HWND owner) override;
    std::string BrowseForFolder(HWND owner, const std::string& title,
                                const std::string& startFolder) override;
    int ChooseFile(const fw::OpenFileRequest& request, std::string& path) override;
    INT_PTR Launch(const fw::ShellRequest& request) override;

private:
    enum class Kind { Message, Modal, Folder, OpenFile, Launch };
    struct Step {
        explicit Step(Kind k = Kind::Message, std::string t = std::string()) : kind(k), text(std::move(t)) {}
        Kind kind;
        std::string text;  // message text, or the folder / file chosen
        int answer = IDOK;
        int templateId = 0;
        std::function<void(ModalRun&)> script;
        INT_PTR launchResult = 42;
        bool startOnly = false;
    };
    // The next step when it is of `kind`; otherwise the test fails.
    bool Next(Kind kind, const std::string& what, Step& step);

    std::deque<Step> m_steps;
};

}  // namespace tarnwick_test

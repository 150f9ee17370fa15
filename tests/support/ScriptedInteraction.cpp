/*
 * Answers the program's prompts from a queue of expected steps. The Expect methods append steps;
 * each prompt handler records or describes what it was asked, has Next check the kind and take the
 * front step, and returns that step's answer. When Next refuses, the test has already failed and
 * the handler returns a fallback so that the program can go on.
 */
#include "support/ScriptedInteraction.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <commdlg.h>

#include <vector>

namespace tarnwick_test {

std::string ModalRun::Text(int id) const {
    char buffer[4096] = {};
    GetWindowTextA(Item(id), buffer, sizeof buffer);
    return buffer;
}

void ModalRun::SetText(int id, const std::string& text) {
    SetWindowTextA(Item(id), text.c_str());
}

int ModalRun::Check(int id) const {
    return static_cast<int>(SendMessageA(Item(id), BM_GETCHECK, 0, 0));
}

void ModalRun::SetCheck(int id, int state) {
    SendMessageA(Item(id), BM_SETCHECK, static_cast<WPARAM>(state), 0);
}

// SendMessageA returns only when the dialog's handler has, so prompts raised by the click use up
// their steps before the script's next line runs.
void ModalRun::Click(int id) {
    SendMessageA(hwnd(), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(Item(id)));
}

void ModalRun::Escape() {
    SendMessageA(hwnd(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                 reinterpret_cast<LPARAM>(Item(IDCANCEL)));
}

ScriptedInteraction::ScriptedInteraction() {
    fw::SetInteraction(this);
}

// Puts nullptr in force, not an earlier object, so two of these should not overlap. Each step left
// in the queue becomes a failure of its own.
ScriptedInteraction::~ScriptedInteraction() {
    fw::SetInteraction(nullptr);
    for (const Step& step : m_steps) {
        ADD_FAILURE() << "an expected prompt never came: "
                      << (step.kind == Kind::Modal ? "dialog " + std::to_string(step.templateId) : step.text);
    }
}

ScriptedInteraction& ScriptedInteraction::ExpectMessage(const std::string& text, int answer) {
    Step step(Kind::Message, text);
    step.answer = answer;
    m_steps.push_back(step);
    return *this;
}

ScriptedInteraction& ScriptedInteraction::ExpectMessageStart(const std::string& start, int answer) {
    ExpectMessage(start, answer);
    m_steps.back().startOnly = true;
    return *this;
}

ScriptedInteraction& ScriptedInteraction::ExpectModal(int templateId, std::function<void(ModalRun&)> script) {
    Step step(Kind::Modal, "dialog");
    step.templateId = templateId;
    step.script = std::move(script);
    m_steps.push_back(step);
    return *this;
}

ScriptedInteraction& ScriptedInteraction::ExpectFolder(const std::string& chosen) {
    m_steps.push_back(Step(Kind::Folder, chosen));
    return *this;
}

ScriptedInteraction& ScriptedInteraction::ExpectOpenFile(const std::string& chosen) {
    m_steps.push_back(Step(Kind::OpenFile, chosen));
    return *this;
}

ScriptedInteraction& ScriptedInteraction::ExpectLaunch(INT_PTR result) {
    Step step(Kind::Launch, "launch");
    step.launchResult = result;
    m_steps.push_back(step);
    return *this;
}

// Matches the kind only; the callers compare texts and template ids. On a mismatch the step stays
// in the queue and `step` is left untouched, so a later prompt can still meet it, or else the
// destructor reports it.
bool ScriptedInteraction::Next(Kind kind, const std::string& what, Step& step) {
    if (m_steps.empty()) {
        ADD_FAILURE() << "unexpected prompt: " << what;
        return false;
    }
    if (m_steps.front().kind != kind) {
        ADD_FAILURE() << "unexpected prompt: " << what << " (the script expected: " << m_steps.front().text
                      << ")";
        return false;
    }
    step = m_steps.front();
    m_steps.pop_front();
    return true;
}

int ScriptedInteraction::ShowMessage(HWND, const std::string& text, const std::string& caption, UINT type) {
    messages.push_back(Message{text, caption, type});
    Step step;
    const bool yesNo = (type & MB_TYPEMASK) == MB_YESNO;
    // An unexpected yes/no question is answered with No, other messages with OK.
    if (!Next(Kind::Message, "message \"" + text + "\"", step)) return yesNo ? IDNO : IDOK;
    // For a start of 5 characters only the first 5 of the message are compared; a shorter message
    // is compared whole and fails.
    EXPECT_EQ(step.text, step.startOnly ? text.substr(0, step.text.size()) : text);
    return step.answer;
}

int ScriptedInteraction::RunModal(fw::Dialog& dialog, HWND owner) {
    Step step;
    if (!Next(Kind::Modal, "dialog " + std::to_string(dialog.GetTemplateId()), step)) return IDCANCEL;
    // A wrong template id fails the test, but the dialog is still created and the script still
    // runs on it.
    EXPECT_EQ(step.templateId, dialog.GetTemplateId());
    if (!dialog.CreateModal(owner)) {
        ADD_FAILURE() << "dialog " << dialog.GetTemplateId() << " could not be created";
        return -1;
    }
    ModalRun run(dialog);
    // The step has already left the queue, so a prompt or dialog opened from inside the script
    // meets the step after it.
    if (step.script) step.script(run);
    // A script has to end its dialog; one left open is cancelled here so that FinishModal and
    // ModalResult follow an ended run.
    if (!dialog.IsModalEnded()) {
        ADD_FAILURE() << "the script left dialog " << dialog.GetTemplateId() << " open";
        dialog.EndDialog(IDCANCEL);
    }
    dialog.FinishModal(nullptr);
    return dialog.ModalResult();
}

std::string ScriptedInteraction::BrowseForFolder(HWND, const std::string& title,
                                                 const std::string& startFolder) {
    folderTitles.push_back(title);
    folderStarts.push_back(startFolder);
    Step step;
    if (!Next(Kind::Folder, "folder browser \"" + title + "\"", step)) return std::string();
    return step.text;
}

int ScriptedInteraction::ChooseFile(const fw::OpenFileRequest& request, std::string& path) {
    fileRequests.push_back(request);
    Step step;
    // A cancel, scripted or for want of a step, leaves both `path` and the working folder alone.
    if (!Next(Kind::OpenFile, "open-file dialog", step) || step.text.empty()) return IDCANCEL;
    path = step.text;
    // As the platform's dialog does: the chosen file's folder becomes the
    // working folder unless the program asked it not to.
    if (!(request.flags & OFN_NOCHANGEDIR))
        SetCurrentDirectoryA(path.substr(0, path.find_last_of('\\') + 1).c_str());
    return IDOK;
}

INT_PTR ScriptedInteraction::Launch(const fw::ShellRequest& request) {
    launches.push_back(request);
    Step step;
    if (!Next(Kind::Launch, "launch of " + request.file, step))
        return 2;  // the shell's answer for a file it cannot find
    return step.launchResult;
}

}  // namespace tarnwick_test

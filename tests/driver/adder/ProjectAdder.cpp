// A second user of the program's project store, for the tests only: a main
// dialog that starts up on the program's registry state as Tarnwick.exe
// does, then adds projects one after another as fast as it can, so that two
// of them at once race for the project numbers.
//
//   ProjectAdder <root key path> <tag> <count> <sync>
//
// The root key path lies under HKEY_LOCAL_MACHINE and must hold GameDir and
// SourceDir (no setup runs here). Project i gets the name "<tag> <i>", the
// directory "C:\Mods\<tag><i>" and parent 1. Once started up, the adder
// releases the semaphore "<sync>.ready" and waits for the manual-reset event
// "<sync>.go", so that two adders begin adding at the same moment. It prints
// one line per project it added, its number and name as its list line shows
// them: "<number>\t<name>". Any message the program shows is printed as
// "message: <text>" and ends the run with exit code 2.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/TarnwickDlg.h"
#include "framework/Interaction.h"

namespace {

// Nobody sits at this screen: a message is the adder's failure.
class Unattended : public fw::Interaction {
public:
    int ShowMessage(HWND, const std::string& text, const std::string&, UINT) override {
        printf("message: %s\n", text.c_str());
        fflush(stdout);
        ExitProcess(2);
        return IDOK;
    }
    int RunModal(fw::Dialog&, HWND) override { return ShowMessage(nullptr, "a dialog", "", MB_OK); }
    std::string BrowseForFolder(HWND, const std::string&, const std::string&) override { return ""; }
    int ChooseFile(const fw::OpenFileRequest&, std::string&) override { return IDCANCEL; }
    INT_PTR Launch(const fw::ShellRequest&) override { return 0; }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: ProjectAdder <root key path> <tag> <count> <sync>\n");
        return 1;
    }
    const std::string tag = argv[2];
    const int count = atoi(argv[3]);
    const std::string sync = argv[4];
    HANDLE ready = OpenSemaphoreA(SEMAPHORE_MODIFY_STATE, FALSE, (sync + ".ready").c_str());
    HANDLE go = OpenEventA(SYNCHRONIZE, FALSE, (sync + ".go").c_str());
    if (!ready || !go) {
        fprintf(stderr, "no %s.ready or %s.go\n", sync.c_str(), sync.c_str());
        return 1;
    }

    Unattended person;
    fw::SetInteraction(&person);
    CTarnwickDlg dlg;
    dlg.m_strRootKeyPath = argv[1];
    if (!dlg.CreateModal(nullptr)) return 1;
    dlg.OnStartup(0, 0);  // root key, directories, the projects there are
    const int loaded = dlg.m_ProjectList.GetCount();

    ReleaseSemaphore(ready, 1, nullptr);
    WaitForSingleObject(go, INFINITE);
    for (int i = 0; i < count; ++i) {
        const std::string index = std::to_string(i);
        dlg.AddProject("C:\\Mods\\" + tag + index, tag + " " + index, 1);
    }
    for (int line = loaded; line < dlg.m_ProjectList.GetCount(); ++line)
        printf("%d\t%s\n", static_cast<int>(dlg.m_ProjectList.GetItemData(line)),
               dlg.m_ProjectList.GetText(line).c_str());
    fflush(stdout);
    fw::SetInteraction(nullptr);
    dlg.DestroyWindow();
    return 0;
}

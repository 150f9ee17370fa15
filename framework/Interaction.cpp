#include "framework/Interaction.h"

#include <commdlg.h>

#include "framework/FileFind.h"

namespace fw {

void ChooseExistingFile(HWND owner, const std::string& pattern, std::string& path) {
    OpenFileRequest request;
    request.owner = owner;
    request.fileName = pattern;
    request.flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
    request.filter = pattern + "|" + pattern + "||";
    for (;;) {
        std::string chosen;
        if (CurrentInteraction().ChooseFile(request, chosen) == IDCANCEL) return;
        path = chosen;
        if (FileFind::Exists(chosen)) return;
    }
}

}  // namespace fw

/*
 * Repeats the open-file dialog until the chosen path exists or the person cancels, using whichever
 * Interaction is in force.
 */
#include "framework/Interaction.h"

#include <commdlg.h>

#include "framework/FileFind.h"

namespace fw {

void ChooseExistingFile(HWND owner, const std::string& pattern, const std::string& initialDirectory,
                        std::string& path) {
    OpenFileRequest request;
    request.owner = owner;
    request.fileName = pattern;
    // Nothing may depend on where a file dialog leaves the current directory.
    request.flags = OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    // The pattern serves as both label and filter: "*.c" becomes "*.c|*.c||".
    request.filter = pattern + "|" + pattern + "||";
    request.initialDirectory = initialDirectory;
    for (;;) {
        std::string chosen;
        if (CurrentInteraction().ChooseFile(request, chosen) == IDCANCEL) return;
        path = chosen;
        if (FileFind::Exists(chosen)) return;
    }
}

}  // namespace fw

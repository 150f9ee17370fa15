// Reads a dialog template from an executable's resources, so that tests can
// hold it against the layout the program promises.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace tarnwick_test {

struct TemplateControl {
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    int id = 0;
    std::string className;  // "Button", "Edit", "Static", "ListBox", ...
    std::string text;       // a resource ordinal reads as "#<n>"
};

struct DialogTemplate {
    bool extended = false;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, cx = 0, cy = 0;
    std::string menu;  // "#<n>" for an ordinal, "" for none
    std::string caption;
    int pointSize = 0;
    std::string font;
    std::vector<TemplateControl> controls;
};

// Dialog `id` of `module` (nullptr: this executable); false when missing.
bool LoadDialogTemplate(HMODULE module, int id, DialogTemplate& out);

}  // namespace tarnwick_test

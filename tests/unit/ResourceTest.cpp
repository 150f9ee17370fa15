// The resources hold the layout the program promises, exactly.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <vector>

#include "res/resource.h"
#include "support/DialogTemplate.h"

namespace {

using tarnwick_test::DialogTemplate;
using tarnwick_test::LoadDialogTemplate;
using tarnwick_test::TemplateControl;

// Shared by every control in the tables below, so a row lists only the style bits its control has
// besides these two.
const DWORD kChild = WS_CHILD | WS_VISIBLE;

// Compares one control of a loaded template, field by field. The checks are EXPECTs, so one run
// reports each field that differs instead of stopping at the first. Positions and sizes are in
// dialog units, not pixels.
void ExpectControl(const TemplateControl& got, int id, const char* cls, const char* text, int x, int y,
                   int cx, int cy, DWORD style) {
    // A failure is reported at a line of this shared helper, so the trace has to say which control
    // it was. The text is needed with the id, because several static controls of one dialog have
    // the id -1.
    SCOPED_TRACE(std::string("control ") + std::to_string(id) + " " + text);
    EXPECT_EQ(id, got.id);
    EXPECT_EQ(cls, got.className);
    EXPECT_EQ(text, got.text);
    EXPECT_EQ(x, got.x);
    EXPECT_EQ(y, got.y);
    EXPECT_EQ(cx, got.cx);
    EXPECT_EQ(cy, got.cy);
    // The whole style word is compared, so an extra bit fails as well as a missing one. For a push
    // button with a tab stop, 0x50000000 | 0x00010000 gives 0x50010000; BS_PUSHBUTTON itself is 0.
    EXPECT_EQ(kChild | style, got.style);
}

TEST(Resources, MainDialogTemplate) {
    DialogTemplate t;
    ASSERT_TRUE(LoadDialogTemplate(nullptr, IDD_TARNWICK_DIALOG, t));
    EXPECT_TRUE(t.extended);
    EXPECT_EQ("Quake3 Tarnwick", t.caption);
    EXPECT_EQ(320, t.cx);
    EXPECT_EQ(121, t.cy);
    EXPECT_EQ(8, t.pointSize);
    EXPECT_EQ("MS Sans Serif", t.font);
    EXPECT_EQ("#131", t.menu);
    // WS_VISIBLE and WS_MINIMIZEBOX are expected here and in no other dialog this file checks.
    EXPECT_EQ(
        DWORD(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME | DS_SETFONT),
        t.style);
    EXPECT_EQ(DWORD(WS_EX_APPWINDOW), t.exStyle);
    // Must be an ASSERT: the lines after it index up to controls[5], which a shorter list would
    // not have. The order is that of the template, which is also the tab order, so moving a
    // control in the resource script fails here even if its place on the screen stays the same.
    ASSERT_EQ(6u, t.controls.size());
    ExpectControl(t.controls[0], 1008, "Button", "&Compile QVM", 186, 64, 54, 15, WS_TABSTOP | BS_PUSHBUTTON);
    ExpectControl(t.controls[1], 1012, "Button", "&New Mod", 186, 15, 54, 15, WS_TABSTOP | BS_DEFPUSHBUTTON);
    // LBS_NOTIFY makes the list box tell the dialog of clicks and double clicks.
    // LBS_NOINTEGRALHEIGHT keeps it at the height given, where Windows would otherwise shrink it
    // to a whole number of rows.
    ExpectControl(t.controls[2], 1014, "ListBox", "", 7, 7, 168, 101,
                  WS_BORDER | WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT);
    ExpectControl(t.controls[3], 1013, "Button", "&Add File", 186, 33, 54, 15, WS_TABSTOP | BS_PUSHBUTTON);
    ExpectControl(t.controls[4], 1010, "Button", "&Play Mod", 186, 82, 54, 15, WS_TABSTOP | BS_PUSHBUTTON);
    ExpectControl(t.controls[5], 1009, "Button", "&Remove Mod", 250, 15, 54, 15, WS_TABSTOP | BS_PUSHBUTTON);
}

TEST(Resources, AboutBoxTemplate) {
    DialogTemplate t;
    ASSERT_TRUE(LoadDialogTemplate(nullptr, IDD_ABOUTBOX, t));
    EXPECT_FALSE(t.extended);
    EXPECT_EQ("About Tarnwick", t.caption);
    EXPECT_EQ(235, t.cx);
    EXPECT_EQ(55, t.cy);
    EXPECT_EQ(8, t.pointSize);
    EXPECT_EQ("MS Sans Serif", t.font);
    EXPECT_EQ("", t.menu);
    EXPECT_EQ(DWORD(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT), t.style);
    ASSERT_EQ(3u, t.controls.size());
    // For an SS_ICON control the text names the icon resource; "#128" stands for the resource with
    // the number 128, the icon that StringsAndIcon looks into.
    ExpectControl(t.controls[0], -1, "Static", "#128", 11, 17, 20, 20, SS_ICON);
    ExpectControl(t.controls[1], -1, "Static", "Tarnwick Version 2.0", 40, 10, 119, 8, SS_LEFT | SS_NOPREFIX);
    ExpectControl(t.controls[2], IDOK, "Button", "OK", 178, 7, 50, 14,
                  BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP);
}

// The dialogs of setup, the settings view, New Mod, the replace prompt and
// Add File, control by control in template (tab) order.
TEST(Resources, CommandDialogTemplates) {
    // Style sets used by many rows of the table. ExpectControl adds kChild to them, so they must
    // not be taken for the complete style of a control.
    const DWORD edit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP;
    const DWORD push = BS_PUSHBUTTON | WS_TABSTOP;
    // An automatic check box changes its own mark when clicked, so the dialog's code has only to
    // read it.
    const DWORD check = BS_AUTOCHECKBOX | WS_TABSTOP;
    struct Control {
        // An id is unique only within its dialog: 1008 is "&Compile QVM" in the main dialog and
        // "&Yes" in the replace prompt. The value -1 is shared by the labels and the group box.
        int id;
        const char* cls;
        const char* text;
        int x, y, cx, cy;
        DWORD style;
    };
    struct Dialog {
        int id;
        const char* caption;
        int cx, cy;
        // Only the bits beyond the frame that these dialogs have in common: 0, or WS_SYSMENU for a
        // title bar with a system menu and close button.
        DWORD style;
        std::vector<Control> controls;
    } dialogs[] = {
        {IDD_SETUP,
         "Quake 3 Tarnwick Setup",
         263,
         145,
         0,
         {{1000, "Button", "Browse...", 187, 66, 56, 15, push},
          {1001, "Edit", "", 75, 68, 104, 12, edit},
          {-1, "Static", "Quake 3 Game : ", 16, 70, 56, 9, SS_LEFT},
          {1002, "Button", "Browse...", 187, 91, 56, 15, push},
          {1003, "Edit", "", 75, 93, 104, 12, edit},
          {-1, "Static", "Quake 3 Source : ", 14, 95, 59, 9, SS_LEFT},
          {-1, "Static",
           "Please make sure the following directories are correct.  If they are not correct, Quake III "
           "Tarnwick may not work properly.  If you received a ",
           17, 13, 232, 18, SS_LEFT},
          {IDOK, "Button", "Next >>", 96, 122, 61, 15, push},
          {-1, "Static",
           "warning that either the game or source was not installed, and you know they are, then you can "
           "set the proper directories here. If both the game and source are not installed then Tarnwick "
           "won't work correctly.",
           17, 29, 232, 35, SS_LEFT}}},
        {IDD_SETUP2,
         "Quake 3 Tarnwick Setup",
         264,
         110,
         0,
         {{1006, "Button", "Browse...", 195, 54, 56, 15, push},
          {1005, "Edit", "", 9, 55, 181, 12, edit},
          {-1, "Static",
           "Please make sure the following directory correctly locates the directory for the VCVARS32.bat "
           "file.  If this is incorrect, you may not be able to properly build your QVM files.",
           7, 11, 242, 24, SS_LEFT},
          {IDOK, "Button", "Finish", 101, 81, 61, 15, push}}},
        {IDD_CREATE_MOD,
         "Create New Mod",
         251,
         92,
         0,
         {{1017, "Button", "OK", 66, 71, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
          {IDCANCEL, "Button", "Cancel", 135, 71, 50, 14, push},
          {1015, "Edit", "", 68, 15, 155, 12, edit},
          {-1, "Static", "Mod Name", 14, 16, 40, 9, SS_LEFT},
          {1016, "Edit", "", 68, 33, 155, 12, edit},
          {-1, "Static", "Mod Directory", 12, 34, 48, 9, SS_LEFT},
          {3, "Button", ">>", 223, 33, 12, 12, push},
          {1019, "Button", "Alter game version info in source", 67, 50, 156, 11, check}}},
        {IDD_ADD_MOD,
         "Add Mod",
         290,
         78,
         0,
         {{-1, "Static", "Mod Name", 14, 16, 40, 9, SS_LEFT},
          {1015, "Edit", "", 68, 15, 155, 12, edit},
          {-1, "Static", "Mod Directory", 12, 34, 48, 9, SS_LEFT},
          {1016, "Edit", "", 68, 33, 155, 12, edit},
          {3, "Button", "Browse...", 228, 32, 50, 14, push},
          {IDOK, "Button", "OK", 86, 56, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
          {IDCANCEL, "Button", "Cancel", 155, 56, 50, 14, push}}},
        {IDD_PACKAGE_MOD,
         "Package Mod",
         290,
         96,
         0,
         {{-1, "Static", "&Version", 12, 16, 50, 9, SS_LEFT},
          {IDC_PACKAGE_VERSION, "Edit", "", 68, 15, 60, 12, edit},
          {-1, "Static", "&Title", 12, 34, 50, 9, SS_LEFT},
          {IDC_PACKAGE_TITLE, "Edit", "", 68, 33, 155, 12, edit},
          {-1, "Static", "Release &Folder", 12, 52, 54, 9, SS_LEFT},
          {IDC_PACKAGE_FOLDER, "Edit", "", 68, 51, 155, 12, edit},
          {IDC_PACKAGE_BROWSE, "Button", "&Browse...", 228, 50, 50, 14, push},
          {IDOK, "Button", "OK", 86, 74, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
          {IDCANCEL, "Button", "Cancel", 155, 74, 50, 14, push}}},
        {IDD_REPLACE_FILE,
         "Replace File",
         298,
         57,
         0,
         {{1008, "Button", "&Yes", 55, 35, 54, 15, push},
          {1009, "Button", "&No", 187, 35, 54, 15, push},
          {1010, "Button", "Yes to &All", 121, 35, 54, 15, push},
          {1018, "Static", "Static", 7, 7, 284, 12, SS_LEFT}}},
        {IDD_ADD_FILE,
         "Add File to Project",
         266,
         97,
         WS_SYSMENU,
         {{1020, "Button", "Add File", 184, 63, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP},
          {1022, "Button", "Browse...", 197, 37, 56, 15, push},
          {1021, "Edit", "", 11, 38, 181, 12, edit},
          {-1, "Static",
           "Select a file to add to any or all of the subprojects.  Make sure the file exists in the mod "
           "directory, or the add operation will fail.",
           9, 11, 242, 19, SS_LEFT},
          {1023, "Button", "Game", 22, 66, 45, 10, check},
          {1024, "Button", "Cgame", 70, 66, 45, 10, check},
          {1025, "Button", "UI", 121, 66, 26, 10, check},
          {-1, "Button", "Projects to add file to", 15, 55, 144, 28, BS_GROUPBOX}}},
        {IDD_SETTINGS,
         "Program Settings",
         207,
         102,
         WS_SYSMENU,
         {{IDOK, "Button", "OK", 73, 68, 61, 15, BS_DEFPUSHBUTTON | WS_TABSTOP},
          {1001, "Edit", "", 75, 15, 104, 12, edit},
          {-1, "Static", "Quake 3 Game : ", 16, 17, 56, 9, SS_LEFT},
          {1003, "Edit", "", 75, 40, 104, 12, edit},
          {-1, "Static", "Quake 3 Source : ", 14, 42, 59, 9, SS_LEFT}}},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.caption);
        DialogTemplate t;
        // A failed ASSERT leaves the whole test, not just this turn of the loop, so the dialogs
        // after one that does not load go unchecked in that run.
        ASSERT_TRUE(LoadDialogTemplate(nullptr, d.id, t));
        EXPECT_EQ(d.caption, t.caption);
        EXPECT_EQ(d.cx, t.cx);
        EXPECT_EQ(d.cy, t.cy);
        EXPECT_EQ(8, t.pointSize);
        EXPECT_EQ("MS Sans Serif", t.font);
        EXPECT_EQ("", t.menu);
        // The common bits come to 0x80C000C0; with WS_SYSMENU, as in "Add File to Project", the
        // expected style is 0x80C800C0.
        EXPECT_EQ(DWORD(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION) | d.style, t.style);
        // Keeps the loop below from reading past the end of t.controls, and catches a control
        // added to the template but not to the table.
        ASSERT_EQ(d.controls.size(), t.controls.size());
        for (size_t i = 0; i < d.controls.size(); ++i) {
            const Control& c = d.controls[i];
            ExpectControl(t.controls[i], c.id, c.cls, c.text, c.x, c.y, c.cx, c.cy, c.style);
        }
    }
}

// Walks the menu bar by position, so the order of the popups and of their commands is checked
// along with their texts and ids.
TEST(Resources, MenuBar) {
    HMENU menu = LoadMenuA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(IDR_MAIN_MENU));
    ASSERT_NE(nullptr, menu);
    struct Item {
        const char* text;
        // The table gives ids as plain numbers, not as names from resource.h, so renumbering a
        // command there fails this test instead of passing unnoticed.
        UINT id;
    };
    struct Popup {
        const char* text;
        std::vector<Item> items;
    } popups[] = {
        {"&File",
         {{"&Add Mod", 32774},
          {"&Package Mod...", 32780},
          {"Play Se&ttings...", 32790},
          {"&Debug Mod", 32791},
          {"&Exit", 32772}}},
        {"View", {{"Settings", 32773}}},
    };
    // The count is checked first because the loop is fixed at two popups; a third one would
    // otherwise never be looked at.
    ASSERT_EQ(2, GetMenuItemCount(menu));
    for (int p = 0; p < 2; ++p) {
        char text[64] = {};
        GetMenuStringA(menu, static_cast<UINT>(p), text, sizeof text, MF_BYPOSITION);
        EXPECT_STREQ(popups[p].text, text);
        // Null when the entry is a plain command that opens no popup.
        HMENU sub = GetSubMenu(menu, p);
        ASSERT_NE(nullptr, sub);
        // Separators count as items too, so one added between commands already fails here.
        ASSERT_EQ(static_cast<int>(popups[p].items.size()), GetMenuItemCount(sub));
        for (size_t i = 0; i < popups[p].items.size(); ++i) {
            GetMenuStringA(sub, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(popups[p].items[i].text, text);
            // For an entry that opens a further popup GetMenuItemID gives 0xFFFFFFFF, so a submenu
            // in place of a command does not match.
            EXPECT_EQ(popups[p].items[i].id, GetMenuItemID(sub, static_cast<int>(i)));
            // Each command must start out enabled and unchecked. Only these four kinds of bit are
            // looked at; other state bits are left out of the comparison.
            EXPECT_EQ(0u, GetMenuState(sub, static_cast<UINT>(i), MF_BYPOSITION) &
                              (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_SEPARATOR));
        }
    }
    // A menu that belongs to no window is not freed by the system while the program runs.
    // Destroying it takes its popups along.
    DestroyMenu(menu);
}

TEST(Resources, StringsAndIcon) {
    char text[128] = {};
    // A null name gives the module of the running program, so the resources checked are those
    // linked into the test program itself.
    HINSTANCE self = GetModuleHandleA(nullptr);
    LoadStringA(self, IDS_ABOUTBOX, text, sizeof text);
    EXPECT_STREQ("&About Tarnwick...", text);
    LoadStringA(self, IDP_SOCKETS_INIT_FAILED, text, sizeof text);
    EXPECT_STREQ("Windows sockets initialization failed.", text);

    // Icon 128: exactly a 32 x 32 and a 16 x 16 image of 16 colours.
    HRSRC group =
        FindResourceA(self, MAKEINTRESOURCEA(IDR_MAINFRAME), MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
    ASSERT_NE(nullptr, group);
    // The pointer leads straight into the loaded module's resource data, so there is nothing to
    // free.
    const BYTE* dir = static_cast<const BYTE*>(LockResource(LoadResource(self, group)));
    // An icon group starts with three WORDs (reserved, type, count), which puts the count at
    // offset 4 and the first entry at offset 6.
    const WORD count = *reinterpret_cast<const WORD*>(dir + 4);
    ASSERT_EQ(2, count);
    std::vector<int> sizes;
    for (WORD i = 0; i < count; ++i) {
        // Each entry takes 14 bytes: the first is at offset 6 and the second at 6 + 14 = 20. Width
        // and height are its first two bytes.
        const BYTE* entry = dir + 6 + i * 14;
        sizes.push_back(entry[0]);
        EXPECT_EQ(entry[0], entry[1]);
        EXPECT_EQ(16, entry[2]);                                  // colours
        EXPECT_EQ(4, *reinterpret_cast<const WORD*>(entry + 6));  // bits per pixel
    }
    // The order of the images within the group does not matter; sorting lets either one come
    // first.
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ((std::vector<int>{16, 32}), sizes);
    // The directory only describes the images; loading shows that an icon can really be made from
    // them. LoadImage may scale another image to the size asked for, so the sizes themselves are
    // proved by the check above.
    EXPECT_NE(nullptr, LoadImageA(self, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 16, 16, 0));
    EXPECT_NE(nullptr, LoadImageA(self, MAKEINTRESOURCEA(IDR_MAINFRAME), IMAGE_ICON, 32, 32, 0));
}

TEST(Resources, VersionInformation) {
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    // The size is 0 when the file has no version resource, and the reads below need a filled
    // buffer.
    ASSERT_GT(size, 0u);
    // This buffer owns the version block. The pointers that VerQueryValueA hands back point into
    // it, so it must outlive all of them.
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, data.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
    // Each DWORD holds two parts, the higher one in the high word, and MAKELONG takes the low word
    // first. MAKELONG(0, 1) is 0x00010000, or 1.0, and MAKELONG(1, 0) is 0x00000001, or 0.1:
    // together version 1.0.0.1.
    EXPECT_EQ(DWORD(MAKELONG(0, 1)), fixed->dwFileVersionMS);
    EXPECT_EQ(DWORD(MAKELONG(1, 0)), fixed->dwFileVersionLS);
    EXPECT_EQ(DWORD(MAKELONG(0, 1)), fixed->dwProductVersionMS);
    EXPECT_EQ(DWORD(MAKELONG(1, 0)), fixed->dwProductVersionLS);

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                               reinterpret_cast<void**>(&translation), &length));
    // The pair is a language and a code page: 0x0409 is US English and 0x04B0 is 1200, Unicode.
    EXPECT_EQ(0x0409, translation[0]);
    EXPECT_EQ(0x04B0, translation[1]);

    // These texts are stored apart from the numbers checked above, so a version change has to be
    // made in both places.
    struct Value {
        const char* name;
        const char* text;
    } values[] = {
        {"FileVersion", "1, 0, 0, 1"},           {"ProductVersion", "1, 0, 0, 1"},
        {"ProductName", "Tarnwick Application"}, {"InternalName", "Tarnwick"},
        {"OriginalFilename", "Tarnwick.EXE"},
    };
    for (const Value& v : values) {
        char* text = nullptr;
        // The table's name is the language and code page from above written as eight hex digits,
        // 0409 and 04B0. If the translation changes, this key has to change with it.
        const std::string key = std::string("\\StringFileInfo\\040904B0\\") + v.name;
        ASSERT_TRUE(VerQueryValueA(data.data(), key.c_str(), reinterpret_cast<void**>(&text), &length))
            << v.name;
        EXPECT_STREQ(v.text, text);
    }
}

TEST(Resources, ManifestAsksForVisualStylesDpiAwarenessAndElevation) {
    HINSTANCE self = GetModuleHandleA(nullptr);
    // In a program, Windows reads the manifest with the number 1 when it starts the process.
    HRSRC found = FindResourceA(self, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
    ASSERT_NE(nullptr, found);
    const char* data = static_cast<const char*>(LockResource(LoadResource(self, found)));
    // The resource is raw bytes with no terminating zero, so its length must come from
    // SizeofResource.
    const std::string manifest(data, SizeofResource(self, found));
    // The manifest is searched as text, not parsed as XML: the name and the version must stand
    // next to each other, with one space and double quotes, so even a change of layout can fail
    // this.
    EXPECT_NE(std::string::npos, manifest.find("Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\""));
    // Left without its closing bracket, so that the tag may carry attributes such as a namespace.
    EXPECT_NE(std::string::npos, manifest.find("<dpiAware"));
    EXPECT_NE(std::string::npos, manifest.find("level=\"requireAdministrator\""));
}

}  // namespace

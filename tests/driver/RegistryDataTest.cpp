// The real Tarnwick.exe on a registry that other programs, old versions and
// accidents have filled with odd data: it starts quietly, lists what it can
// read, and a New Mod neither overwrites nor loses any key that was there.
#include <gtest/gtest.h>

#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "framework/RegKey.h"
#include "driver/WindowDriver.h"
#include "res/resource.h"
#include "support/TempDir.h"

namespace {

using driver::TarnwickProcess;
using tarnwick_test::RemoveTree;
using tarnwick_test::WriteBytes;

const char kGame[] = "C:\\TwRegData";
const char kSource[] = "C:\\TwRegData\\source";
const char kRoot[] = "Software\\Pellory";
const char kOriginal[] = "Quake III Original Source";

struct Value {
    std::string name;
    DWORD type;
    std::string bytes;
};

// A project's three values as the program writes them, text without NUL.
std::vector<Value> Project(const std::string& directory, const std::string& parent, const std::string& name) {
    return {{"SourceDir", REG_SZ, directory}, {"ParentProj", REG_SZ, parent}, {"ProjName", REG_SZ, name}};
}

// The same with one value replaced, as another program may have left it.
std::vector<Value> With(std::vector<Value> values, const Value& odd) {
    for (Value& v : values)
        if (v.name == odd.name) v = odd;
    return values;
}

std::vector<Value> Without(std::vector<Value> values, const std::string& name) {
    for (auto it = values.begin(); it != values.end(); ++it)
        if (it->name == name) {
            values.erase(it);
            break;
        }
    return values;
}

void WriteKey(HKEY root, const std::string& name, const std::vector<Value>& values) {
    fw::RegKey key;
    ASSERT_EQ(ERROR_SUCCESS, key.Create(root, name, KEY_ALL_ACCESS | KEY_WOW64_32KEY)) << name;
    for (const Value& v : values)
        RegSetValueExA(key.Get(), v.name.c_str(), 0, v.type, reinterpret_cast<const BYTE*>(v.bytes.data()),
                       static_cast<DWORD>(v.bytes.size()));
}

// The program's root key with its two directories, project 1 and `keys`.
void Seed(const std::vector<std::pair<std::string, std::vector<Value>>>& keys) {
    driver::ForgetRegistry();
    WriteKey(HKEY_LOCAL_MACHINE, kRoot, {{"GameDir", REG_SZ, kGame}, {"SourceDir", REG_SZ, kSource}});
    fw::RegKey root;
    ASSERT_EQ(ERROR_SUCCESS, root.Open(HKEY_LOCAL_MACHINE, kRoot, KEY_ALL_ACCESS | KEY_WOW64_32KEY));
    WriteKey(root.Get(), "Project 1", Project(kSource, "0", kOriginal));
    for (const auto& key : keys) WriteKey(root.Get(), key.first, key.second);
}

// Every key below the root and every value in it, type and bytes exactly as
// the registry keeps them (read wide, which is how Wine keeps them).
using Tree = std::map<std::string, std::map<std::wstring, std::pair<DWORD, std::string>>>;

void ReadTreeInto(HKEY key, const std::string& path, Tree& tree) {
    auto& values = tree[path];
    std::vector<wchar_t> name(16384);
    std::vector<BYTE> data(1 << 16);
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = static_cast<DWORD>(name.size()), size = static_cast<DWORD>(data.size()), type = 0;
        if (RegEnumValueW(key, i, name.data(), &nameLength, nullptr, &type, data.data(), &size) !=
            ERROR_SUCCESS)
            break;
        values[std::wstring(name.data(), nameLength)] = {type,
                                                         std::string(data.begin(), data.begin() + size)};
    }
    for (DWORD i = 0;; ++i) {
        char sub[512];
        DWORD length = sizeof sub;
        if (RegEnumKeyExA(key, i, sub, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
        fw::RegKey child;
        if (child.Open(key, sub, KEY_READ | KEY_WOW64_32KEY) != ERROR_SUCCESS) continue;
        ReadTreeInto(child.Get(), path + "\\" + sub, tree);
    }
}

Tree ReadTree() {
    Tree tree;
    fw::RegKey root;
    if (root.Open(HKEY_LOCAL_MACHINE, kRoot, KEY_READ | KEY_WOW64_32KEY) == ERROR_SUCCESS)
        ReadTreeInto(root.Get(), "", tree);
    return tree;
}

std::string Narrow(const std::wstring& wide) {
    std::string text(wide.size() * 4 + 1, '\0');
    text.resize(
        static_cast<size_t>(WideCharToMultiByte(CP_ACP, 0, wide.c_str(), static_cast<int>(wide.size()),
                                                &text[0], static_cast<int>(text.size()), nullptr, nullptr)));
    return text;
}

// What `after` lacks or holds otherwise than `before`, and what it has more.
std::string Differences(const Tree& before, const Tree& after) {
    std::string found;
    for (const auto& key : before) {
        const auto there = after.find(key.first);
        if (there == after.end()) {
            found += "lost key" + key.first + "\n";
            continue;
        }
        for (const auto& value : key.second) {
            const auto now = there->second.find(value.first);
            if (now == there->second.end())
                found += "lost value " + key.first + ":" + Narrow(value.first) + "\n";
            else if (now->second != value.second)
                found += "changed value " + key.first + ":" + Narrow(value.first) + "\n";
        }
        for (const auto& value : there->second)
            if (!key.second.count(value.first))
                found += "new value " + key.first + ":" + Narrow(value.first) + "\n";
    }
    for (const auto& key : after)
        if (!before.count(key.first)) found += "new key" + key.first + "\n";
    return found;
}

using Lines = std::vector<std::pair<int, std::string>>;

// The list's lines as the person sees them: item data and text.
Lines ListLines(HWND list) {
    Lines lines;
    for (int i = 0; i < driver::ListCount(list); ++i)
        lines.emplace_back(static_cast<int>(SendMessageW(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0)),
                           driver::ListText(list, i));
    return lines;
}

class RegistryData : public ::testing::Test {
protected:
    void SetUp() override {
        RemoveTree(kGame);
        for (const char* sub : {"", "\\source", "\\source\\game", "\\source\\cgame", "\\source\\ui"})
            ASSERT_TRUE(CreateDirectoryA((std::string(kGame) + sub).c_str(), nullptr)) << sub;
        for (const std::string sub : {"ui", "cgame", "game"}) {
            WriteBytes(std::string(kSource) + "\\" + sub + ".dat",
                       "call ..\\compile ../" + sub + "_main.c\r\n");
            WriteBytes(std::string(kSource) + "\\build" + sub + ".dat", sub + "_main\r\n");
            WriteBytes(std::string(kSource) + "\\" + sub + "\\" + sub + "_main.c", "int main;\n");
        }
        // The game folder as installed holds the game.
        WriteBytes(std::string(kGame) + "\\quake3.exe", "MZ");
    }

    void TearDown() override {
        Close();
        driver::ForgetRegistry();
        RemoveTree(kGame);
    }

    // Starts Tarnwick.exe and waits until it has listed its projects; no
    // message and no setup page may come up on the way.
    void Start() {
        Close();
        app = std::make_unique<TarnwickProcess>();
        ASSERT_TRUE(app->Start()) << app->why();
        list = GetDlgItem(app->main(), IDC_PROJECT_LIST);
        WaitForCommandEnd();
        const driver::MessageBoxSeen box = app->WaitForMessageBox(500);
        EXPECT_EQ(nullptr, box.hwnd) << driver::Text(box.hwnd) << ": " << box.text;
    }

    void Close() {
        if (!app) return;
        if (app->Running()) {
            PostMessageA(app->main(), WM_COMMAND, IDCANCEL, 0);
            EXPECT_TRUE(app->WaitForExit(10000));
        }
        app.reset();
    }

    // A message sent to the main window is handled only once the command
    // or start-up running in it has returned.
    void WaitForCommandEnd() {
        DWORD_PTR result = 0;
        EXPECT_NE(0, SendMessageTimeoutA(app->main(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result));
    }

    // New Mod from project 1 into `directory` (which does not exist yet),
    // without the version stamp; the command runs up to its first report,
    // or to its end when there is none.
    driver::MessageBoxSeen NewModFromProjectOne(const std::string& directory, const std::string& name) {
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        const bool through = app->NewModThroughDialog(name, directory, false);
        EXPECT_TRUE(through);
        if (!through) return {};

        const driver::MessageBoxSeen question = app->WaitForMessageBox();
        EXPECT_NE(nullptr, question.hwnd);
        if (!question.hwnd) return {};
        EXPECT_EQ("Directory " + directory + " does not exist. Create?", question.text);
        driver::Click(question.hwnd, IDYES);
        EXPECT_TRUE(driver::WaitUntilGone(question.hwnd));
        return app->WaitForMessageBox(3000);
    }

    std::unique_ptr<TarnwickProcess> app;
    HWND list = nullptr;
};

TEST_F(RegistryData, ListsWhatIsValidAndNewModKeepsEveryKey) {
    const std::string n255(255, 'n'), b255(255, 'b');
    const std::vector<Value> valid = Project("C:\\Mods\\valid", "1", "Valid");
    Seed({
        // Values of another type, or without NUL, read as their bytes up to
        // the first NUL.
        {"Project 2", With(valid, {"ProjName", REG_BINARY, "Binary Name"})},
        {"Project 3", With(valid, {"ProjName", REG_EXPAND_SZ, "%SystemRoot% Name"})},
        {"Project 4", With(valid, {"ProjName", REG_MULTI_SZ, std::string("First\0Second\0", 14)})},
        {"Project 5", With(With(valid, {"ProjName", REG_DWORD, std::string("ABC\0", 4)}),
                           {"ParentProj", REG_DWORD, std::string("\1\0\0\0", 4)})},
        {"Project 6", With(valid, {"ProjName", REG_NONE, "None Name"})},
        {"Project 7", With(valid, {"ProjName", REG_BINARY, std::string("Cut\0Tail", 8)})},
        // 255 bytes are read whole; 256 cannot be read, so the project is
        // not listed.
        {"Project 8", With(valid, {"ProjName", REG_SZ, n255})},
        {"Project 9", With(valid, {"ProjName", REG_BINARY, b255})},
        {"Project 10", With(valid, {"ProjName", REG_SZ, std::string(256, 'x')})},
        {"Project 11", With(valid, {"SourceDir", REG_BINARY, std::string(256, 'y')})},
        // Incomplete keys.
        {"Project 12", {}},
        {"Project 13", Without(valid, "ProjName")},
        {"Project 14", Without(valid, "ParentProj")},
        // Names that are no project number.
        {"Project 0", Project("C:\\Mods\\odd", "1", "Project 0")},
        {"Project 01", Project("C:\\Mods\\odd", "1", "Project 01")},
        {"Project -1", Project("C:\\Mods\\odd", "1", "Project -1")},
        {"Project 2x", Project("C:\\Mods\\odd", "1", "Project 2x")},
        {"Project +15", Project("C:\\Mods\\odd", "1", "Project +15")},
        {"Project 2147483648", Project("C:\\Mods\\odd", "1", "Project 2147483648")},
        // Far above a gap of thousands, and a key without values above it.
        {"Project 5000", Project("C:\\Mods\\far", "2", "Far Above")},
        {"Project 7000", {}},
    });
    const Lines listed = {{1, kOriginal},     {2, "Binary Name"}, {3, "%SystemRoot% Name"},
                          {4, "First"},       {5, "ABC"},         {6, "None Name"},
                          {7, "Cut"},         {8, n255},          {9, b255},
                          {5000, "Far Above"}};
    const Tree before = ReadTree();

    Start();
    EXPECT_EQ(listed, ListLines(list));

    const driver::MessageBoxSeen report = NewModFromProjectOne("c:\\twregdata\\newmod", "Newest");
    EXPECT_EQ(nullptr, report.hwnd) << report.text;
    WaitForCommandEnd();

    // The new project went above the highest key there was; every key that
    // was there is as it was, to the byte.
    Lines withNew = listed;
    withNew.emplace_back(7001, "Newest");
    EXPECT_EQ(withNew, ListLines(list));
    EXPECT_EQ("new key\\Project 7001\n", Differences(before, ReadTree()));
    const std::string key = std::string(kRoot) + "\\Project 7001";
    EXPECT_EQ("c:\\twregdata\\newmod", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, key, "SourceDir"));
    EXPECT_EQ("1", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, key, "ParentProj"));
    EXPECT_EQ("Newest", driver::ReadRegistryText(HKEY_LOCAL_MACHINE, key, "ProjName"));

    Start();
    EXPECT_EQ(withNew, ListLines(list));
}

// With a key at the last number there is, no number is left for a new
// project: New Mod says so and the registry stays as it was.
TEST_F(RegistryData, NoNumberLeftAboveTheTopKeyRefusesNewMod) {
    struct Case {
        const char* what;
        std::vector<Value> values;
        Lines listed;
    } cases[] = {
        {"a valid project", Project("C:\\Mods\\top", "1", "Top"), {{1, kOriginal}, {2147483647, "Top"}}},
        {"a key without values", {}, {{1, kOriginal}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Close();
        RemoveTree(std::string(kGame) + "\\refused");
        Seed({{"Project 2147483647", c.values}});
        const Tree before = ReadTree();
        Start();
        EXPECT_EQ(c.listed, ListLines(list));

        const driver::MessageBoxSeen report = NewModFromProjectOne("c:\\twregdata\\refused", "Refused");
        ASSERT_NE(nullptr, report.hwnd);
        EXPECT_EQ(
            "Error adding Project to registry. There is no project number left above Project 2147483647.",
            report.text);
        driver::Click(report.hwnd, IDOK);
        ASSERT_TRUE(driver::WaitUntilGone(report.hwnd));
        WaitForCommandEnd();
        EXPECT_EQ(nullptr, app->WaitForMessageBox(300).hwnd);

        EXPECT_EQ(c.listed, ListLines(list));
        EXPECT_EQ("", Differences(before, ReadTree()));
    }
}

}  // namespace

// A release made by Package Mod through the window, played as players get
// it: the pk3 alone in the mod folder of a real ioquake3 dedicated server
// with sv_pure 1, and the same pk3 in a player's game folder, whose real
// client connects to it. A pure client loads the client and menu modules
// only from the paks the server names, so the release's pk3 is what runs.
// And what makes a pure client run other modules without a word: an older
// release beside the new one (as Package Mod leaves it in its release
// folder), and modules that lie outside vm/ in the pk3.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "driver/WindowDriver.h"
#include "res/resource.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/RealClient.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using driver::TarnwickProcess;
using tarnwick_test::ProgramDirectory;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::WriteBytes;

// The author's game folder, where Tarnwick works; the server's and a
// player's, each a game folder of its own.
const std::string kGame = "C:\\TwPure";
const std::string kSource = kGame + "\\source";
const std::string kModName = "puremod";
const std::string kMod = kGame + "\\" + kModName;
const std::string kRelease = kMod + "\\release\\" + kModName;
const std::string kServerGame = "C:\\TwPureServer";
const std::string kPlayerGame = "C:\\TwPurePlayer";
// Guards against a start or a build that never ends; never speed goals.
const DWORD kStartLimitMs = 90000;

std::string Read(const std::string& path) {
    try {
        return ReadBytes(path);
    } catch (const std::exception&) {
        return "<missing>";
    }
}

// Puts `marker("text")` into a source file of the mod in place of the one
// there.
void Mark(const std::string& file, const std::string& marker, const std::string& text) {
    std::string source = Read(kMod + "\\" + file);
    const size_t at = source.find(marker + "(");
    if (at != std::string::npos) source.erase(at, source.find('\n', at) + 1 - at);
    WriteBytes(kMod + "\\" + file, source + marker + "(\"" + text + "\")\n");
}

// The three modules of a build, each marked with its version.
void MarkAll(const std::string& version) {
    Mark("game\\g_main.c", "STANDIN_PRINT", "puremod game " + version);
    Mark("cgame\\cg_main.c", "STANDIN_PRINT", "puremod cgame " + version);
    Mark("cgame\\cg_main.c", "STANDIN_DRAW", "PURE MOD " + version);
    Mark("q3_ui\\ui_main.c", "STANDIN_PRINT", "puremod menus " + version);
}

uint32_t Crc32(const std::string& bytes) {
    uint32_t crc = 0xffffffffu;
    for (unsigned char c : bytes) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put16(std::string& out, uint32_t v) {
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
void Put32(std::string& out, uint32_t v) {
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// A pk3 of stored entries, as any zip tool writes one.
std::string StoredZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string zip, central;
    for (const auto& entry : entries) {
        const uint32_t crc = Crc32(entry.second), size = static_cast<uint32_t>(entry.second.size());
        const uint32_t offset = static_cast<uint32_t>(zip.size());
        Put32(zip, 0x04034b50);
        Put16(zip, 10), Put16(zip, 0), Put16(zip, 0), Put16(zip, 0), Put16(zip, 0x21);
        Put32(zip, crc), Put32(zip, size), Put32(zip, size);
        Put16(zip, static_cast<uint32_t>(entry.first.size())), Put16(zip, 0);
        zip += entry.first + entry.second;
        Put32(central, 0x02014b50);
        Put16(central, 20), Put16(central, 10), Put16(central, 0), Put16(central, 0);
        Put16(central, 0), Put16(central, 0x21);
        Put32(central, crc), Put32(central, size), Put32(central, size);
        Put16(central, static_cast<uint32_t>(entry.first.size()));
        Put16(central, 0), Put16(central, 0), Put16(central, 0), Put16(central, 0);
        Put32(central, 0), Put32(central, offset);
        central += entry.first;
    }
    const uint32_t at = static_cast<uint32_t>(zip.size());
    zip += central;
    Put32(zip, 0x06054b50);
    Put16(zip, 0), Put16(zip, 0);
    Put16(zip, static_cast<uint32_t>(entries.size())), Put16(zip, static_cast<uint32_t>(entries.size()));
    Put32(zip, static_cast<uint32_t>(central.size())), Put32(zip, at), Put16(zip, 0);
    return zip;
}

// The file names of a folder that match `pattern`, in name order.
std::vector<std::string> Names(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA((folder + "\\" + pattern).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do names.push_back(found.cFileName);
    while (FindNextFileA(find, &found));
    FindClose(find);
    std::sort(names.begin(), names.end());
    return names;
}

// The mod's folder in a game folder, holding only `pk3s` (name, bytes).
void InstallOnly(const std::string& gameFolder,
                 const std::vector<std::pair<std::string, std::string>>& pk3s) {
    const std::string folder = gameFolder + "\\" + kModName;
    RemoveTree(folder);
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr)) << folder;
    for (const auto& pk3 : pk3s) WriteBytes(folder + "\\" + pk3.first, pk3.second);
}

// The map drawn under the status bar: many colours, none covering most of
// it, and the bar's white letters along the bottom.
bool MapWithStatusBar(const tarnwick_test::Picture& p) {
    return p.width == 640 && p.height == 480 && p.colours > 1000 && p.commonest < 0.5 &&
           p.Count(0xffffff, 440, 480) > 20;
}

// The pak a module was loaded from, as the engine names it: `File
// "vm/cgame.qvm" found in "<pak>"`, the last such line of `output`; empty
// when it named none.
std::string PakOf(const std::string& output, const std::string& module) {
    const std::string key = "File \"vm/" + module + "\" found in \"";
    const size_t at = output.rfind(key);
    if (at == std::string::npos) return std::string();
    const size_t from = at + key.size();
    return output.substr(from, output.find('"', from) - from);
}

// The author's game folder with the source, its templates and the stand-in
// toolchain; a server's and a player's game folder, each with the same
// free base game (a pure server lists every pak it loaded, and a client
// searches only those).
class PureServerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        for (const std::string& game : {kGame, kServerGame, kPlayerGame}) RemoveTree(game);
        for (const std::string& d :
             {kGame, kSource, kSource + "\\game", kSource + "\\cgame", kSource + "\\ui", kSource + "\\q3_ui",
              kGame + "\\bin_nt", kServerGame, kPlayerGame})
            ASSERT_TRUE(CreateDirectoryA(d.c_str(), nullptr)) << d;
        tarnwick_test::WriteMiniSource(
            kSource, "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION\t\"baseq3\"\n",
            "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
        for (const std::string& name : tarnwick_test::kTemplates) {
            if (name == "qvmbuild.exe")
                ASSERT_TRUE(
                    tarnwick_test::PlaceProgram(ProgramDirectory() + "\\" + name, kSource + "\\" + name, why))
                    << why;
            else
                WriteBytes(kSource + "\\" + name, Read(ProgramDirectory() + "\\" + name));
        }
        WriteBytes(kSource + "\\gamesource.dat", kSource + "\r\n");
        ASSERT_TRUE(tarnwick_test::PlaceToolchain(kGame + "\\bin_nt", why)) << why;
        ASSERT_TRUE(tarnwick_test::MakeRealClientFolder(kGame, why)) << why;
        ASSERT_TRUE(tarnwick_test::MakeRealClientFolder(kPlayerGame, why)) << why;
        // The server's base folder with the client's paks, then the
        // server's own script over the client's.
        ASSERT_TRUE(tarnwick_test::MakeRealClientFolder(kServerGame, why)) << why;
        ASSERT_TRUE(tarnwick_test::MakeRealGameFolder(kServerGame, why)) << why;
        output = ProgramDirectory() + "\\client-pictures";
        CreateDirectoryA(output.c_str(), nullptr);

        driver::SeedRegistry(kGame, kSource);
        ASSERT_TRUE(app.Start()) << app.why();
        list = GetDlgItem(app.main(), IDC_PROJECT_LIST);
        ASSERT_EQ(1, driver::ListCount(list));
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        ASSERT_TRUE(app.NewModThroughDialog("Pure Mod", kGame + "\\PureMod", true));
        const driver::MessageBoxSeen question = app.WaitForMessageBox();
        ASSERT_NE(nullptr, question.hwnd) << "New Mod was refused";
        driver::Click(question.hwnd, IDYES);
        ASSERT_TRUE(driver::WaitUntilGone(question.hwnd));
        WaitForCommandEnd();
        ASSERT_EQ(2, driver::ListCount(list));
    }

    void TearDown() override {
        client.Stop();
        server.Stop();
        app.EndItsPrograms();
        if (app.Running()) {
            PostMessageA(app.main(), WM_COMMAND, IDCANCEL, 0);
            app.WaitForExit(10000);
        }
        driver::ForgetRegistry();
        for (const std::string& game : {kGame, kServerGame, kPlayerGame}) RemoveTree(game);
    }

    void WaitForCommandEnd() {
        DWORD_PTR result = 0;
        EXPECT_NE(0, SendMessageTimeoutA(app.main(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result));
    }

    // File > Package Mod of the mod as `version`, into the default release
    // folder; the pk3's name.
    std::string Package(const std::string& version) {
        const ULONGLONG at = GetTickCount64();
        SendMessageW(list, LB_SETCURSEL, 1, 0);
        driver::MenuCommand(app.main(), ID_FILE_PACKAGE_MOD);
        HWND dialog = app.WaitForWindow("Package Mod");
        EXPECT_NE(nullptr, dialog);
        if (!dialog) return std::string();
        SetWindowTextA(GetDlgItem(dialog, IDC_PACKAGE_VERSION), version.c_str());
        driver::Click(dialog, IDOK);
        EXPECT_TRUE(driver::WaitUntilGone(dialog));
        HWND building = app.WaitForWindow("Building for Package Mod");
        EXPECT_NE(nullptr, building);
        if (building) {
            EXPECT_TRUE(driver::WaitUntilGone(building, 120000));
        }
        const driver::MessageBoxSeen box = app.WaitForMessageBox(60000);
        EXPECT_NE(nullptr, box.hwnd);
        if (!box.hwnd) return std::string();
        const std::string pk3 = "zz-" + kModName + "-" + version + ".pk3";
        EXPECT_NE(std::string::npos, box.text.find("the pk3 " + pk3 + " of ")) << box.text;
        driver::Click(box.hwnd, IDOK);
        EXPECT_TRUE(driver::WaitUntilGone(box.hwnd));
        std::cout << "Package Mod of version " << version << ": " << (GetTickCount64() - at) / 1000.0
                  << " s\n";
        return pk3;
    }

    // The server on the free map with sv_pure 1 and the mod, then the
    // player's client connected to it, until the client prints `until`;
    // the client's output of this start.
    std::string Play(const std::string& serverReady, const std::string& until, std::string& why) {
        client.Stop();
        server.Stop();
        const ULONGLONG at = GetTickCount64();
        if (!server.Start("+set sv_pure 1 +set fs_game " + kModName + " +map " + tarnwick_test::kFreeMap,
                          serverReady, kStartLimitMs, why))
            return std::string();
        const double serverS = (GetTickCount64() - at) / 1000.0;
        const size_t from = client.Output().size();
        // A client that fails to start ends; what it printed last may come
        // after the check that found it gone.
        if (!client.Start("+set fs_game " + kModName + " +connect 127.0.0.1:" + std::to_string(server.Port()),
                          until, kStartLimitMs, why) &&
            client.Output().find(until, from) == std::string::npos)
            return std::string();
        std::cout << "Server start: " << serverS << " s; client start to \"" << until
                  << "\": " << (GetTickCount64() - at) / 1000.0 - serverS << " s\n";
        // The client goes on after an error; what it prints about it
        // follows within a moment.
        driver::Sleep(1000);
        return client.Output().substr(from);
    }

    bool Shoot(const std::string& name, tarnwick_test::Picture& picture, std::string& why) {
        std::string path;
        for (int attempt = 0; attempt < 20; ++attempt) {
            if (!client.Screenshot(kModName, name, path, why)) return false;
            if (!tarnwick_test::ReadPicture(path, picture, why)) return false;
            if (MapWithStatusBar(picture)) break;
            driver::Sleep(500);
        }
        const std::string kept = output + "\\" + name + ".tga";
        CopyFileA(path.c_str(), kept.c_str(), FALSE);
        std::cout << "The game's picture: " << kept << " (" << picture.colours << " colours)\n";
        return true;
    }

    TarnwickProcess app;
    HWND list = nullptr;
    tarnwick_test::RealServer server{kServerGame};
    tarnwick_test::RealClient client{kPlayerGame};
    std::string output;
};

TEST_F(PureServerWindow, TheReleaseAloneOnAPureServerIsWhatThePlayersClientRuns) {
    const ULONGLONG at = GetTickCount64();
    MarkAll("1");
    const std::string pk3 = Package("1");
    ASSERT_FALSE(pk3.empty());
    const std::string bytes = Read(kRelease + "\\" + pk3);
    ASSERT_NE("<missing>", bytes);
    InstallOnly(kServerGame, {{pk3, bytes}});
    InstallOnly(kPlayerGame, {{pk3, bytes}});

    std::string why;
    const std::string played = Play("puremod game 1", "puremod cgame 1", why);
    ASSERT_FALSE(played.empty()) << why;
    std::cout << "The server:\n" << server.Output() << "The client:\n" << played;
    for (const char* module : {"cgame.qvm", "ui.qvm"}) {
        const std::string pak = PakOf(played, module);
        std::cout << module << " from " << pak << "\n";
        EXPECT_NE(std::string::npos, pak.find(kModName + "/" + pk3)) << module << "\n" << played;
    }
    // The server made it pure: it searches only the paks the server named.
    EXPECT_NE(std::string::npos, played.find("on the pure list")) << played;
    EXPECT_EQ(std::string::npos, played.find("ERROR:")) << played;
    tarnwick_test::Picture picture;
    ASSERT_TRUE(Shoot("pure-server-release", picture, why)) << why;
    EXPECT_TRUE(MapWithStatusBar(picture))
        << picture.colours << " colours, the commonest on " << picture.commonest;
    std::cout << "The client's memory: " << client.MemoryKb() / 1024
              << " MB; the test: " << (GetTickCount64() - at) / 1000.0 << " s\n";
}

TEST_F(PureServerWindow, APureClientRunsOtherModulesWhereAnOlderReleaseOrAModuleOutsideVmIs) {
    const ULONGLONG at = GetTickCount64();
    MarkAll("0.9");
    const std::string older = Package("0.9");
    MarkAll("0.10");
    const std::string newer = Package("0.10");
    ASSERT_FALSE(older.empty());
    ASSERT_FALSE(newer.empty());
    // The release folder as Package Mod leaves it, which a person copies
    // into the game whole.
    const std::vector<std::string> released = Names(kRelease, "*.pk3");
    std::cout << "Package Mod's release folder after 0.10:";
    for (const std::string& name : released) std::cout << " " << name;
    std::cout << "\n";
    // It holds the new release alone: the earlier one moved up, out of it.
    EXPECT_EQ(std::vector<std::string>{newer}, released);
    std::vector<std::pair<std::string, std::string>> copied;
    for (const std::string& name : released) copied.push_back({name, Read(kRelease + "\\" + name)});
    // An earlier release that a person left in the game's mod folder.
    const std::vector<std::pair<std::string, std::string>> bothReleases = {
        {older, Read(kRelease + "\\..\\" + older)}, {newer, Read(kRelease + "\\" + newer)}};

    // The modules of 0.10 in a pk3 made from the mod's folder zipped
    // whole, so that a module lies a folder down; the server module stays
    // in vm/, where the server finds it.
    const std::string qagame = Read(kMod + "\\vm\\qagame.qvm"), cgame = Read(kMod + "\\vm\\cgame.qvm"),
                      ui = Read(kMod + "\\vm\\ui.qvm");
    const std::string down = kModName + "/vm/";
    const std::vector<std::pair<std::string, std::string>> cgameOutside = {
        {newer, StoredZip({{"vm/qagame.qvm", qagame}, {down + "cgame.qvm", cgame}, {"vm/ui.qvm", ui}})}};
    const std::vector<std::pair<std::string, std::string>> bothOutside = {
        {newer, StoredZip({{"vm/qagame.qvm", qagame}, {down + "cgame.qvm", cgame}, {down + "ui.qvm", ui}})}};

    const std::string older3 = kModName + "/" + older, newer3 = kModName + "/" + newer,
                      base = "baseoa/pak0.pk3";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> pk3s;
        std::string until;     // what the client prints once it ran what it found
        std::string uiPak;     // the pak the client names for the menu module
        std::string cgamePak;  // and for the client module; empty: none
        bool error;            // whether it reports an ERROR:
        bool running;          // whether it runs on
    };
    const Case cases[] = {
        {"Package Mod's release folder copied whole", copied, "puremod cgame 0.10", newer3, newer3, false,
         true},
        // The game searches the pk3 later in name order first.
        {"an earlier release left beside it: 0.9 beside 0.10", bothReleases, "puremod cgame 0.9", older3,
         older3, false, true},
        // The base pak's 20-byte placeholder fails to load: the client
        // drops to its menu.
        {"the client module outside vm/", cgameOutside, "ERROR:", newer3, base, true, true},
        // The menus are loaded before the client connects; without them it
        // cannot run at all.
        {"the client and menu modules outside vm/", bothOutside, "VM_Create on UI failed", base, "", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        InstallOnly(kServerGame, c.pk3s);
        InstallOnly(kPlayerGame, c.pk3s);
        std::string why;
        const std::string played = Play("puremod game ", c.until, why);
        ASSERT_FALSE(played.empty()) << why;
        std::cout << "== " << c.what << "\nThe client:\n" << played;
        const std::string cgameFrom = PakOf(played, "cgame.qvm"), uiFrom = PakOf(played, "ui.qvm");
        std::cout << "ui.qvm from " << uiFrom << "; cgame.qvm from " << cgameFrom << "\n";
        EXPECT_NE(std::string::npos, uiFrom.find(c.uiPak)) << played;
        EXPECT_EQ(c.cgamePak.empty(), cgameFrom.empty()) << played;
        EXPECT_NE(std::string::npos, cgameFrom.find(c.cgamePak)) << played;
        EXPECT_EQ(c.error, played.find("ERROR:") != std::string::npos) << played;
        EXPECT_EQ(c.running, client.Running()) << played;
        // Whatever it ran, it ran as a pure client once it connected.
        EXPECT_EQ(c.running, played.find("on the pure list") != std::string::npos) << played;
        // Only the release alone runs the new client module.
        if (c.until != "puremod cgame 0.10") {
            EXPECT_EQ(std::string::npos, played.find("puremod cgame 0.10")) << played;
        }
    }
    std::cout << "The test: " << (GetTickCount64() - at) / 1000.0 << " s\n";
}

}  // namespace

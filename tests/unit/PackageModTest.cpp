// Package Mod: the release of a mod built by Wine's real cmd.exe with the
// stand-in toolchain from the miniature game source, and the zip module
// beneath it. Every archive is read back by a reader of the test's own that
// goes by the central directory, as the game does, and inflates each entry
// with zlib against its CRC.
#include <gtest/gtest.h>
#include <zlib.h>

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/FileFind.h"
#include "framework/Strings.h"
#include "mod/GitIgnore.h"
#include "release/ConfigSecrets.h"
#include "release/PackageMod.h"
#include "release/PackageModDlg.h"
#include "release/Zip.h"
#include "res/resource.h"
#include "support/Holder.h"
#include "support/MainDialogFixture.h"
#include "support/MiniSource.h"
#include "support/Processes.h"
#include "support/TempDir.h"
#include "support/Templates.h"

namespace {

using tarnwick_test::ModalRun;
using tarnwick_test::ReadBytes;
using tarnwick_test::RemoveTree;
using tarnwick_test::ScopedEnvironment;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

bool Exists(const std::string& path) {
    return fw::FileFind::Exists(path);
}

// Writes a file, making the folders above it.
void Put(const std::string& path, const std::string& bytes) {
    for (size_t at = path.find('\\', 3); at != std::string::npos; at = path.find('\\', at + 1))
        CreateDirectoryA(path.substr(0, at).c_str(), nullptr);
    WriteBytes(path, bytes);
}

uint32_t Get16(const std::string& b, size_t at) {
    return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
uint32_t Get32(const std::string& b, size_t at) {
    return Get16(b, at) | Get16(b, at + 2) << 16;
}

// A zip read the way the game reads a pk3: the end record must close the
// file, the central directory names each entry, the local header must agree
// with it, and each entry inflates (or is stored) to the size and CRC that
// the directory gives. Entries in directory order; a failure is recorded.
struct ReadBack {
    std::vector<std::string> names;
    std::map<std::string, std::string> contents;
    std::map<std::string, int> methods;
};

ReadBack ReadZip(const std::string& path) {
    ReadBack zip;
    const std::string b = ReadBytes(path);
    if (b.size() < 22 || Get32(b, b.size() - 22) != 0x06054b50) {
        ADD_FAILURE() << path << ": no end record at the end";
        return zip;
    }
    const size_t end = b.size() - 22;
    const uint32_t count = Get16(b, end + 10), directorySize = Get32(b, end + 12);
    size_t at = Get32(b, end + 16);
    EXPECT_EQ(count, Get16(b, end + 8));
    EXPECT_EQ(end, at + directorySize) << "the directory must end where the end record starts";
    for (uint32_t i = 0; i < count; ++i) {
        if (at + 46 > end || Get32(b, at) != 0x02014b50) {
            ADD_FAILURE() << path << ": directory entry " << i << " is broken";
            return zip;
        }
        const uint32_t flags = Get16(b, at + 8), method = Get16(b, at + 10), crc = Get32(b, at + 16);
        const uint32_t packed = Get32(b, at + 20), size = Get32(b, at + 24), nameLength = Get16(b, at + 28);
        const uint32_t extra = Get16(b, at + 30), comment = Get16(b, at + 32), local = Get32(b, at + 42);
        const std::string name = b.substr(at + 46, nameLength);
        at += 46 + nameLength + extra + comment;
        EXPECT_EQ(0u, flags) << name << ": no encryption, no data descriptor";
        EXPECT_TRUE(method == 0 || method == 8) << name;
        // The local header repeats the directory's fields.
        EXPECT_EQ(0x04034b50u, Get32(b, local)) << name;
        EXPECT_EQ(b.substr(at - 46 - nameLength - extra - comment + 6, 24), b.substr(local + 4, 24)) << name;
        EXPECT_EQ(name, b.substr(local + 30, Get16(b, local + 26))) << name;
        const size_t data = local + 30 + Get16(b, local + 26) + Get16(b, local + 28);
        std::string bytes;
        if (method == 0) {
            EXPECT_EQ(packed, size) << name;
            bytes = b.substr(data, size);
        } else {
            bytes.resize(size);
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(b.data() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(&bytes[0]);
            z.avail_out = size;
            EXPECT_EQ(Z_STREAM_END, inflate(&z, Z_FINISH)) << name;
            EXPECT_EQ(0u, z.avail_in) << name << ": the packed size must be the stream's";
            EXPECT_EQ(0u, z.avail_out) << name;
            inflateEnd(&z);
        }
        EXPECT_EQ(crc,
                  crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())))
            << name;
        zip.names.push_back(name);
        zip.contents[name] = bytes;
        zip.methods[name] = static_cast<int>(method);
    }
    return zip;
}

// Bytes that deflate cannot shrink, as in a compressed image or sound.
std::string Noise(size_t size, uint32_t seed) {
    std::string bytes(size, '\0');
    for (char& c : bytes) {
        seed = seed * 1664525u + 1013904223u;
        c = static_cast<char>(seed >> 24);
    }
    return bytes;
}

// The Linux path of a path of this program, as Wine maps it.
std::string UnixPath(const std::string& path) {
    typedef char*(__cdecl * ToUnix)(const wchar_t*);
    const ToUnix toUnix = reinterpret_cast<ToUnix>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!toUnix) return std::string();
    const std::wstring wide(path.begin(), path.end());
    char* unix = toUnix(wide.c_str());
    if (!unix) return std::string();
    const std::string result = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return result;
}

// What a shell script run on the Linux side printed, and its exit code.
struct LinuxRun {
    bool ended = false;
    int code = -1;
    std::string output;
};

// Runs `script` with /bin/sh in the folder `folder` (a path of this
// program), as a person at a Linux shell would run git or unzip on the
// folder. Wine starts a Linux program without a handle to wait on, so the
// script writes its output and exit code into files beside it.
LinuxRun RunOnLinux(const std::string& folder, const std::string& script) {
    LinuxRun run;
    const std::string base = folder + "\\..\\linux-run-" + std::to_string(GetTickCount());
    const std::string unixFolder = UnixPath(folder), unixBase = UnixPath(base);
    if (unixFolder.empty() || unixBase.empty()) {
        run.output = "no Linux path for " + folder;
        return run;
    }
    WriteBytes(base + ".sh", "export PATH=/usr/local/bin:/usr/bin:/bin HOME='" + UnixPath(folder + "\\..") +
                                 "' GIT_CONFIG_NOSYSTEM=1 LC_ALL=C\ncd '" + unixFolder + "' || exit 99\n( " +
                                 script + " ) > '" + unixBase + ".out' 2>&1\necho $? > '" + unixBase +
                                 ".rc.tmp'\nmv '" + unixBase + ".rc.tmp' '" + unixBase + ".rc'\n");
    std::string command = "/bin/sh \"" + unixBase + ".sh\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessA("Z:\\bin\\sh", &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
        run.output = "/bin/sh could not start: " + tarnwick_test::SystemReason(GetLastError());
        return run;
    }
    if (process.hProcess) CloseHandle(process.hProcess);
    if (process.hThread) CloseHandle(process.hThread);
    for (int i = 0; i < 1200 && !Exists(base + ".rc"); ++i) Sleep(50);
    run.ended = Exists(base + ".rc");
    if (run.ended) run.code = atoi(ReadBytes(base + ".rc").c_str());
    if (Exists(base + ".out")) run.output = ReadBytes(base + ".out");
    for (const char* end : {".sh", ".out", ".rc"}) DeleteFileA((base + end).c_str());
    return run;
}

TEST(Zip, EntriesReadBackSortedAndTheSameBytesForTheSameContent) {
    TempDir dir;
    Put(dir / "b.txt", std::string(100000, 'x') + "end");
    Put(dir / "a\\empty.cfg", "");
    Put(dir / "noise.jpg", Noise(200000, 7));
    const std::vector<ZipSource> entries = {{"textures/b.txt", dir / "b.txt"},
                                            {"a/empty.cfg", dir / "a\\empty.cfg"},
                                            {"z/noise.jpg", dir / "noise.jpg"}};
    WriteZip(dir / "one.pk3", entries);
    WriteZip(dir / "two.pk3", {entries[2], entries[0], entries[1]});

    const ReadBack zip = ReadZip(dir / "one.pk3");
    EXPECT_EQ((std::vector<std::string>{"a/empty.cfg", "textures/b.txt", "z/noise.jpg"}), zip.names);
    EXPECT_EQ(ReadBytes(dir / "b.txt"), zip.contents.at("textures/b.txt"));
    EXPECT_EQ(8, zip.methods.at("textures/b.txt"));
    // The noise went in stored after the deflated attempt came out larger,
    // and as the last entry: nothing of that attempt is left behind the
    // end record (ReadZip finds it at the very end).
    EXPECT_EQ(Noise(200000, 7), zip.contents.at("z/noise.jpg"));
    EXPECT_EQ(0, zip.methods.at("z/noise.jpg"));
    EXPECT_EQ("", zip.contents.at("a/empty.cfg"));
    EXPECT_EQ(ReadBytes(dir / "one.pk3"), ReadBytes(dir / "two.pk3"));
    // An entry known not to deflate goes in as it is, without an attempt.
    const std::vector<ZipEntryWritten> written =
        WriteZipFile(dir / "three.zip", "three.zip", {{"one.pk3", dir / "one.pk3", true}, entries[0]});
    const ReadBack three = ReadZip(dir / "three.zip");
    EXPECT_EQ(0, three.methods.at("one.pk3"));
    EXPECT_EQ(ReadBytes(dir / "one.pk3"), three.contents.at("one.pk3"));
    EXPECT_EQ(8, three.methods.at("textures/b.txt"));
    ASSERT_EQ(2u, written.size());
    EXPECT_EQ("one.pk3", written[0].name);
    EXPECT_EQ(ReadBytes(dir / "one.pk3").size(), written[0].size);
    EXPECT_EQ(100003u, written[1].size);
    EXPECT_FALSE(Exists(fw::PartFileName(dir / "one.pk3")));
}

TEST(Zip, NamesTheGameCannotReadAreRefusedBeforeAnythingIsWritten) {
    const std::string longest(63, 'a');
    const struct {
        std::string name;
        const char* problem;  // part of the message; nullptr: accepted
    } cases[] = {
        {"vm/cgame.qvm", nullptr},
        {"maps/q3dm1-x_y.bsp", nullptr},
        {longest, nullptr},
        {longest + "a", "64 characters long"},
        {"Textures/x.tga", "capital"},
        {"textures\\x.tga", "character"},
        {"textures/caf\xE9.tga", "character"},
        {"tab\t.txt", "character"},
        {"", "no file name"},
        {"/x.txt", "no file name"},
        {"a//x.txt", "no file name"},
        {"../x.txt", "above or beside"},
        {"a/./x.txt", "above or beside"},
    };
    for (const auto& c : cases) {
        const std::string problem = ZipEntryNameProblem(c.name);
        if (!c.problem)
            EXPECT_EQ("", problem) << c.name;
        else
            EXPECT_NE(std::string::npos, problem.find(c.problem)) << c.name << ": " << problem;
    }
    // A name the ANSI functions could not spell comes back with "?".
    EXPECT_NE("", ZipEntryNameProblem("textures/caf?.tga"));
    // The upload zip keeps the mod folder's own spelling.
    EXPECT_EQ("", ZipEntryNameProblem("MyMod/zz-mymod-1.pk3", ZipNames::plain));
    EXPECT_NE("", ZipEntryNameProblem("MyMod/caf?.pk3", ZipNames::plain));

    TempDir dir;
    Put(dir / "a.txt", "a");
    Put(dir / "b.txt", "b");
    for (const std::vector<ZipSource>& entries :
         {std::vector<ZipSource>{{"a.txt", dir / "a.txt"}, {"ui/" + longest, dir / "b.txt"}},
          std::vector<ZipSource>{{"a.txt", dir / "a.txt"}, {"a.txt", dir / "b.txt"}}}) {
        EXPECT_THROW(WriteZip(dir / "x.pk3", entries), ZipFormatError);
        EXPECT_FALSE(Exists(dir / "x.pk3"));
        EXPECT_FALSE(Exists(fw::PartFileName(dir / "x.pk3")));
    }
}

// The game splits a configuration into commands at line ends and at ";"
// outside quotes, drops "//" and "/* */" comments, and runs "set" and its
// kin, or a setting's bare name, with the rest of the arguments as value.
TEST(ConfigSecrets, APasswordIsFoundWhereTheGameWouldSetIt) {
    const struct {
        const char* text;
        std::vector<std::pair<int, std::string>> found;  // line, setting
    } cases[] = {
        {"seta rconpassword \"secret\"\n", {{1, "rconpassword"}}},
        {"set RconPassword x", {{1, "RconPassword"}}},
        {"SETS g_password abc", {{1, "g_password"}}},
        {"setu sv_privatePassword abc", {{1, "sv_privatePassword"}}},
        {"rconPassword2 abc", {{1, "rconPassword2"}}},
        {"\"seta\" \"rconpassword\" \"x\"", {{1, "rconpassword"}}},
        {"seta\trconpassword\tsecret // the server's", {{1, "rconpassword"}}},
        {"echo hi; seta g_password x", {{1, "g_password"}}},
        {"say \"a;b\" ; rconpassword x", {{1, "rconpassword"}}},
        {"\r\n\r\nseta g_password x\r\nseta rconpassword y", {{3, "g_password"}, {4, "rconpassword"}}},
        {"/* old:\nseta rconpassword x\n*/ seta g_password y", {{3, "g_password"}}},
        // Set to nothing, commented out, only shown, or only said.
        {"seta rconpassword \"\"", {}},
        {"set rconpassword", {}},
        {"rconpassword", {}},
        {"// seta rconpassword secret", {}},
        {"//seta g_password x; seta sv_privatepassword y", {}},
        {"/* seta rconpassword x */", {}},
        {"say \"seta rconpassword x\"", {}},
        {"seta rconpasswordx y", {}},
        {"setaa rconpassword y", {}},
        {"seta sv_hostname \"rconpassword x\"", {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<int, std::string>> found;
        for (const ConfigSecret& secret : ConfigSecrets(c.text))
            found.push_back({secret.line, secret.setting});
        EXPECT_EQ(c.found, found) << c.text;
    }
}

TEST(PackageModEntry, RefusesWhatCannotNameARelease) {
    const std::string modDir = "c:\\quake3\\mymod";
    const struct {
        const char* version;
        const char* title;
        const char* folder;
        const char* problem;  // the start of the message; nullptr: accepted
    } cases[] = {
        {" 1.2 ", " My Mod ", "c:\\quake3\\mymod\\release", nullptr},
        {"1", "My Mod", "d:\\", nullptr},
        {"1", "My Mod", "\\\\server\\share\\releases", nullptr},
        {"", "My Mod", "c:\\r", "You must provide a version"},
        {"1", "  ", "c:\\r", "You must provide a version"},
        {"1 beta", "My Mod", "c:\\r", "The version must be one word"},
        {"1/2", "My Mod", "c:\\r", "The version must not contain"},
        {"1&2", "My Mod", "c:\\r", "The version must not contain"},
        {"1\x01", "My Mod", "c:\\r", "The version must not contain"},
        {"123456789012345678901234567890123456789012345", "My Mod", "c:\\r", "The version can be at most 44"},
        {"1", "My\tMod", "c:\\r", "The title must not contain"},
        {"1", "0123456789012345678901234567890123456789012345678", "c:\\r", "The title can be at most 48"},
        {"1", "My Mod", "release", "The release folder must be a whole path"},
        {"1", "My Mod", "c:\\quake3",
         "The release folder c:\\quake3 would put the pk3 into the mod's own folder"},
        {"1", "My Mod", "C:\\Quake3\\MyMod\\", "The release folder must be a folder of its own"},
    };
    for (const auto& c : cases) {
        std::string version, title, folder;
        const std::string problem =
            ReleaseEntryProblem("mymod", modDir, c.version, c.title, c.folder, version, title, folder);
        if (!c.problem) {
            EXPECT_EQ("", problem) << c.version << "|" << c.folder;
            EXPECT_EQ(fw::Trim(c.version), version);
            EXPECT_EQ(fw::Trim(c.title), title);
        } else {
            EXPECT_EQ(c.problem, problem.substr(0, std::string(c.problem).size()))
                << c.version << "|" << c.folder;
        }
    }
    EXPECT_EQ("zz-mymod-beta2.pk3", ReleasePk3Name("mymod", "Beta2"));
}

// A game folder with the installed source as project 1 and its stand-in
// toolchain in bin_nt, the templates deployed, and a mod made by New Mod,
// in the game's folder or apart from it.
class PackageModBase : public tarnwick_test::MainDialogTest {
protected:
    void Install(bool apart) {
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        for (char& c : name)
            if (c == '/') c = '-';
        // Below a folder with blanks, as the game's default folder is.
        root = "C:\\Program Files\\Tw Pack-" + name;
        RemoveTree(root);
        game = root + "\\game";
        const std::string source = game + "\\source";
        const std::string mods = apart ? root + "\\work" : game;
        for (const std::string& d : {root, game, mods, source, source + "\\game", source + "\\cgame",
                                     source + "\\ui", source + "\\q3_ui", mods + "\\bin_nt"})
            CreateDirectoryA(d.c_str(), nullptr);
        tarnwick_test::WriteMiniSource(
            source, "#include \"q_shared.h\"\n#include \"bg_public.h\"\n#define\tGAMEVERSION\t\"baseq3\"\n",
            "#define\tGAME_VERSION\t\t\"baseq3-1\"\n");
        std::string why;
        const std::string standins = tarnwick_test::ProgramDirectory() + "\\standins\\";
        // lcc's parts are lcc itself, which plays each by its name.
        for (const auto& tool : std::map<std::string, std::string>{{"lcc.exe", "lcc.exe"},
                                                                   {"q3cpp.exe", "lcc.exe"},
                                                                   {"q3rcc.exe", "lcc.exe"},
                                                                   {"q3asm.exe", "q3asm.exe"}})
            ASSERT_TRUE(
                tarnwick_test::PlaceProgram(standins + tool.second, mods + "\\bin_nt\\" + tool.first, why))
                << why;
        log = root + "\\standins.log";
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LOG", log));
        environment.push_back(std::make_unique<ScopedEnvironment>("STANDIN_LCC_BUILD", "original"));

        dlg.m_strGameDir = game;
        dlg.m_strSourceDir = source;
        ASSERT_TRUE(dlg.DeployTemplates());
        WriteProject(1, source, "Quake III Original Source", 0);
        project = mods + "\\mymod";
        WriteProject(2, project, "My Mod", 1);
        dlg.LoadProjects();
        ASSERT_TRUE(dlg.EnsureDirectory(project, false));
        for (const char* sub : {"\\game", "\\cgame", "\\ui"})
            ASSERT_TRUE(dlg.EnsureDirectory(project + sub, false));
        ASSERT_TRUE(dlg.CopySourceTree(source, project));
        ASSERT_TRUE(dlg.WriteAssemblerFiles(project));
        ASSERT_TRUE(dlg.WriteSubprojectBatches(project));
        dlg.StampGameVersion(project);  // leaves the .bak backups of the headers
        modDir = game + "\\mymod";
    }

    void TearDown() override {
        environment.clear();
        RemoveTree(root);
        MainDialogTest::TearDown();
    }

    // File > Package Mod with the dialog's script; the dialog's defaults
    // are checked on the way.
    void Package(std::function<void(ModalRun&)> script, std::function<void()> thenExpect = nullptr) {
        SelectProject(2);
        person.ExpectModal(IDD_PACKAGE_MOD, [=](ModalRun& run) {
            EXPECT_EQ("1", run.Text(IDC_PACKAGE_VERSION));
            EXPECT_EQ("My Mod", run.Text(IDC_PACKAGE_TITLE));
            EXPECT_EQ(modDir + "\\release", run.Text(IDC_PACKAGE_FOLDER));
            script(run);
        });
        if (thenExpect) thenExpect();
        dlg.OnPackageMod();
    }
    static void ClickOk(ModalRun& run) { run.Click(IDOK); }
    // The final message up to the size, which the test reads back.
    std::string Released(int files = 8) const {
        return "The release of mymod version 1 is in " + modDir +
               "\\release: mymod-1.zip to upload, and in mymod the "
               "pk3 zz-mymod-1.pk3 of " +
               std::to_string(files) + " files, ";
    }
    // The message's end for the pk3 as read back.
    static std::string ReleasedEnd(const ReadBack& pk3) {
        unsigned long long total = 0;
        for (const auto& entry : pk3.contents) total += entry.second.size();
        return SizeText(total) +
               ", with description.txt, to copy into the game's folder. mymod-1.txt lists what went in.";
    }
    bool BuildRan() const { return Exists(log); }

    std::string root, game, project, modDir, log;
    std::vector<std::unique_ptr<ScopedEnvironment>> environment;
};

// What the game reads, put into the mod's folder, and what it must not
// find in a release, beside it.
const std::map<std::string, std::string> kAssets = {
    {"maps\\q3dm1x.bsp", "IBSP map"},
    {"Textures\\MyMod\\Wall.TGA", std::string(3000, 't')},
    {"scripts\\mymod.shader", "textures/mymod/wall { }\r\n"},
    {"sound\\fire.wav", Noise(5000, 3)},
    {"ui\\menus.txt", "{ loadMenu { \"ui/main.menu\" } }\r\n"},
};
const char* const kLeftovers[] = {
    "q3config.cfg",
    "autoexec.cfg",
    "qconsole.log",
    "Q3Config_Server.cfg",
    "screenshots\\shot0001.jpg",
    "demos\\demo1.dm_68",
    "zz-mymod-dev.pk3dir\\vm\\cgame.qvm",
    "zz-mymod-0.pk3",
    ".vscode\\tasks.json",
    "vm\\game.map",
    // A debug build's native modules, one set aside while a game held it.
    "qagamex86_64.dll",
    "cgamex86_64-aside-1.dll",
    "ui.dll",
    "qagamex86_64.PDB",
    "cgamex86_64.so",
    "uix86_64.dylib",
    // Editors' backups and swap files.
    "scripts\\mymod.shader~",
    "scripts\\mymod.shader.swp",
    "ui\\menus.tmp",
    "Construct",
    "game\\Conscript",
    "game\\game.def",
    "q3_ui\\q3_ui.vcproj",
    "quake3.sln",
    "release\\old\\notes.txt",
    // The shared sources of ioquake3's and OpenArena's code, the build's
    // log and the source's description.
    "qcommon\\q_shared.c",
    "qcommon\\q_shared.h",
    "botlib\\botlib.h",
    "client\\keycodes.h",
    "renderercommon\\tr_types.h",
    "renderer\\tr_types.h",
    "compile.log",
    "gamecode.dat",
};

struct Layout {
    const char* name;
    bool apart;
};
void PrintTo(const Layout& layout, std::ostream* out) {
    *out << layout.name;
}

class PackageMod : public PackageModBase, public ::testing::WithParamInterface<Layout> {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        Install(GetParam().apart);
        for (const auto& asset : kAssets) Put(modDir + "\\" + asset.first, asset.second);
        for (const char* leftover : kLeftovers) Put(modDir + "\\" + leftover, "leftover");
    }
};
INSTANTIATE_TEST_SUITE_P(Layouts, PackageMod,
                         ::testing::Values(Layout{"InTheGameFolder", false},
                                           Layout{"ApartFromTheGame", true}),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

TEST_P(PackageMod, ReleasesTheModulesAndTheModsFilesOnly) {
    Package(ClickOk, [this] { person.ExpectMessageStart(Released()); });

    const std::string release = modDir + "\\release";
    const ReadBack pk3 = ReadZip(release + "\\mymod\\zz-mymod-1.pk3");
    std::vector<std::string> expected = {
        "maps/q3dm1x.bsp", "scripts/mymod.shader", "sound/fire.wav", "textures/mymod/wall.tga",
        "ui/menus.txt",    "vm/cgame.qvm",         "vm/qagame.qvm",  "vm/ui.qvm"};
    EXPECT_EQ(expected, pk3.names);
    ASSERT_EQ(1u, person.messages.size());
    EXPECT_EQ(Released() + ReleasedEnd(pk3), person.messages[0].text);
    for (const auto& asset : kAssets)
        EXPECT_EQ(asset.second, pk3.contents.at(fw::Replace(fw::MakeLower(asset.first), "\\", "/")));
    for (const char* module : kReleaseModules) {
        const std::string built = ReadBytes(modDir + "\\vm\\" + module);
        EXPECT_FALSE(built.empty()) << module;
        EXPECT_EQ(built, pk3.contents.at(std::string("vm/") + module));
    }
    // The game module under the name the engine loads.
    EXPECT_EQ(
        fw::Replace(tarnwick_test::ModuleListing(modDir + "\\vm\\game.qvm"), "\\game.qvm", "\\qagame.qvm"),
        tarnwick_test::ModuleListing(modDir + "\\vm\\qagame.qvm"));
    EXPECT_EQ("My Mod", ReadBytes(release + "\\mymod\\description.txt"));

    const ReadBack upload = ReadZip(release + "\\mymod-1.zip");
    EXPECT_EQ((std::vector<std::string>{"mymod/description.txt", "mymod/zz-mymod-1.pk3"}), upload.names);
    EXPECT_EQ(ReadBytes(release + "\\mymod\\zz-mymod-1.pk3"), upload.contents.at("mymod/zz-mymod-1.pk3"));
    EXPECT_EQ("My Mod", upload.contents.at("mymod/description.txt"));
    // The pk3 stays out of the mod's folder, where it would hide later builds.
    EXPECT_FALSE(Exists(modDir + "\\zz-mymod-1.pk3"));
}

TEST_P(PackageMod, AnExistingReleaseIsReplacedOnlyAfterAskingAndComesOutTheSame) {
    Package(ClickOk, [this] { person.ExpectMessageStart(Released()); });
    const std::string pk3 = modDir + "\\release\\mymod\\zz-mymod-1.pk3";
    const std::string first = ReadBytes(pk3), firstUpload = ReadBytes(modDir + "\\release\\mymod-1.zip");
    const std::string before = tarnwick_test::DumpDirectory(modDir + "\\release", true);
    const std::string question =
        "A release of mymod version 1 is already in " + modDir + "\\release. Replace it?";

    // A module gone: a build would make it again.
    const std::string ui = modDir + "\\vm\\ui.qvm";
    DeleteFileA(ui.c_str());
    Package(ClickOk, [&] { person.ExpectMessage(question, IDNO); });
    EXPECT_EQ(before, tarnwick_test::DumpDirectory(modDir + "\\release", true));
    EXPECT_FALSE(Exists(ui)) << "No runs no build";

    Sleep(2100);  // a later time on any file system, which must not show in the bytes
    Package(ClickOk, [&] { person.ExpectMessage(question, IDYES).ExpectMessageStart(Released()); });
    EXPECT_TRUE(Exists(ui));
    EXPECT_EQ(first, ReadBytes(pk3));
    EXPECT_EQ(firstUpload, ReadBytes(modDir + "\\release\\mymod-1.zip"));
}

// The files below `folder`, each with its size and time (a folder's own
// time changes whenever a file comes and goes in it).
std::string FilesBelow(const std::string& folder, const std::string& prefix = std::string()) {
    std::string all;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA((folder + "\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return all;
    do {
        const std::string name = data.cFileName;
        if (name == "." || name == "..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            all += FilesBelow(folder + "\\" + name, prefix + name + "\\");
        else
            all += prefix + name + " " + std::to_string(data.nFileSizeLow) + " " +
                   std::to_string(data.ftLastWriteTime.dwLowDateTime) + "\n";
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return all;
}

class PackageModGit : public PackageModBase {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        Install(false);
    }
};

// A mod as authors keep it: in the game's folder, under git (committed and
// packed, so that .git holds pack-<40 hex>.idx, a name of 67 characters),
// with what an author's folder gathers beside the sources: a backup of
// Add File, a part file left by a crash, the system's files, the CD key
// and console history the game writes, bot files and a font, a name in
// capital letters, and an earlier release unpacked into a folder of its
// own.
TEST_F(PackageModGit, AModUnderGitReleasesWhatTheGameReadsAndTheRepositoryKeepsEverySource) {
    ASSERT_TRUE(WriteGitIgnore(project, game));
    const std::map<std::string, std::string> shipped = {
        {"maps\\q3dm1x.bsp", "IBSP map"},
        {"Textures\\MyMod\\Wall.TGA", std::string(3000, 't')},
        {"scripts\\mymod.shader", "textures/mymod/wall { }\r\n"},
        {"botfiles\\bots\\mybot_c.c", "chat \"mybot\" { }\r\n"},
        {"botfiles\\bots\\mybot_w.c", "#include \"inv.h\"\r\n"},
        {"botfiles\\inv.h", "#define INVENTORY_NONE 0\r\n"},
        {"fonts\\fontImage_12.dat", Noise(2000, 5)},
    };
    const char* const leftOut[] = {
        "game\\game.bat.bak1",
        "game\\game.q3asm.bak12",
        "scripts\\mymod.shader.4242.part",
        "Textures\\MyMod\\Thumbs.db",
        "desktop.ini",
        ".DS_Store",
        "q3key",
        "q3history",
        "notes.c",
        "ui\\extra.dat",
        "old\\mymod-0.9.zip",
        "old\\mymod-0.9.txt",
        "old\\mymod\\zz-mymod-0.9.pk3",
        "old\\mymod\\description.txt",
    };
    for (const auto& file : shipped) Put(modDir + "\\" + file.first, file.second);
    for (const char* file : leftOut) Put(modDir + "\\" + file, "left out");
    const LinuxRun git = RunOnLinux(
        project,
        "git init -q && git add -A && git -c user.name=Author -c user.email=author@example.invalid commit -q "
        "-m 'The mod' && git gc -q && ls .git/objects/pack/ && git ls-files");
    ASSERT_TRUE(git.ended && git.code == 0) << git.output;
    EXPECT_NE(std::string::npos, git.output.find(".idx")) << git.output;
    // Every source is in the repository, the system-call stubs among them.
    for (const char* source : {"game/g_syscalls.asm", "cgame/cg_syscalls.asm", "ui/ui_syscalls.asm",
                               "game/g_main.c", "cgame/cg_main.c", "game/game.q3asm", "game/game.bat",
                               "compile.bat", ".gitignore", "botfiles/inv.h"})
        EXPECT_NE(std::string::npos, git.output.find(std::string("\n") + source + "\n")) << source;
    for (const char* backup : {"game/game.bat.bak1", "q3key", "q3history", ".part"})
        EXPECT_EQ(std::string::npos, git.output.find(backup)) << backup;

    {
        // A file that another program holds stops the release before the
        // build, named.
        tarnwick_test::HeldFile held(modDir + "\\maps\\q3dm1x.bsp");
        ASSERT_TRUE(held.held());
        Package(ClickOk, [&] { person.ExpectMessageStart("Nothing was packaged: "); });
        ASSERT_EQ(1u, person.messages.size());
        EXPECT_NE(std::string::npos, person.messages[0].text.find(modDir + "\\maps\\q3dm1x.bsp"))
            << person.messages[0].text;
        EXPECT_FALSE(BuildRan());
        EXPECT_FALSE(Exists(modDir + "\\release"));
    }
    person.messages.clear();

    Package(ClickOk, [this] { person.ExpectMessageStart(Released(10)); });
    const std::string release = modDir + "\\release";
    const ReadBack pk3 = ReadZip(release + "\\mymod\\zz-mymod-1.pk3");
    EXPECT_EQ(
        (std::vector<std::string>{"botfiles/bots/mybot_c.c", "botfiles/bots/mybot_w.c", "botfiles/inv.h",
                                  "fonts/fontimage_12.dat", "maps/q3dm1x.bsp", "scripts/mymod.shader",
                                  "textures/mymod/wall.tga", "vm/cgame.qvm", "vm/qagame.qvm", "vm/ui.qvm"}),
        pk3.names);
    for (const auto& file : shipped)
        EXPECT_EQ(file.second, pk3.contents.at(fw::Replace(fw::MakeLower(file.first), "\\", "/")));
    ASSERT_EQ(1u, person.messages.size());
    EXPECT_EQ(Released(10) + ReleasedEnd(pk3), person.messages[0].text);

    // The listing names every entry with its size and CRC.
    const std::string listing = ReadBytes(release + "\\mymod-1.txt");
    for (const auto& entry : pk3.contents) {
        char line[96];
        snprintf(line, sizeof line, "%08lx  %10lu  %s\r\n",
                 crc32(0, reinterpret_cast<const Bytef*>(entry.second.data()),
                       static_cast<uInt>(entry.second.size())),
                 static_cast<unsigned long>(entry.second.size()), entry.first.c_str());
        EXPECT_NE(std::string::npos, listing.find(line)) << line << listing;
    }
    EXPECT_EQ(0u, listing.find("zz-mymod-1.pk3: 10 files, ")) << listing;

    // The game's own readers take it: unzip checks every entry.
    const LinuxRun unzip = RunOnLinux(release, "unzip -t mymod/zz-mymod-1.pk3 && unzip -t mymod-1.zip");
    EXPECT_TRUE(unzip.ended && unzip.code == 0) << unzip.output;
    EXPECT_NE(std::string::npos,
              unzip.output.find("No errors detected in compressed data of mymod/zz-mymod-1.pk3"))
        << unzip.output;

    // What the build and the release made is ignored: git finds no file
    // it does not know.
    const LinuxRun status = RunOnLinux(project, "git status --porcelain --untracked-files=all");
    EXPECT_TRUE(status.ended && status.code == 0) << status.output;
    EXPECT_EQ(std::string::npos, ("\n" + status.output).find("\n??")) << status.output;
}

// Links lead out of the mod: to a folder of the person's elsewhere, and back
// to a folder of the mod itself. Made on the Linux side, where Wine shows a
// link to a folder as a reparse point, as Windows shows a junction or a
// symbolic link. (Wine 8 shows a Linux link to a file as a plain file.)
TEST_F(PackageModGit, LinksAreNotFollowedAndWhatTheyLeftOutIsNamed) {
    const std::string elsewhere = root + "\\elsewhere";
    Put(elsewhere + "\\shared\\textures\\stone.tga", "the person's other work");
    Put(modDir + "\\maps\\q3dm1x.bsp", "IBSP map");
    const LinuxRun links =
        RunOnLinux(modDir, "ln -s '" + UnixPath(elsewhere + "\\shared") + "' Shared && ln -s maps mapsagain");
    ASSERT_TRUE(links.ended && links.code == 0) << links.output;
    for (const char* link : {"\\Shared", "\\mapsagain"})
        ASSERT_NE(0u, GetFileAttributesA((modDir + link).c_str()) & FILE_ATTRIBUTE_REPARSE_POINT) << link;

    Package(ClickOk, [&] { person.ExpectMessageStart(Released(4)); });
    const std::string release = modDir + "\\release";
    const ReadBack pk3 = ReadZip(release + "\\mymod\\zz-mymod-1.pk3");
    EXPECT_EQ((std::vector<std::string>{"maps/q3dm1x.bsp", "vm/cgame.qvm", "vm/qagame.qvm", "vm/ui.qvm"}),
              pk3.names);
    ASSERT_EQ(1u, person.messages.size());
    EXPECT_EQ(Released(4) + ReleasedEnd(pk3) +
                  " Links are not followed, so these were left out: Shared\\, mapsagain\\.",
              person.messages[0].text);
    const std::string listing = ReadBytes(release + "\\mymod-1.txt");
    EXPECT_NE(std::string::npos,
              listing.find("\r\nLeft out, as links are not followed:\r\n   Shared\\\r\n   mapsagain\\\r\n"))
        << listing;
    // What they lead to is as it was.
    EXPECT_EQ("the person's other work", ReadBytes(elsewhere + "\\shared\\textures\\stone.tga"));
    EXPECT_EQ("IBSP map", ReadBytes(modDir + "\\maps\\q3dm1x.bsp"));
}

TEST_F(PackageModGit, NewModStartsTheModWithItsGitIgnore) {
    const std::string made = fw::MakeLower(game + "\\newmod");
    Put(game + "\\quake3.exe", "");  // what the launcher starts
    SelectProject(1);
    person.ExpectModal(IDD_CREATE_MOD, [=](ModalRun& run) {
        run.SetText(IDC_MOD_NAME, "New Mod");
        run.SetText(IDC_MOD_DIRECTORY, made);
        run.SetCheck(IDC_ALTER_VERSION, BST_UNCHECKED);
        run.Click(IDC_CREATE_OK);
    });
    person.ExpectMessage("Directory " + made + " does not exist. Create?", IDYES);
    dlg.OnCreateMod();
    // The mod lies in the game's folder: its own vm folder is the build's.
    EXPECT_EQ(GitIgnoreText(made, game), ReadBytes(made + "\\.gitignore"));
    EXPECT_NE(std::string::npos, ReadBytes(made + "\\.gitignore").find("\n/vm/\n"));
    RemoveTree(made);
}

class PackageModRefused : public PackageModBase {
protected:
    void SetUp() override {
        MainDialogTest::SetUp();
        Install(false);
        Put(modDir + "\\maps\\q3dm1x.bsp", "IBSP map");
    }
    void ExpectNothingWritten() {
        EXPECT_FALSE(Exists(modDir + "\\release"));
        EXPECT_EQ(before, tarnwick_test::DumpDirectory(modDir, true));
    }
    std::string before;
};

TEST_F(PackageModRefused, ALongNameIsNamedAndNothingIsBuiltOrWritten) {
    const std::string name = "textures/mymod/" + std::string(45, 'w') + ".tga";  // 64 characters
    Put(modDir + "\\" + fw::Replace(name, "/", "\\"), "long");
    before = tarnwick_test::DumpDirectory(modDir, true);
    Package(ClickOk, [&] {
        person.ExpectMessage("Nothing was packaged: " + name +
                             " is 64 characters long; the game keeps no more than 63 of a name in a pk3.");
    });
    EXPECT_FALSE(BuildRan());
    ExpectNothingWritten();
}

TEST_F(PackageModRefused, AConfigurationThatSetsAPasswordIsNamedAndNothingIsBuiltOrWritten) {
    Put(modDir + "\\server.cfg",
        "seta sv_hostname \"My Mod\"\r\n// seta rconpassword \"old\"\r\nseta g_password \"\"\r\n"
        "seta rconPassword \"hunter2\"\r\n");
    Put(modDir + "\\maps\\q3dm1x.cfg", "set g_gametype 4; sv_privatePassword friends\r\n");
    Put(modDir + "\\bots.cfg", "seta bot_minplayers 4\r\n");
    before = tarnwick_test::DumpDirectory(modDir, true);
    Package(ClickOk, [&] {
        person.ExpectMessage(
            "Nothing was packaged: a configuration in the mod sets a password, which would go to everyone "
            "who "
            "downloads the release:\r\n" +
            modDir + "\\maps\\q3dm1x.cfg, line 1: sv_privatePassword\r\n" + modDir +
            "\\server.cfg, line 4: rconPassword\r\nRemove those lines, or leave the value empty, and package "
            "again.");
    });
    EXPECT_FALSE(BuildRan());
    ExpectNothingWritten();
}

TEST_F(PackageModRefused, AFailedBuildPacksNothingAndShowsItsLastLines) {
    WriteBytes(project + "\\game\\g_main.c",
               ReadBytes(project + "\\game\\g_main.c") + "#error STANDIN_FAIL\n");
    Package(ClickOk, [this] {
        person.ExpectMessageStart(
            "The build of mymod failed, so nothing was packaged. Its last lines:\r\n\r\n");
    });
    ASSERT_EQ(1u, person.messages.size());
    const std::string& text = person.messages[0].text;
    EXPECT_NE(std::string::npos, text.find("BUILD FAILED: game: ")) << text;
    EXPECT_FALSE(Exists(modDir + "\\release"));
}

TEST_F(PackageModRefused, AReleaseThatFailsAtItsLastFileLeavesTheOneBeforeAsItWas) {
    Package(ClickOk, [this] { person.ExpectMessageStart(Released(4)); });
    const std::string release = modDir + "\\release";
    const std::string files[] = {release + "\\mymod\\zz-mymod-1.pk3", release + "\\mymod\\description.txt",
                                 release + "\\mymod-1.zip", release + "\\mymod-1.txt"};
    std::map<std::string, std::string> before;
    for (const std::string& file : files) before[file] = ReadBytes(file);
    const std::string dump = FilesBelow(release);

    // The next release of the same version, with a new map and title, while
    // another program has the listing of before open.
    Put(modDir + "\\maps\\q3dm2x.bsp", "IBSP second map");
    {
        tarnwick_test::HeldFile held(files[3]);
        ASSERT_TRUE(held.held());
        person.messages.clear();
        Package(
            [](ModalRun& run) {
                run.SetText(IDC_PACKAGE_TITLE, "My Mod, Second Edition");
                run.Click(IDOK);
            },
            [&] {
                person
                    .ExpectMessage("A release of mymod version 1 is already in " + release + ". Replace it?",
                                   IDYES)
                    .ExpectMessageStart("The release was not made. ");
            });
        ASSERT_EQ(2u, person.messages.size());
        const std::string& text = person.messages[1].text;
        EXPECT_NE(std::string::npos, text.find(files[3])) << text;
        EXPECT_NE(std::string::npos,
                  text.find("Nothing of the release was put in place; what was there is as it was."))
            << text;
    }
    // Every file of before, byte for byte, and nothing beside them.
    for (const std::string& file : files) EXPECT_EQ(before[file], ReadBytes(file)) << file;
    EXPECT_EQ(dump, FilesBelow(release));

    // Once the listing is free, the release goes through whole.
    person.messages.clear();
    Package(ClickOk, [&] {
        person.ExpectMessage("A release of mymod version 1 is already in " + release + ". Replace it?", IDYES)
            .ExpectMessageStart(Released(5));
    });
    EXPECT_NE(std::string::npos, ReadBytes(files[3]).find("maps/q3dm2x.bsp"));
    EXPECT_EQ(ReadZip(files[0]).contents.at("maps/q3dm2x.bsp"), "IBSP second map");
}

// A release of the same version put back after a failure: the listing of
// before cannot go back, since a file of its name in other letter case
// came into the folder from the Linux side (Windows sees one name, Linux
// two). The message says where it lies, and no longer that all is as it
// was; nothing is lost.
TEST_F(PackageModRefused, AFileThatCannotBePutBackIsNamedWithWhereItLies) {
    Package(ClickOk, [this] { person.ExpectMessageStart(Released(4)); });
    const std::string release = modDir + "\\release";
    const std::string files[] = {release + "\\mymod\\zz-mymod-1.pk3", release + "\\mymod\\description.txt",
                                 release + "\\mymod-1.zip", release + "\\mymod-1.txt"};
    std::map<std::string, std::string> before;
    for (const std::string& file : files) before[file] = ReadBytes(file);
    const LinuxRun copy = RunOnLinux(release, "cp mymod-1.txt MYMOD-1.TXT");
    ASSERT_TRUE(copy.ended && copy.code == 0) << copy.output;

    person.messages.clear();
    Package(ClickOk, [&] {
        person.ExpectMessage("A release of mymod version 1 is already in " + release + ". Replace it?", IDYES)
            .ExpectMessageStart("The release was not made. ");
    });
    ASSERT_EQ(2u, person.messages.size());
    const std::string& text = person.messages[1].text;
    const std::string aside = fw::PartFileName(files[3]) + ".was";
    EXPECT_NE(std::string::npos, text.find(" Not every file could be put back:\r\n" + files[3] +
                                           ": the file that was there now lies at " + aside + "."))
        << text;
    EXPECT_EQ(std::string::npos, text.find("as it was")) << text;
    EXPECT_EQ(before[files[3]], ReadBytes(aside));
    for (int i = 0; i < 3; ++i) EXPECT_EQ(before[files[i]], ReadBytes(files[i])) << files[i];
}

// What stood in the release's place before and cannot be removed once the
// new release is in: here a folder of the name of description.txt. The
// release is made, and the message says where the old one lies.
TEST_F(PackageModRefused, WhatWasThereAndCannotBeRemovedIsNamedWithWhereItLies) {
    Package(ClickOk, [this] { person.ExpectMessageStart(Released(4)); });
    const std::string release = modDir + "\\release", description = release + "\\mymod\\description.txt";
    ASSERT_TRUE(DeleteFileA(description.c_str()));
    Put(description + "\\notes.txt", "kept");

    person.messages.clear();
    Package(ClickOk, [&] {
        person.ExpectMessage("A release of mymod version 1 is already in " + release + ". Replace it?", IDYES)
            .ExpectMessageStart(Released(4));
    });
    ASSERT_EQ(2u, person.messages.size());
    const std::string aside = fw::PartFileName(description) + ".was";
    const std::string& text = person.messages[1].text;
    EXPECT_NE(
        std::string::npos,
        text.find(" lists what went in. The files of the release before could not all be removed:\r\n" +
                  description + ": the new release's file is in its place; the one that was there lies at " +
                  aside + "."))
        << text;
    EXPECT_EQ("My Mod", ReadBytes(description));
    EXPECT_EQ("kept", ReadBytes(aside + "\\notes.txt"));
}

// A release's folder goes into the game whole: an earlier release left in
// it would go in too, and the game runs the pk3 later in name order
// (zz-mymod-0.9 before zz-mymod-0.10). It moves up, beside its upload.
TEST_F(PackageModRefused, AnEarlierReleaseLeavesTheFolderThatGoesIntoTheGame) {
    const std::string release = modDir + "\\release";
    for (const char* version : {"0.9", "0.10"}) {
        SelectProject(2);
        person.ExpectModal(IDD_PACKAGE_MOD, [=](ModalRun& run) {
            run.SetText(IDC_PACKAGE_VERSION, version);
            run.Click(IDOK);
        });
        person.ExpectMessageStart("The release of mymod version " + std::string(version));
        dlg.OnPackageMod();
    }
    const std::string message = person.messages.back().text;
    EXPECT_NE(
        std::string::npos,
        message.find(" An earlier release would have gone into the game beside this one and could run in "
                     "its place, so it was moved from mymod up into " +
                     release + ": zz-mymod-0.9.pk3."))
        << message;
    EXPECT_TRUE(Exists(release + "\\mymod\\zz-mymod-0.10.pk3"));
    EXPECT_FALSE(Exists(release + "\\mymod\\zz-mymod-0.9.pk3"));
    EXPECT_TRUE(Exists(release + "\\zz-mymod-0.9.pk3"));

    // One that cannot move (its name is taken there) is named, and stays.
    WriteBytes(release + "\\mymod\\zz-mymod-0.8.pk3", "an older release");
    WriteBytes(release + "\\zz-mymod-0.8.pk3", "a copy");
    SelectProject(2);
    person.ExpectModal(IDD_PACKAGE_MOD, [=](ModalRun& run) {
        run.SetText(IDC_PACKAGE_VERSION, "0.11");
        run.Click(IDOK);
    });
    person.ExpectMessageStart("The release of mymod version 0.11");
    dlg.OnPackageMod();
    const std::string again = person.messages.back().text;
    EXPECT_NE(std::string::npos, again.find("zz-mymod-0.10.pk3.")) << again;
    EXPECT_NE(std::string::npos, again.find(" Take these earlier releases out of " + release +
                                            "\\mymod before "
                                            "you copy it into the game, or the game may run their modules in "
                                            "place of this release's:\r\n" +
                                            release + "\\mymod\\zz-mymod-0.8.pk3 ("))
        << again;
    EXPECT_EQ("an older release", ReadBytes(release + "\\mymod\\zz-mymod-0.8.pk3"));
}

TEST_F(PackageModRefused, CancelWritesNothingAndTheOriginalSourceHasNoRelease) {
    before = tarnwick_test::DumpDirectory(modDir, true);
    Package([](ModalRun& run) { run.Click(IDCANCEL); });
    Package([](ModalRun& run) { run.Escape(); });
    // Browse fills the folder box; a cancelled browser leaves it; both
    // start at the mod's folder in the game.
    Package(
        [this](ModalRun& run) {
            run.Click(IDC_PACKAGE_BROWSE);
            EXPECT_EQ("D:\\Releases", run.Text(IDC_PACKAGE_FOLDER));
            run.Click(IDC_PACKAGE_BROWSE);
            EXPECT_EQ("D:\\Releases", run.Text(IDC_PACKAGE_FOLDER));
            EXPECT_EQ((std::vector<std::string>{modDir, modDir}), person.folderStarts);
            run.Click(IDCANCEL);
        },
        [this] { person.ExpectFolder("D:\\Releases").ExpectFolder(""); });
    // A refused entry keeps the dialog open with what was typed.
    Package(
        [](ModalRun& run) {
            run.SetText(IDC_PACKAGE_VERSION, "1 final");
            run.Click(IDOK);
            EXPECT_FALSE(run.Ended());
            EXPECT_EQ("1 final", run.Text(IDC_PACKAGE_VERSION));
            run.Click(IDCANCEL);
        },
        [this] {
            person.ExpectMessage(
                "The version must be one word, no whitespace: it becomes part of the pk3's name.");
        });
    EXPECT_FALSE(BuildRan());
    ExpectNothingWritten();

    // The source is known by its folder, whatever number the store gave it.
    WriteProject(7, dlg.m_strSourceDir + "\\", "Source again", 0);
    dlg.LoadProjects();
    for (const int number : {1, 7}) {
        SelectProject(number);
        person.ExpectMessage(
            "The original Quake source is not a mod and has no release. Select a mod to package.");
        dlg.OnPackageMod();
    }
}

TEST(GitIgnore, NamesWhatTheBuildAndTheGameMakeNeverASource) {
    const std::string common =
        "/zz-mymod-dev.pk3dir/\n/release/\nq3config.cfg\n*.log\nq3key\nq3history\nscreenshots/\ndemos/\n"
        "*.bak*\n*.part\n";
    const std::string subprojects = "/ui/vm/\n/cgame/vm/\n/game/vm/\n";
    const std::string inGame = GitIgnoreText("C:\\Games\\Quake3\\mymod", "C:\\Games\\Quake3");
    EXPECT_NE(std::string::npos, inGame.find(subprojects + "/vm/\n" + common)) << inGame;
    const std::string apart = GitIgnoreText("C:\\Work\\mymod", "C:\\Games\\Quake3");
    EXPECT_NE(std::string::npos, apart.find(subprojects + common)) << apart;
    EXPECT_EQ(std::string::npos, apart.find("\n/vm/\n")) << apart;
    // No pattern names assembly: the system-call stubs are sources.
    EXPECT_EQ(std::string::npos, apart.find("asm\n")) << apart;
    EXPECT_NE(std::string::npos,
              GitIgnoreText("C:\\Work\\my[mod]", "").find("/zz-my\\[mod\\]-dev.pk3dir/\n"));

    // A .gitignore of the author's own stays as it is.
    TempDir dir;
    Put(dir / ".gitignore", "mine\n");
    EXPECT_TRUE(WriteGitIgnore(dir.path(), "C:\\Games"));
    EXPECT_EQ("mine\n", ReadBytes(dir / ".gitignore"));
}

}  // namespace

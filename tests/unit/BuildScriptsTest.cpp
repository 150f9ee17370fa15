#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "app/TarnwickDlg.h"
#include "framework/FileFind.h"
#include "play/Launcher.h"
#include "support/ScriptedInteraction.h"
#include "support/TempDir.h"

namespace {

using tarnwick_test::ReadBytes;
using tarnwick_test::ScriptedInteraction;
using tarnwick_test::TempDir;
using tarnwick_test::WriteBytes;

// A project directory named mymod with its three subproject directories and
// their templates, and a game directory named Quake3 beside it.
class BuildScripts : public ::testing::Test {
protected:
    BuildScripts() : dir(tmp / "mymod"), game(tmp / "Quake3") {
        CreateDirectoryA(dir.c_str(), nullptr);
        CreateDirectoryA(game.c_str(), nullptr);
        for (const char* sub : {"ui", "cgame", "game"}) {
            CreateDirectoryA((dir + "\\" + sub).c_str(), nullptr);
            WriteBytes(dir + "\\build" + sub + ".dat",
                       std::string(sub) + "_main\r\n..\\" + sub + "_syscalls\r\n");
            WriteBytes(dir + "\\" + sub + ".dat", std::string("@md vm\r\n@cd vm\r\ncall ..\\compile ../") +
                                                      sub + "_main.c\r\n@if errorlevel 1 goto quit\r\n");
        }
        // The game folder as installed holds the game.
        WriteBytes(game + "\\quake3.exe", "MZ");
        dlg.m_strGameDir = game;
    }

    // The first line of a q3asm project file of the mod.
    std::string OutputLine(const std::string& sub) const {
        return "-o \"" + game + "\\mymod\\vm\\" + sub + ".qvm\"\r\n";
    }

    std::string Generated(const std::string& sub, const std::string& extension) const {
        return ReadBytes(dir + "\\" + sub + "\\" + sub + extension);
    }
    bool Exists(const std::string& sub, const std::string& extension) const {
        return fw::FileFind::Exists(dir + "\\" + sub + "\\" + sub + extension);
    }

    TempDir tmp;
    std::string dir;
    std::string game;
    CTarnwickDlg dlg;
};

TEST_F(BuildScripts, ProjectFilesStartWithTheOutputLineThenTheListUnchanged) {
    ScriptedInteraction person;
    ASSERT_TRUE(dlg.WriteAssemblerFiles(dir));
    for (const char* sub : {"ui", "cgame", "game"})
        EXPECT_EQ(OutputLine(sub) + sub + "_main\r\n..\\" + sub + "_syscalls\r\n", Generated(sub, ".q3asm"));
    EXPECT_TRUE(person.messages.empty());
}

TEST_F(BuildScripts, BatchesAreTheTemplateThenTheAssemblerCallAndQuitLabelWithoutFinalLineEnd) {
    WriteBytes(dir + "\\cgame.dat", "");
    WriteBytes(dir + "\\game.dat", "@rem no line end");
    ScriptedInteraction person;
    ASSERT_TRUE(dlg.WriteSubprojectBatches(dir));
    EXPECT_EQ(
        "@md vm\r\n@cd vm\r\ncall ..\\compile ../ui_main.c\r\n@if errorlevel 1 goto quit\r\n"
        "\r\nq3asm -f ../ui\r\n:quit\r\ncd ..",
        Generated("ui", ".bat"));
    EXPECT_EQ("\r\nq3asm -f ../cgame\r\n:quit\r\ncd ..", Generated("cgame", ".bat"));
    EXPECT_EQ("@rem no line end\r\nq3asm -f ../game\r\n:quit\r\ncd ..", Generated("game", ".bat"));
    EXPECT_TRUE(person.messages.empty());
}

// A file that would come out the same is not written again: the build goes
// by the files' times, and would link a module anew for an unchanged list.
// One that would differ, even by a byte at its end, is.
TEST_F(BuildScripts, AFileThatWouldComeOutTheSameKeepsItsTime) {
    ScriptedInteraction person;
    ASSERT_TRUE(dlg.WriteAssemblerFiles(dir));
    ASSERT_TRUE(dlg.WriteSubprojectBatches(dir));
    const FILETIME old = {0x12345678, 0x01d00000};
    auto setTime = [&](const std::string& path) {
        HANDLE file = CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, file);
        SetFileTime(file, nullptr, nullptr, &old);
        CloseHandle(file);
    };
    auto time = [](const std::string& path) {
        WIN32_FILE_ATTRIBUTE_DATA data = {};
        GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data);
        return data.ftLastWriteTime;
    };
    for (const char* sub : {"ui", "cgame", "game"})
        for (const char* extension : {".q3asm", ".bat"}) setTime(dir + "\\" + sub + "\\" + sub + extension);
    WriteBytes(dir + "\\buildgame.dat", ReadBytes(dir + "\\buildgame.dat") + "g_new\r\n");

    ASSERT_TRUE(dlg.WriteAssemblerFiles(dir));
    ASSERT_TRUE(dlg.WriteSubprojectBatches(dir));
    for (const char* sub : {"ui", "cgame", "game"}) {
        for (const char* extension : {".q3asm", ".bat"}) {
            const FILETIME now = time(dir + "\\" + sub + "\\" + sub + extension);
            const bool rewritten = std::string(sub) == "game" && std::string(extension) == ".q3asm";
            EXPECT_EQ(rewritten, CompareFileTime(&old, &now) != 0) << sub << extension;
        }
    }
    EXPECT_EQ(OutputLine("game") + "game_main\r\n..\\game_syscalls\r\ng_new\r\n",
              Generated("game", ".q3asm"));
    EXPECT_TRUE(person.messages.empty());
}

// Lists around the block size, with bytes that a text copy would change.
TEST_F(BuildScripts, ListsOfAnyLengthAreCopiedWhole) {
    for (size_t size : {0u, 1u, 1023u, 1024u, 1025u, 2048u, 5000u}) {
        std::string list(size, '\0');
        for (size_t i = 0; i < size; ++i) list[i] = static_cast<char>((i * 7 + 1) % 256);
        WriteBytes(dir + "\\buildgame.dat", list);
        WriteBytes(dir + "\\game.dat", list);
        ScriptedInteraction person;
        ASSERT_TRUE(dlg.WriteAssemblerFiles(dir)) << size;
        ASSERT_TRUE(dlg.WriteSubprojectBatches(dir)) << size;
        EXPECT_EQ(OutputLine("game") + list, Generated("game", ".q3asm")) << size;
        EXPECT_EQ(list + "\r\nq3asm -f ../game\r\n:quit\r\ncd ..", Generated("game", ".bat")) << size;
    }
}

// The output is the game directory as stored, drive and all, in double
// quotes, whatever its blanks or brackets: q3asm reads it as one word.
TEST_F(BuildScripts, TheOutputLineNamesTheModsVmFolderInTheGameDirectoryInQuotes) {
    for (const char* gameDir :
         {"C:\\Program Files\\Quake III Arena", "C:\\Program Files (x86)\\Quake III Arena",
          "D:\\Games\\Quake3", "E:\\Quake3"}) {
        dlg.m_strGameDir = gameDir;
        ScriptedInteraction person;
        ASSERT_TRUE(dlg.WriteAssemblerFiles(dir));
        EXPECT_EQ(
            "-o \"" + std::string(gameDir) + "\\mymod\\vm\\game.qvm\"\r\ngame_main\r\n..\\game_syscalls\r\n",
            Generated("game", ".q3asm"));
    }
}

// The subprojects go in the order ui, cgame, game, and the first failure
// ends the operation: earlier files stay, the failed one stays empty, later
// ones are not touched.
TEST_F(BuildScripts, AMissingTemplateStopsAtItsSubprojectWithTheFileReport) {
    DeleteFileA((dir + "\\buildcgame.dat").c_str());
    DeleteFileA((dir + "\\cgame.dat").c_str());
    {
        ScriptedInteraction person;
        person.ExpectMessage(dir + "\\buildcgame.dat was not found.");
        EXPECT_FALSE(dlg.WriteAssemblerFiles(dir));
    }
    EXPECT_EQ(OutputLine("ui") + "ui_main\r\n..\\ui_syscalls\r\n", Generated("ui", ".q3asm"));
    EXPECT_FALSE(Exists("cgame", ".q3asm"));  // no empty file left behind
    EXPECT_FALSE(Exists("game", ".q3asm"));
    {
        ScriptedInteraction person;
        person.ExpectMessage(dir + "\\cgame.dat was not found.");
        EXPECT_FALSE(dlg.WriteSubprojectBatches(dir));
    }
    EXPECT_NE("", Generated("ui", ".bat"));
    EXPECT_FALSE(Exists("cgame", ".bat"));
    EXPECT_FALSE(Exists("game", ".bat"));
}

TEST_F(BuildScripts, AMissingSubprojectDirectoryWritesNothing) {
    RemoveDirectoryA((dir + "\\ui").c_str());
    {
        ScriptedInteraction person;
        person.ExpectMessage(dir + "\\ui\\ui.q3asm contains an invalid path.");
        EXPECT_FALSE(dlg.WriteAssemblerFiles(dir));
    }
    {
        ScriptedInteraction person;
        person.ExpectMessage(dir + "\\ui\\ui.bat contains an invalid path.");
        EXPECT_FALSE(dlg.WriteSubprojectBatches(dir));
    }
    for (const char* sub : {"cgame", "game"}) {
        EXPECT_FALSE(Exists(sub, ".q3asm"));
        EXPECT_FALSE(Exists(sub, ".bat"));
    }
}

// Another program holding the list open without sharing.
TEST_F(BuildScripts, AListHeldByAnotherProgramIsReported) {
    const std::string list = dir + "\\buildui.dat";
    HANDLE held = CreateFileA(list.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    ScriptedInteraction person;
    person.ExpectMessage("A sharing violation occurred while accessing " + list + ".");
    EXPECT_FALSE(dlg.WriteAssemblerFiles(dir));
    CloseHandle(held);
    EXPECT_FALSE(Exists("ui", ".q3asm"));
}

TEST_F(BuildScripts, TheLauncherIsWrittenWholeOverAnOlderOne) {
    WriteBytes(game + "\\mymod.bat", std::string(3000, 'x'));  // an older, longer launcher
    ScriptedInteraction person;
    dlg.WriteLauncher(dir);
    EXPECT_EQ(launcher::Text("mymod", "quake3.exe"), ReadBytes(game + "\\mymod.bat"));

    // A project directory with a trailing backslash has no last component.
    dlg.WriteLauncher(dir + "\\");
    EXPECT_EQ(launcher::Text("", "quake3.exe"), ReadBytes(game + "\\.bat"));
    EXPECT_TRUE(person.messages.empty());
}

TEST_F(BuildScripts, ALauncherThatCannotBeOpenedIsReportedAndNothingIsWritten) {
    dlg.m_strGameDir = tmp / "missing";
    ScriptedInteraction person;
    person.ExpectMessage(tmp / "missing\\mymod.bat contains an invalid path.");
    dlg.WriteLauncher(dir);
    EXPECT_FALSE(fw::FileFind::Exists(tmp / "missing"));
}

}  // namespace

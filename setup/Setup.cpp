// The setup wizard: finds the game and its source, has the user confirm
// them, sets up the compiler environment, installs the build templates and
// stores the directories.
#include "setup/Setup.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/RegKey.h"
#include "framework/Strings.h"
#include "gamecode/GameCode.h"
#include "gamecode/Includes.h"
#include "mod/ModDirectory.h"
#include "setup/SetupDlg.h"
#include "setup/SetupDlg2.h"

namespace {

// The folder of the running program, without a trailing backslash; "" when
// the system cannot say.
std::string ProgramFolder() {
    char path[MAX_PATH];
    const DWORD n = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::string();
    const std::string file(path, n);
    return fw::Left(file, fw::ReverseFind(file, '\\'));
}

// The working folder, without a trailing backslash (a drive root loses
// its own); "" when it cannot be read.
std::string WorkingFolder() {
    char path[MAX_PATH];
    const DWORD n = GetCurrentDirectoryA(MAX_PATH, path);
    if (n == 0 || n >= MAX_PATH) return std::string();
    std::string folder(path, n);
    if (folder.back() == '\\') folder.pop_back();
    return folder;
}

}  // namespace

std::string SourceDirFromUninstallString(const std::string& uninstall) {
    const int n = static_cast<int>(uninstall.size());
    const int colon = fw::ReverseFind(uninstall, ':');
    const std::string path = fw::Right(uninstall, n - colon + 1);
    return fw::Left(path, fw::ReverseFind(path, '\\')) + "\\source";
}

void CTarnwickDlg::RunSetup() {
    CSetupDlg page1;
    CSetupDlg2 page2;

    fw::RegKey game;
    if (game.Open(HKEY_LOCAL_MACHINE, "Software\\Id\\Quake III Arena", KEY_READ | kRegistryView) !=
        ERROR_SUCCESS) {
        fw::ShowMessage(
            "Warning: Quake III Arena not detected on system! "
            "You must have game installed in order to use this application!");
    } else if (!GetRegValue(page1.m_strGame, "INSTALLPATH", game.Get())) {
        page1.m_strGame = "c:\\Quake3";
    }

    fw::RegKey source;
    if (source.Open(HKEY_LOCAL_MACHINE,
                    "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quake 3 Arena Game Source",
                    KEY_READ | kRegistryView) != ERROR_SUCCESS) {
        fw::ShowMessage(
            "Warning: Quake III Source not detected on system! "
            "You must have the source installed in order to use this application!");
    } else if (GetRegValue(page1.m_strSource, "UninstallString", source.Get())) {
        page1.m_strSource = SourceDirFromUninstallString(page1.m_strSource);
    } else {
        page1.m_strSource = "c:\\Quake3\\source";
    }

    page1.DoModal();
    // Every path is built as "<directory>\<name>": a directory typed or
    // registered with a trailing separator would double it.
    m_strSourceDir = fw::WithoutTrailingSeparators(page1.m_strSource);
    m_strGameDir = fw::WithoutTrailingSeparators(page1.m_strGame);

    page2.m_strVcVarsPath = "C:\\Program Files\\Microsoft Visual Studio\\VC98\\bin\\VCVARS32.bat";
    page2.m_strSource = m_strSourceDir;
    page2.DoModal();  // sets up Autoexec.bat as the page closes

    DeployTemplates();
    WriteDirectories();
}

std::vector<std::string> CTarnwickDlg::TemplateNames() const {
    std::vector<std::string> names;
    for (const std::string& sub : m_strSubprojects) names.push_back(sub + ".dat");
    for (const std::string& sub : m_strSubprojects) names.push_back("build" + sub + ".dat");
    names.push_back("compile.bat");
    return names;
}

bool CTarnwickDlg::DeployTemplates() {
    // The batch templates and lists are written from the game code's own
    // description of its modules; compile.bat and qvmbuild.exe come with
    // the program. qvmbuild.exe takes each module's compiles; a project
    // without it still builds, one file after another.
    const std::vector<std::string> names = {"compile.bat", "qvmbuild.exe"};

    // The package puts the templates beside the program. The working folder
    // comes second: a shortcut or an open-file dialog may have moved it.
    const std::string program = ProgramFolder();
    const std::string working = WorkingFolder();
    // Templates not installed, gathered by the reason the system gave.
    std::vector<std::pair<std::string, std::string>> failures;
    const std::function<void(const std::string&, const std::string&)> failed =
        [&failures](const std::string& name, const std::string& reason) {
            auto same =
                std::find_if(failures.begin(), failures.end(),
                             [&](const std::pair<std::string, std::string>& f) { return f.first == reason; });
            if (same == failures.end())
                failures.emplace_back(reason, name);
            else
                same->second += ", " + name;
        };
    bool compileInstalled = false;
    for (const std::string& name : names) {
        std::string reason = "No source directory was given.";
        if (!m_strSourceDir.empty()) {
            std::string from = program.empty() ? std::string() : program + "\\" + name;
            if ((from.empty() || !fw::FileFind::Exists(from)) && !working.empty() &&
                fw::FileFind::Exists(working + "\\" + name))
                from = working + "\\" + name;
            const std::string to = m_strSourceDir + "\\" + name;
            // Tarnwick.exe may stand in the source directory itself.
            if (fw::EqualNoCase(from, to)) {
                if (name == "compile.bat") compileInstalled = true;
                continue;
            }
            // Written whole under another name and moved into place: a copy
            // that fails half-way leaves the template that was there.
            try {
                fw::WriteWholeFile(to, fw::ReadWholeFile(from));
                if (name == "compile.bat") compileInstalled = true;
                continue;
            } catch (const fw::FileException& e) {
                reason = fw::SystemMessage(e.m_osError);
            }
        }
        failed(name, reason);
    }
    // compile.bat tells the game source from a mod by this file, which
    // names the source's folder (a mod's copy of it names another): the
    // source's own batches build Team Arena's menus into \quake3, and are
    // never run.
    // It goes in with compile.bat, whatever other template failed: without
    // it compile.bat would build the source as a mod, over its own
    // batches. cmd reads it in the console's code page.
    WriteGameCodeTemplates(failed);
    if (compileInstalled) {
        try {
            fw::WriteWholeFile(m_strSourceDir + "\\gamesource.dat", ConsoleText(m_strSourceDir) + "\r\n");
        } catch (const fw::FileException& e) {
            failed("gamesource.dat", fw::SystemMessage(e.m_osError));
        }
    }
    if (failures.empty()) return true;

    // Setup goes on and stores the directories; the person learns what is
    // missing and where it is needed.
    const std::string where = m_strSourceDir.empty() ? "the source directory" : m_strSourceDir;
    std::string text = "Setup could not install these build templates into " + where + ":";
    for (const auto& failure : failures) text += "\n" + failure.second + ": " + failure.first;
    text +=
        "\n\nSetup takes compile.bat and qvmbuild.exe from the folder of Tarnwick.exe, or else from the "
        "working folder, and writes the others from the game code's own lists. Compile QVM and New Mod need "
        "them in " +
        where + ".";
    fw::ShowMessage(text);
    return false;
}

void CTarnwickDlg::WriteGameCodeTemplates(
    const std::function<void(const std::string&, const std::string&)>& failed) {
    std::vector<std::string> names = TemplateNames();
    names.pop_back();  // compile.bat comes with the program
    names.push_back("gamecode.dat");
    gamecode::GameCode code;
    std::string problem = "No source directory was given.";
    fw::FileFind folder;
    // A source not there (not installed yet) fails as a copy into it does.
    if (!m_strSourceDir.empty() && !(folder.FindFile(m_strSourceDir) && folder.IsDirectory()))
        problem = fw::SystemMessage(ERROR_PATH_NOT_FOUND);
    else if (!m_strSourceDir.empty() && gamecode::ReadGameCode(m_strSourceDir, code, problem))
        problem.clear();
    if (!problem.empty()) {
        std::string all;
        for (const std::string& name : names) all += (all.empty() ? "" : ", ") + name;
        failed(all, problem);
        return;
    }
    for (const gamecode::Module& module : code.modules) {
        const std::pair<std::string, std::string> files[] = {
            {module.sub + ".dat", gamecode::BatchTemplate(module)},
            {"build" + module.sub + ".dat", gamecode::AssemblyList(module)}};
        for (const auto& file : files) {
            // Written whole under another name and moved into place: a write
            // that fails half-way leaves the template that was there.
            try {
                fw::WriteWholeFile(m_strSourceDir + "\\" + file.first, file.second);
            } catch (const fw::FileException& e) {
                failed(file.first, fw::SystemMessage(e.m_osError));
            }
        }
    }
    NameMissingHeaders(code);
    // How this code compiles, for compile.bat, which reads it in the
    // console's code page.
    try {
        fw::WriteWholeFile(m_strSourceDir + "\\gamecode.dat", ConsoleText(gamecode::GameCodeRecord(code)));
    } catch (const fw::FileException& e) {
        failed("gamecode.dat", fw::SystemMessage(e.m_osError));
    }
}

void CTarnwickDlg::NameMissingHeaders(const gamecode::GameCode& code) {
    // The modules' own -I folders beyond the module folders ("-I..\\..\\qcommon").
    const std::vector<std::string> extra = gamecode::FoldersOfIncludeOptions(code.includes);
    const gamecode::IncludeClosure closure =
        gamecode::FollowIncludes(m_strSourceDir, gamecode::TemplateCompiles(m_strSourceDir), extra);
    const std::string top = fw::MakeLower(m_strSourceDir) + "\\";
    // The follow looks for each name everywhere either compiler could, in
    // any order, and so also reaches Team Arena's menu headers in ui (by
    // the name ui_local.h, which q3_ui's files mean as their own): what
    // those include, no module of the base game compiles.
    std::vector<gamecode::MissingInclude> missing;
    for (const gamecode::MissingInclude& m : closure.missing)
        if (fw::MakeLower(fw::Left(m.includer, static_cast<int>(top.size()) + 3)) != top + "ui\\")
            missing.push_back(m);
    if (missing.empty()) return;
    std::string text =
        "The modules of " + m_strSourceDir + " include files that neither it nor the folder beside it holds:";
    for (const gamecode::MissingInclude& m : missing) {
        std::string includer = m.includer;
        if (fw::MakeLower(fw::Left(includer, static_cast<int>(top.size()))) == top)
            includer = fw::Mid(includer, static_cast<int>(top.size()));
        text += "\n" + m.name + ", included by " + includer;
    }
    text +=
        "\n\nThey will not compile until these files are there. The game code's own repository has them "
        "(menudef.h lies in a ui folder beside the code folder).";
    fw::ShowMessage(text);
}

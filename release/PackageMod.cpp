// Package Mod: builds the selected mod, then writes its release: the pk3
// that every game program loads, description.txt for the Mods menu, a zip
// of the two to upload, and the listing of what went in.
#include "release/PackageMod.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <new>

#include "app/TarnwickDlg.h"
#include "framework/App.h"
#include "framework/File.h"
#include "framework/FileFind.h"
#include "framework/Interaction.h"
#include "framework/Strings.h"
#include "mod/ModDirectory.h"
#include "release/ConfigSecrets.h"
#include "release/PackageModDlg.h"
#include "release/ProjectBuild.h"
#include "release/ReleaseSet.h"

const char* const kReleaseModules[3] = {"qagame.qvm", "cgame.qvm", "ui.qvm"};

namespace {

const char* const kBuildExtensions[] = {"asm", "q3asm", "bat", "bak", "exe", "pk3", "log", "part",
                                        // The published source's own build and project files, which come with
                                        // a copy of it.
                                        "def", "sh", "vcproj", "sln", "lnt", "plg", "dsp", "dsw", "mak",
                                        // The native modules of a debug build and their debug information:
                                        // no engine loads a library from a pk3.
                                        "dll", "pdb", "so", "dylib",
                                        // Editors' backups and swap files.
                                        "swp", "tmp"};
// Sources, headers and compiler lists, except where the game reads them:
// the bot library reads its .c and .h files under botfiles, the renderer
// fonts/fontImage_<n>.dat.
const char* const kSourceExtensions[] = {"c", "h", "dat"};
const char* const kReadWhereSourcesAre[] = {"botfiles/", "fonts/"};
// The game's own files for its player (id's game and Quake3e write the CD
// key into a mod whose menu module has a key of its own; Quake3e keeps its
// console history), the published source's build files, and the systems'
// own files.
const char* const kLeftOutNames[] = {"q3config.cfg", "q3config_server.cfg", "autoexec.cfg", "qconsole.log",
                                     "q3key",        "q3history",           "construct",    "conscript",
                                     "makefile",     "thumbs.db",           "desktop.ini"};
const char* const kTopFoldersLeftOut[] = {"vm", "screenshots", "demos"};

bool OneOf(const std::string& name, const char* const* first, const char* const* last) {
    return std::find(first, last, name) != last;
}

bool StartsWith(const std::string& text, const std::string& start) {
    return text.compare(0, start.size(), start) == 0;
}

std::string Extension(const std::string& name) {
    const int dot = fw::ReverseFind(name, '.');
    return dot < 0 ? std::string() : fw::Mid(name, dot + 1);
}

// game.bat.bak, .bak1, .bak12: the backups of every number.
bool IsBackup(const std::string& extension) {
    return StartsWith(extension, "bak") && extension.find_first_not_of("0123456789", 3) == std::string::npos;
}

// A file of a release made before, wherever it was made: the pk3, the
// upload zip and the listing.
bool IsEarlierRelease(const std::string& name, const std::string& mod) {
    const std::string extension = Extension(name);
    return (extension == "pk3" && StartsWith(name, "zz-" + mod + "-")) ||
           ((extension == "zip" || extension == "txt") && StartsWith(name, mod + "-"));
}

struct Walk {
    std::string modDir;
    std::string mod;  // in lower case
    std::string releaseFolder;
    const std::vector<std::string>* subprojects;
    std::vector<ZipSource>* entries;
    std::vector<std::string>* links;
};

void Collect(const Walk& walk, const std::string& folder, const std::string& relative) {
    struct Found {
        std::string name, path;
        bool directory, link;
    };
    std::vector<Found> found;
    bool releaseHere = false;
    fw::FileFind find;
    for (bool more = find.FindFile(folder + "\\*"); more; more = find.FindNextFile()) {
        if (find.IsDots()) continue;
        const std::string name = fw::MakeLower(find.GetFileName());
        found.push_back(
            {name, folder + "\\" + find.GetFileName(), find.IsDirectory(), find.IsReparsePoint()});
        if (!find.IsDirectory() && IsEarlierRelease(name, walk.mod)) releaseHere = true;
    }
    for (const Found& f : found) {
        const std::string& name = f.name;
        const std::string entry = relative.empty() ? name : relative + "/" + name;
        // A link (a junction, a symbolic link) leads out of the mod: to
        // another folder of the person's, or back into this one. What it
        // leads to is not the mod's, and is named rather than packed.
        const auto leftOutAsLink = [&] {
            if (!f.link) return false;
            walk.links->push_back(fw::Mid(f.path, static_cast<int>(walk.modDir.size()) + 1) +
                                  (f.directory ? "\\" : ""));
            return true;
        };
        // .git, .svn, .hg, .vscode, .gitignore, .DS_Store: version control,
        // editors and systems keep their own files under such names.
        if (name[0] == '.') continue;
        if (f.directory) {
            if (Extension(name) == "pk3dir") continue;
            if (relative.empty() && OneOf(name, std::begin(kTopFoldersLeftOut), std::end(kTopFoldersLeftOut)))
                continue;
            if (name == "vm" && std::find(walk.subprojects->begin(), walk.subprojects->end(), relative) !=
                                    walk.subprojects->end())
                continue;
            if (fw::EqualNoCase(f.path, walk.releaseFolder) || SameExistingFolder(f.path, walk.releaseFolder))
                continue;
            if (leftOutAsLink()) continue;
            // A name the system could not spell in this code page: its
            // entry is refused by name, and nothing is looked for below it.
            if (name.find('?') != std::string::npos) {
                walk.entries->push_back({entry, f.path});
                continue;
            }
            Collect(walk, f.path, entry);
            continue;
        }
        const std::string extension = Extension(name);
        if (OneOf(extension, std::begin(kBuildExtensions), std::end(kBuildExtensions)) || IsBackup(extension))
            continue;
        if (OneOf(extension, std::begin(kSourceExtensions), std::end(kSourceExtensions)) &&
            std::none_of(std::begin(kReadWhereSourcesAre), std::end(kReadWhereSourcesAre),
                         [&](const char* start) { return StartsWith(entry, start); }))
            continue;
        if (OneOf(name, std::begin(kLeftOutNames), std::end(kLeftOutNames))) continue;
        if (IsEarlierRelease(name, walk.mod) || (releaseHere && name == "description.txt")) continue;
        if (name.back() == '~') continue;  // an editor's backup
        if (leftOutAsLink()) continue;
        walk.entries->push_back({entry, f.path});
    }
}

// `bytes` as the whole of the file `path`, which the release set puts in
// place; a failure names `shown`.
void WriteFileAs(const std::string& path, const std::string& shown, const std::string& bytes) {
    fw::File out;
    fw::FileException error;
    if (!out.Open(path, fw::File::modeCreateWrite, &error))
        throw fw::FileException(error.m_cause, error.m_osError, shown);
    try {
        out.Write(bytes);
        out.Flush();
        out.Close();
    } catch (const fw::FileException& e) {
        throw fw::FileException(e.m_cause, e.m_osError, shown);
    }
}

// The links that were left out, for the message after a release.
std::string LinksText(const std::vector<std::string>& links) {
    if (links.empty()) return std::string();
    std::string text = " Links are not followed, so these were left out:";
    for (size_t i = 0; i < links.size(); ++i) text += (i ? ", " : " ") + links[i];
    return text + ".";
}

std::string OldLeftText(const std::vector<ReleaseSet::Stray>& left) {
    if (left.empty()) return std::string();
    return " The files of the release before could not all be removed:" + StraysText(left);
}

// An earlier release's pk3 left in the folder that goes into the game would
// go in beside the new one, and the game searches a pk3 later in name order
// first (zz-mymod-0.9 before zz-mymod-0.10), so its modules could run in
// place of the new ones: each moves up into the release folder, beside its
// upload. One that cannot move is named.
std::string MoveEarlierReleasesOut(const std::string& folder, const std::string& modRelease,
                                   const std::string& mod, const std::string& pk3Name) {
    std::vector<std::string> moved, left;
    fw::FileFind find;
    for (bool more = find.FindFile(modRelease + "\\*"); more; more = find.FindNextFile()) {
        const std::string name = find.GetFileName(), lower = fw::MakeLower(name);
        if (find.IsDirectory() || Extension(lower) != "pk3" ||
            !StartsWith(lower, "zz-" + fw::MakeLower(mod) + "-") || lower == fw::MakeLower(pk3Name))
            continue;
        const std::string from = modRelease + "\\" + name, to = folder + "\\" + name;
        if (MoveFileExA(from.c_str(), to.c_str(), 0))
            moved.push_back(name);
        else
            left.push_back(from + " (" + fw::SystemMessage(GetLastError()) + ")");
    }
    std::string text;
    if (!moved.empty()) {
        text +=
            " An earlier release would have gone into the game beside this one and could run in its place, "
            "so it was moved from " +
            mod + " up into " + folder + ":";
        for (const std::string& name : moved) text += " " + name;
        text += ".";
    }
    if (!left.empty()) {
        text += " Take these earlier releases out of " + modRelease +
                " before you copy it into the game, or the game may run their modules in place of this "
                "release's:";
        for (const std::string& file : left) text += "\r\n" + file;
    }
    return text;
}

}  // namespace

std::vector<ZipSource> ReleaseEntries(const std::string& modDir, const std::string& mod,
                                      const std::string& releaseFolder,
                                      const std::vector<std::string>& subprojects,
                                      std::vector<std::string>* linksLeftOut) {
    std::vector<ZipSource> entries;
    std::vector<std::string> links;
    for (const char* module : kReleaseModules)
        entries.push_back({std::string("vm/") + module, modDir + "\\vm\\" + module});
    const Walk walk{modDir, fw::MakeLower(mod), releaseFolder, &subprojects, &entries, &links};
    Collect(walk, modDir, std::string());
    std::sort(links.begin(), links.end());
    if (linksLeftOut) *linksLeftOut = links;
    return entries;
}

std::string ReleaseListing(const std::string& pk3Name, const std::vector<ZipEntryWritten>& written,
                           const std::vector<std::string>& linksLeftOut) {
    unsigned long long total = 0;
    for (const ZipEntryWritten& e : written) total += e.size;
    std::string text = pk3Name + ": " + std::to_string(written.size()) + " files, " + std::to_string(total) +
                       " bytes\r\n\r\n     CRC-32        size  name\r\n";
    for (const ZipEntryWritten& e : written) {
        char line[64];
        snprintf(line, sizeof line, "   %08lx  %10lu  ", e.crc, e.size);
        text += line + e.name + "\r\n";
    }
    if (!linksLeftOut.empty()) {
        text += "\r\nLeft out, as links are not followed:\r\n";
        for (const std::string& link : linksLeftOut) text += "   " + link + "\r\n";
    }
    return text;
}

std::string SizeText(unsigned long long bytes) {
    if (bytes < 1024) return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    char text[32];
    if (bytes < 1024 * 1024)
        snprintf(text, sizeof text, "%.1f KB", bytes / 1024.0);
    else
        snprintf(text, sizeof text, "%.1f MB", bytes / (1024.0 * 1024.0));
    return text;
}

void CTarnwickDlg::OnPackageMod() {
    const int number = SelectedProject("Select the mod to package");
    if (!number) return;
    std::string directory, name;
    int parent = 0;
    if (!GetProject(number, directory, name, parent) || directory.empty()) {
        fw::ShowMessage(
            "The selected project's record could not be read from the registry. Nothing was packaged.");
        return;
    }
    // The game source is known by its folder, whatever number the store
    // gave it.
    if (SameFolder(directory, m_strSourceDir)) {
        fw::ShowMessage(
            "The original Quake source is not a mod and has no release. Select a mod to package.");
        return;
    }
    if (RefusedAsBaseGameFolder(directory, m_strGameDir, "Nothing was packaged.")) return;
    const std::string mod = ModName(directory);
    const std::string modDir = m_strGameDir + "\\" + mod;

    CPackageModDlg dlg;
    dlg.m_strMod = mod;
    dlg.m_strModDir = modDir;
    dlg.m_strTitle = fw::Left(name, static_cast<int>(kMaxReleaseTitle));
    dlg.m_strFolder = modDir + "\\release";
    if (dlg.DoModal() != IDOK) return;

    const std::string folder = dlg.m_strFolder;
    const std::string modRelease = folder + "\\" + mod;
    const std::string pk3Name = ReleasePk3Name(mod, dlg.m_strVersion);
    const std::string pk3 = modRelease + "\\" + pk3Name;
    const std::string description = modRelease + "\\description.txt";
    const std::string uploadName = fw::MakeLower(mod + "-" + dlg.m_strVersion + ".zip");
    const std::string upload = folder + "\\" + uploadName;
    const std::string listingName = fw::MakeLower(mod + "-" + dlg.m_strVersion + ".txt");
    const std::string listing = folder + "\\" + listingName;

    // Every name the release will write is checked before the build runs:
    // the upload zip's entries keep the mod folder's own spelling, and each
    // file, with the names it is written under first, must fit a path.
    std::vector<ZipSource> uploadEntries = {{mod + "/" + pk3Name, pk3},
                                            {mod + "/description.txt", description}};
    std::string problem = ZipEntriesProblem(uploadEntries, uploadName, ZipNames::plain);
    for (const std::string& target : {pk3, description, upload, listing})
        if (problem.empty() && (fw::PartFileName(target) + ".was").size() >= MAX_PATH)
            problem = "The release's path " + target + " is too long. Choose a shorter release folder.";
    if (!problem.empty()) {
        fw::ShowMessage("Nothing was packaged: " + problem);
        return;
    }
    if ((fw::FileFind::Exists(pk3) || fw::FileFind::Exists(upload) || fw::FileFind::Exists(listing)) &&
        fw::ShowMessage("A release of " + mod + " version " + dlg.m_strVersion + " is already in " + folder +
                            ". Replace it?",
                        MB_YESNO) != IDYES)
        return;

    const std::vector<std::string> subprojects(std::begin(m_strSubprojects), std::end(m_strSubprojects));
    // A name the game cannot read, a file that cannot be read, or a
    // password in a configuration stops the release before the build runs.
    // The modules are made by the build.
    std::vector<ZipSource> entries = ReleaseEntries(modDir, mod, folder, subprojects);
    problem = ZipEntriesProblem(entries, pk3Name);
    if (problem.empty()) {
        std::vector<ZipSource> assets;
        for (const ZipSource& entry : entries)
            if (!StartsWith(entry.name, "vm/")) assets.push_back(entry);
        problem = ZipSourcesUnreadable(assets);
    }
    if (problem.empty()) problem = ReleaseSecretsProblem(entries);
    if (!problem.empty()) {
        fw::ShowMessage("Nothing was packaged: " + problem);
        return;
    }

    // The release's build leaves a running game of the mod as it is: the
    // author's map is not restarted for a package. The variable is set for
    // this build alone.
    SetEnvironmentVariableA("Q3BUILD_NO_RELOAD", "1");
    const ProjectBuildResult build = RunProjectBuild(m_hWnd, directory, mod);
    SetEnvironmentVariableA("Q3BUILD_NO_RELOAD", nullptr);
    if (build.outcome == ProjectBuildResult::notStarted) {
        fw::ShowMessage("The build could not run, so nothing was packaged. " + build.output);
        return;
    }
    if (build.outcome == ProjectBuildResult::cancelled) {
        fw::ShowMessage("The build of " + mod + " was cancelled, so nothing was packaged.");
        return;
    }
    if (build.exitCode != 0) {
        fw::ShowMessage("The build of " + mod + " failed, so nothing was packaged. Its last lines:\r\n\r\n" +
                        BuildLastLines(build.output));
        return;
    }
    for (const char* module : kReleaseModules) {
        const std::string path = modDir + "\\vm\\" + module;
        if (!fw::FileFind::Exists(path)) {
            fw::ShowMessage("The build of " + mod + " ended without making " + path +
                            ", so nothing was packaged. Its last lines:\r\n\r\n" +
                            BuildLastLines(build.output));
            return;
        }
    }

    std::vector<std::string> links;
    entries = ReleaseEntries(modDir, mod, folder, subprojects, &links);
    problem = ZipEntriesProblem(entries, pk3Name);
    if (problem.empty()) problem = ZipSourcesUnreadable(entries);
    if (problem.empty()) problem = ReleaseSecretsProblem(entries);
    if (!problem.empty()) {
        fw::ShowMessage("Nothing was packaged: " + problem);
        return;
    }
    if (!EnsureDirectory(modRelease, false)) return;
    // The four files are written under other names, and replace what is
    // there only once all are whole.
    ReleaseSet set({pk3, description, upload, listing});
    // What was there is as it was only when every move back went through.
    const auto notMade = [&](const std::string& why) {
        if (set.NotPutBack().empty())
            fw::ShowMessage(why + " Nothing of the release was put in place; what was there is as it was.");
        else
            fw::ShowMessage(why + " Not every file could be put back:" + StraysText(set.NotPutBack()));
    };
    std::vector<ZipEntryWritten> written;
    try {
        written = WriteZipFile(set.Part(0), pk3, entries);
        // One line, no line end: the menu would show one.
        WriteFileAs(set.Part(1), description, dlg.m_strTitle);
        WriteZipFile(set.Part(2), upload,
                     {{mod + "/" + pk3Name, set.Part(0), true}, {mod + "/description.txt", set.Part(1)}},
                     ZipNames::plain);
        WriteFileAs(set.Part(3), listing, ReleaseListing(pk3Name, written, links));
        set.Commit();
    } catch (const fw::FileException& e) {
        notMade("The release was not made. " + e.ReportText());
        return;
    } catch (const ZipFormatError& e) {
        notMade(std::string("The release was not made: ") + e.what());
        return;
    } catch (const std::bad_alloc&) {
        notMade("The release was not made: there was not enough memory.");
        return;
    }
    const std::string earlier = MoveEarlierReleasesOut(folder, modRelease, mod, pk3Name);
    unsigned long long total = 0;
    for (const ZipEntryWritten& e : written) total += e.size;
    fw::ShowMessage("The release of " + mod + " version " + dlg.m_strVersion + " is in " + folder + ": " +
                        uploadName + " to upload, and in " + mod + " the pk3 " + pk3Name + " of " +
                        std::to_string(written.size()) + " files, " + SizeText(total) +
                        ", with description.txt, to copy into the game's folder. " + listingName +
                        " lists what went in." + LinksText(links) + OldLeftText(set.OldLeft()) + earlier,
                    MB_OK | MB_ICONINFORMATION);
}

/*
 * Brings the module copies in a mod's dev pk3dir into line with the modules just built.
 * KeepDevPk3dirs takes each folder once, and Keep creates the vm folder if needed, then removes,
 * skips or replaces each of the three copies. The first failure ends the run, and copies already
 * handled stay as they are.
 */
#include "qvmbuild/DevPk3dir.h"

#include <windows.h>

#include <set>

#include "common/Names.h"
#include "qvmbuild/Paths.h"

namespace qvmbuild {

namespace {

bool Keep(const std::string& moduleFolder, std::string& why) {
    const std::string pk3dir = DevPk3dirOf(moduleFolder);
    // No dev pk3dir means nothing to keep, which is success.
    if (pk3dir.empty() || !StateOf(pk3dir).directory) return true;
    const std::string vm = FullPath(pk3dir, "vm");
    if (!StateOf(vm).directory && !CreateDirectoryA(vm.c_str(), nullptr)) {
        why = vm + " could not be made: " + SystemReason(GetLastError()) + ".";
        return false;
    }
    for (const char* name : {"qagame.qvm", "cgame.qvm", "ui.qvm"}) {
        const std::string built = FullPath(moduleFolder, name), kept = FullPath(vm, name);
        std::string bytes, keptBytes;
        DWORD error = 0;
        if (!StateOf(built).exists) {
            // A copy that is already gone is the wanted state, not an error.
            if (!DeleteFileA(kept.c_str()) && (error = GetLastError()) != ERROR_FILE_NOT_FOUND) {
                why = kept + " could not be removed: " + SystemReason(error) + ".";
                return false;
            }
            continue;
        }
        if (!ReadWhole(built, bytes, error)) {
            why = built + " could not be read: " + SystemReason(error) + ".";
            return false;
        }
        // Comparing sizes first saves reading a copy that must differ; one that cannot be read is
        // replaced.
        if (StateOf(kept).size == bytes.size() && ReadWhole(kept, keptBytes, error) && keptBytes == bytes)
            continue;
        if (!ReplaceWhole(kept, bytes, error)) {
            why = kept + " could not be written: " + SystemReason(error) + ".";
            return false;
        }
    }
    return true;
}

}  // namespace

// For C:\q3\mymod\vm this gives C:\q3\mymod\zz-mymod-dev.pk3dir.
std::string DevPk3dirOf(const std::string& moduleFolder) {
    const std::string folder = FullPath(moduleFolder, "");
    const std::string mod = names::ModOfModuleFolder(folder);
    if (mod.empty()) return std::string();
    return FullPath(DirectoryOf(folder), "zz-" + mod + "-dev.pk3dir");
}

bool KeepDevPk3dirs(const std::vector<std::string>& moduleFolders, std::string& why) {
    std::set<std::string> seen;
    for (const std::string& folder : moduleFolders)
        if (seen.insert(Lower(FullPath(folder, ""))).second && !Keep(folder, why)) return false;
    return true;
}

}  // namespace qvmbuild

/*
 * Checks map names and takes mod names out of paths by plain text comparison, without asking the
 * disk.
 */
#include "common/Names.h"

namespace names {

const char kBatchOperators[] = "&|<>^%";
const char kBatchSpecialCharacters[] = "&|<>^%\"";

bool IsMapName(const std::string& name) {
    // Only ASCII letters, digits, underscore, hyphen and dot pass, so a name that does cannot
    // contain a space, quote or path separator.
    if (name.empty() || name.size() > 63) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.'))
            return false;
    return true;
}

std::string LastPart(const std::string& path) {
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string ModOfModuleFolder(const std::string& moduleFolder) {
    const std::string vm = LastPart(moduleFolder);
    const size_t size = moduleFolder.size();
    // For C:\Q3\mymod\vm the third character from the end is the separator, and the rest gives
    // "mymod".
    if (size < 3 || (moduleFolder[size - 3] != '\\' && moduleFolder[size - 3] != '/')) return "";
    if (vm.size() != 2 || (vm[0] != 'v' && vm[0] != 'V') || (vm[1] != 'm' && vm[1] != 'M')) return "";
    const std::string modFolder = moduleFolder.substr(0, size - 3);
    // A mod folder is a folder of a game folder, never a drive's root.
    if (modFolder.size() <= 3) return "";
    return LastPart(modFolder);
}

}  // namespace names

#include "mod/ModDirectory.h"

#include <vector>

#include "framework/Strings.h"

bool CanonicalModDirectory(const std::string& typed, std::string& canonical, std::string& problem) {
    const std::string path = fw::Replace(fw::MakeLower(typed), "/", "\\");
    if (fw::Left(path, 2) == "\\\\") {
        problem = "Your mod directory must be on a drive of this computer, not a network path: " + typed;
        return false;
    }
    std::string drive = "c:";
    std::string rest = path;
    if (path.size() >= 2 && path[1] == ':') {
        drive = fw::Left(path, 2);
        rest = fw::Mid(path, 2);
        if (drive[0] < 'a' || drive[0] > 'z' || fw::Left(rest, 1) != "\\") {
            problem = "Your mod directory must be a whole path with its drive, such as c:\\quake3\\mymod: " +
                      typed + " is not one.";
            return false;
        }
    }

    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= rest.size()) {
        size_t end = rest.find('\\', start);
        if (end == std::string::npos) end = rest.size();
        const std::string part = rest.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();  // above the root stays at the root, as Windows reads it
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    if (parts.empty()) {
        problem = "Your mod directory must be a folder of its own, not the root of a drive: " + typed;
        return false;
    }
    canonical = drive;
    for (const std::string& part : parts) canonical += "\\" + part;
    return true;
}

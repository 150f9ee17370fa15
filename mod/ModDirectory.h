// The one spelling of a mod directory that the program records, names its
// launcher after and writes into the build files.
#pragma once

#include <string>

// Makes `typed` canonical: lower case, "/" read as "\", a path without a
// drive put on drive c: (a leading "\" is the root of c:), "." and ".."
// resolved, empty components and a trailing "\" removed. False, with the
// reason in `problem`, for what names no folder of its own on a drive of
// this computer: a network path, a drive letter without "\" after it
// ("c:relmod", relative to that drive's current folder), a drive root.
bool CanonicalModDirectory(const std::string& typed, std::string& canonical, std::string& problem);

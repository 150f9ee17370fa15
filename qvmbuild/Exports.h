// The names a library exports, read from its PE file: the engines call a
// native module through vmMain and dllEntry, and a library without them is
// refused when the game loads it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qvmbuild {

// The machine (IMAGE_FILE_MACHINE_*) and the exported names of a library;
// false with `why` when it is not a PE file.
bool ReadExports(const std::string& path, uint16_t& machine, std::vector<std::string>& names,
                 std::string& why);

}  // namespace qvmbuild

// Registry clean-up for tests and benchmarks.
#pragma once

#include <windows.h>

#include <string>

namespace tarnwick_test {

// Removes a registry key with everything below it, in the 32-bit view where
// the program keeps its state.
void DeleteKeyTree(HKEY root, const std::string& path);

// The whole of a registry key, values and subkeys, as text ("" when the
// key does not exist), for before-and-after comparisons. Read in the 32-bit
// view of the registry, where the program keeps its state.
std::string DumpKey(HKEY root, const std::string& path);

}  // namespace tarnwick_test

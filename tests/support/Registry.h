// Registry clean-up for tests and benchmarks.
#pragma once

#include <windows.h>

#include <string>

namespace tarnwick_test {

// Removes a registry key with everything below it, in the 32-bit view where
// the program keeps its state.
void DeleteKeyTree(HKEY root, const std::string& path);

}  // namespace tarnwick_test

#include "support/Registry.h"
#include "framework/RegKey.h"

namespace tarnwick_test {

void DeleteKeyTree(HKEY root, const std::string& path) {
    fw::RegKey key;
    if (key.Open(root, path, KEY_ALL_ACCESS | KEY_WOW64_32KEY) != ERROR_SUCCESS) return;
    char name[512];
    for (;;) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        DeleteKeyTree(key.Get(), name);
    }
    key.Close();
    RegDeleteKeyExA(root, path.c_str(), KEY_WOW64_32KEY, 0);
}

}  // namespace tarnwick_test

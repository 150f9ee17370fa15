/*
 * Clears and prints registry trees by recursion over subkeys. Both public functions open their key
 * in the 32-bit view and do nothing more when that fails, so a missing key is no error. The dump
 * lists a key's values before its subkeys and indents two more spaces per level.
 */
#include "support/Registry.h"
#include "framework/RegKey.h"

#include <sstream>

namespace tarnwick_test {

namespace {

void DumpKeyInto(HKEY key, const std::string& indent, std::ostringstream& out) {
    char name[512];
    BYTE data[4096];
    for (DWORD i = 0;; ++i) {
        // The lengths go in as buffer sizes and come back as the sizes used, so they are set again
        // for each value.
        DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataLength) != ERROR_SUCCESS)
            break;
        std::string text(reinterpret_cast<char*>(data), dataLength);
        if (type == REG_SZ) text = text.c_str();  // without the NUL the registry may keep after it
        out << indent << name << " [" << type << "] " << text << "\n";
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        out << indent << name << "\\\n";
        fw::RegKey sub;
        if (sub.Open(key, name, KEY_READ | KEY_WOW64_32KEY) == ERROR_SUCCESS)
            DumpKeyInto(sub.Get(), indent + "  ", out);
    }
}

}  // namespace

void DeleteKeyTree(HKEY root, const std::string& path) {
    fw::RegKey key;
    if (key.Open(root, path, KEY_ALL_ACCESS | KEY_WOW64_32KEY) != ERROR_SUCCESS) return;
    char name[512];
    for (;;) {
        DWORD length = sizeof name;
        // Index 0 each time: deleting a subkey moves the rest down, so a rising index would skip
        // some.
        if (RegEnumKeyExA(key.Get(), 0, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        DeleteKeyTree(key.Get(), name);
    }
    // A deleted key goes away only once its last handle is closed, so our own is closed first.
    key.Close();
    RegDeleteKeyExA(root, path.c_str(), KEY_WOW64_32KEY, 0);
}

std::string DumpKey(HKEY root, const std::string& path) {
    fw::RegKey key;
    if (key.Open(root, path, KEY_READ | KEY_WOW64_32KEY) != ERROR_SUCCESS) return "";
    std::ostringstream out;
    out << path << "\\\n";
    DumpKeyInto(key.Get(), "  ", out);
    return out.str();
}

}  // namespace tarnwick_test

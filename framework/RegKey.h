// A registry key that closes itself when it goes out of scope, so that no
// path through a function can leave a key open.
#pragma once

#include <windows.h>

#include <string>

namespace fw {

class RegKey {
public:
    RegKey() = default;
    ~RegKey() { Close(); }
    RegKey(const RegKey&) = delete;
    RegKey& operator=(const RegKey&) = delete;

    // Opens an existing key; the system's result code (ERROR_SUCCESS when
    // open). A key held before is closed first.
    LONG Open(HKEY parent, const std::string& name, REGSAM access) {
        Close();
        const LONG result = RegOpenKeyExA(parent, name.c_str(), 0, access, &m_hKey);
        if (result != ERROR_SUCCESS) m_hKey = nullptr;
        return result;
    }

    // Creates the key or opens it when it exists; `disposition`, when given,
    // tells which (REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY).
    LONG Create(HKEY parent, const std::string& name, REGSAM access, DWORD* disposition = nullptr) {
        Close();
        const LONG result = RegCreateKeyExA(parent, name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access,
                                            nullptr, &m_hKey, disposition);
        if (result != ERROR_SUCCESS) m_hKey = nullptr;
        return result;
    }

    void Close() {
        if (m_hKey) RegCloseKey(m_hKey);
        m_hKey = nullptr;
    }

    // Hands the key over to a caller that keeps it beyond this object.
    HKEY Release() {
        HKEY key = m_hKey;
        m_hKey = nullptr;
        return key;
    }

    HKEY Get() const { return m_hKey; }
    bool IsOpen() const { return m_hKey != nullptr; }

private:
    HKEY m_hKey = nullptr;
};

}  // namespace fw

#include "registry_key_win32.h"

#include <cstring>
#include <vector>

bool RegistryKey::Open(HKEY root, const std::string& path, REGSAM rights) {
    Close();
    if (RegOpenKeyExA(root, path.c_str(), 0, rights, &key_) == ERROR_SUCCESS) return true;
    key_ = nullptr;
    return false;
}

bool RegistryKey::OpenOrCreate(HKEY root, const std::string& path) {
    if (Open(root, path)) return true;
    LONG status = RegCreateKeyExA(root, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kRights,
                                  nullptr, &key_, nullptr);
    if (status == ERROR_SUCCESS) return true;
    key_ = nullptr;
    return false;
}

void RegistryKey::Close() {
    if (key_) RegCloseKey(key_);
    key_ = nullptr;
}

bool RegistryKey::ReadDword(const char* name, DWORD* value) const {
    DWORD type = 0;
    DWORD data = 0;
    DWORD size = sizeof data;
    if (!key_) return false;
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(&data), &size) !=
        ERROR_SUCCESS)
        return false;
    if (type != REG_DWORD || size != sizeof data) return false;
    *value = data;
    return true;
}

bool RegistryKey::WriteDword(const char* name, DWORD value) {
    return key_ && RegSetValueExA(key_, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                                  sizeof value) == ERROR_SUCCESS;
}

bool RegistryKey::WriteText(const char* name, const std::string& text) {
    if (!key_) return false;
    // The registry's front end counts a zero byte that directly follows the data as
    // part of a text value; a byte other than zero behind the copy keeps the stored
    // length at exactly the text's.
    std::vector<char> bytes(text.begin(), text.end());
    bytes.push_back('\n');
    return RegSetValueExA(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(bytes.data()),
                          static_cast<DWORD>(text.size())) == ERROR_SUCCESS;
}

bool RegistryKey::ReadText(const char* name, std::string* text) const {
    char data[1024];
    DWORD type = 0;
    DWORD size = sizeof data;
    if (!key_) return false;
    if (RegQueryValueExA(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(data), &size) !=
        ERROR_SUCCESS)
        return false;
    if (type != REG_SZ) return false;
    text->assign(data, strnlen(data, size));
    return true;
}

bool RegistryKey::DeleteValue(const char* name) {
    return key_ && RegDeleteValueA(key_, name) == ERROR_SUCCESS;
}

bool RegistryKey::DeleteTree(const char* subkey) {
    RegistryKey child;
    if (!key_ || !child.Open(key_, subkey)) return false;
    // Always the first subkey: each deletion moves the next one to the front.
    char name[257];
    for (;;) {
        DWORD length = sizeof name;
        if (RegEnumKeyExA(child.key_, 0, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        if (!child.DeleteTree(name)) break;
    }
    child.Close();
    return RegDeleteKeyA(key_, subkey) == ERROR_SUCCESS;
}

bool RegistryKey::IsEmpty() const {
    DWORD subkeys = 0;
    DWORD values = 0;
    if (!key_) return false;
    if (RegQueryInfoKeyA(key_, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                         nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
        return false;
    return subkeys == 0 && values == 0;
}

// Owner of one open registry key: every path out of a registry step closes it.
// Keys are opened with the rights KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY unless
// an opening asks for others: a process that may not write a key then cannot open it.
#pragma once
#include <windows.h>

#include <string>

class RegistryKey {
public:
    static constexpr REGSAM kRights = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

    RegistryKey() = default;
    ~RegistryKey() { Close(); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    // Opens an existing key (with kRights unless told otherwise).
    bool Open(HKEY root, const std::string& path, REGSAM rights = kRights);
    // Opens the key, and creates it (non-volatile) when it cannot be opened.
    bool OpenOrCreate(HKEY root, const std::string& path);
    void Close();
    explicit operator bool() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

    // A REG_DWORD value; false when it is missing or of another type.
    bool ReadDword(const char* name, DWORD* value) const;
    bool WriteDword(const char* name, DWORD value);
    // A REG_SZ value whose data are the text's bytes without a terminating zero.
    bool WriteText(const char* name, const std::string& text);
    // A REG_SZ value of at most 1 KiB, up to its first zero byte.
    bool ReadText(const char* name, std::string* text) const;
    bool DeleteValue(const char* name);
    // Deletes the subkey with everything below it.
    bool DeleteTree(const char* subkey);
    // No values and no subkeys.
    bool IsEmpty() const;

private:
    HKEY key_ = nullptr;
};

// The registry as tests see it: reading values back, and keys saved before a test
// changes them and put back afterwards, since every Windows test shares one Wine prefix.
#pragma once
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

struct StoredValue {
    bool found = false;
    DWORD type = REG_NONE;
    std::string data;  // as RegQueryValueExA returns it: data.size() is its byte count
};

// One value (nullptr: the default value) of root\path.
StoredValue ReadStoredValue(HKEY root, const std::string& path, const char* name);
// The byte count of the value as the registry keeps it (UTF-16 for texts).
DWORD StoredWideSize(HKEY root, const std::string& path, const char* name);
bool KeyExists(HKEY root, const std::string& path);
// Whether this process may create keys and set values under root\path.
bool MayWrite(HKEY root, const std::string& path);
void WriteTextValue(HKEY root, const std::string& path, const char* name, const std::string& text);
void WriteDwordValue(HKEY root, const std::string& path, const char* name, DWORD value);
void DeleteKeyTree(HKEY root, const std::string& path);

// Saves root\path with everything below it (or that it is missing, and which of its
// parents are missing too) and puts exactly that back when destroyed.
class SavedKey {
public:
    SavedKey(HKEY root, const std::string& path);
    ~SavedKey();
    SavedKey(const SavedKey&) = delete;
    SavedKey& operator=(const SavedKey&) = delete;

    struct Value {
        std::wstring name;
        DWORD type;
        std::vector<BYTE> data;
    };
    struct Node {
        std::vector<Value> values;
        std::vector<std::pair<std::wstring, Node>> children;
    };

private:
    HKEY root_;
    std::string path_;
    bool existed_ = false;
    Node saved_;
    std::string missingFrom_;
};

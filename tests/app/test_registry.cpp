#include "test_registry.h"

namespace {

void Save(HKEY key, SavedKey::Node* node) {
    WCHAR name[16384];
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = 16384;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        SavedKey::Value value{std::wstring(name, nameLength), type, std::vector<BYTE>(size)};
        RegQueryValueExW(key, value.name.c_str(), nullptr, nullptr, value.data.data(), &size);
        node->values.push_back(std::move(value));
    }
    for (DWORD i = 0;; ++i) {
        DWORD nameLength = 16384;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY child;
        if (RegOpenKeyExW(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS) continue;
        node->children.emplace_back(std::wstring(name, nameLength), SavedKey::Node{});
        Save(child, &node->children.back().second);
        RegCloseKey(child);
    }
}

void Restore(HKEY parent, const std::wstring& name, const SavedKey::Node& node) {
    HKEY key;
    if (RegCreateKeyExW(parent, name.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    for (const SavedKey::Value& value : node.values) {
        RegSetValueExW(key, value.name.c_str(), 0, value.type, value.data.data(),
                       static_cast<DWORD>(value.data.size()));
    }
    for (const auto& child : node.children) Restore(key, child.first, child.second);
    RegCloseKey(key);
}

std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(),
                                static_cast<int>(wide.size()));
    wide.resize(n > 0 ? n - 1 : 0);
    return wide;
}

}  // namespace

StoredValue ReadStoredValue(HKEY root, const std::string& path, const char* name) {
    StoredValue result;
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return result;
    char data[4096];
    DWORD size = sizeof data;
    if (RegQueryValueExA(key, name, nullptr, &result.type, reinterpret_cast<BYTE*>(data), &size) ==
        ERROR_SUCCESS) {
        result.found = true;
        result.data.assign(data, size);
    }
    RegCloseKey(key);
    return result;
}

DWORD StoredWideSize(HKEY root, const std::string& path, const char* name) {
    HKEY key;
    if (RegOpenKeyExW(root, Wide(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
    DWORD size = 0;
    std::wstring wideName = name ? Wide(name) : L"";
    if (RegQueryValueExW(key, name ? wideName.c_str() : nullptr, nullptr, nullptr, nullptr,
                         &size) != ERROR_SUCCESS)
        size = 0;
    RegCloseKey(key);
    return size;
}

bool KeyExists(HKEY root, const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    RegCloseKey(key);
    return true;
}

bool MayWrite(HKEY root, const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_CREATE_SUB_KEY | KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void WriteTextValue(HKEY root, const std::string& path, const char* name, const std::string& text) {
    HKEY key;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                   static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
}

void WriteDwordValue(HKEY root, const std::string& path, const char* name, DWORD value) {
    HKEY key;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
}

void DeleteKeyTree(HKEY root, const std::string& path) {
    RegDeleteTreeA(root, path.c_str());
    RegDeleteKeyA(root, path.c_str());
}

SavedKey::SavedKey(HKEY root, const std::string& path) : root_(root), path_(path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        existed_ = true;
        Save(key, &saved_);
        RegCloseKey(key);
        return;
    }
    // The outermost missing key: what a test creates below it goes again afterwards.
    missingFrom_ = path;
    for (size_t cut = path.rfind('\\'); cut != std::string::npos; cut = path.rfind('\\', cut - 1)) {
        if (KeyExists(root, path.substr(0, cut)) || cut == 0) break;
        missingFrom_ = path.substr(0, cut);
    }
}

SavedKey::~SavedKey() {
    if (existed_) {
        DeleteKeyTree(root_, path_);
        Restore(root_, Wide(path_), saved_);
    } else {
        DeleteKeyTree(root_, missingFrom_);
    }
}

#include <windows.h>

#include <vector>

#include "bundle_archive.h"
#include "bundle_kind.h"
#include "zip_reader.h"

namespace {

// The extension of the file's long name, when it is ASCII (the kinds' are); "" otherwise.
std::string LongNameExtension(const std::string& path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, nullptr, 0);
    if (length <= 0) return "";
    std::vector<wchar_t> wide(static_cast<size_t>(length));
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide.data(), length);
    const DWORD needed = GetLongPathNameW(wide.data(), nullptr, 0);
    if (needed == 0) return "";
    std::vector<wchar_t> longName(needed + 1);
    const DWORD written = GetLongPathNameW(wide.data(), longName.data(), needed + 1);
    if (written == 0 || written > needed) return "";
    const std::wstring name(longName.data(), written);
    const size_t dot = name.find_last_of(L".\\/");
    if (dot == std::wstring::npos || name[dot] != L'.') return "";
    std::string extension;
    for (size_t i = dot; i < name.size(); ++i) {
        if (name[i] > 0x7F) return "";
        extension += static_cast<char>(name[i]);
    }
    return extension;
}

}  // namespace

BundleKind BundleKindOfFile(const std::string& path) {
    ZipReader* reader = nullptr;
    if (OpenArchive(path.c_str(), &reader) == kZipOk) {
        BundleKind kind = BundleKind::kNone;
        const bool told = BundleKindOfArchive(*reader, &kind);
        CloseArchive(reader);
        if (told) return kind;
    }
    const std::string extension = LongNameExtension(path);
    return BundleKindOf(extension.empty() ? path : extension);
}

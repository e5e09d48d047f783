#include "ansi_path.h"

#include <windows.h>

#include <vector>

#include "code_page_win32.h"

namespace {

// False when a character has no form in the ANSI code page (no best-fit guesses).
bool ToAnsi(const std::wstring& wide, std::string* ansi) {
    return SpellInCodePage(wide, GetACP(), ansi);
}

// Windows switches short names off per volume (often on data drives) and exFAT has
// none: GetShortPathNameW then gives the long name. Wine always makes them, so the
// tests ask for that answer with QUOM_SHORT_NAMES=none.
bool VolumesKeepShortNames() {
    char value[8] = {};
    const DWORD length = GetEnvironmentVariableA("QUOM_SHORT_NAMES", value, sizeof value);
    return !(length > 0 && length < sizeof value && std::string(value) == "none");
}

std::wstring ShortPath(const std::wstring& wide) {
    if (!VolumesKeepShortNames()) return wide;
    DWORD length = GetShortPathNameW(wide.c_str(), nullptr, 0);
    if (length == 0) return std::wstring();
    std::vector<wchar_t> buffer(length + 1);
    DWORD written = GetShortPathNameW(wide.c_str(), buffer.data(), length + 1);
    if (written == 0 || written > length) return std::wstring();
    return std::wstring(buffer.data(), written);
}


// A file still to be written has no short name: its folder may, and its own name
// may need none.
bool ShortFolderAndName(const std::wstring& wide, std::string* ansi) {
    const size_t slash = wide.find_last_of(L"\\/");
    if (slash == std::wstring::npos || slash == 0) return false;
    std::string name;
    if (!ToAnsi(wide.substr(slash), &name)) return false;
    std::string folder;
    if (AnsiPathFor(wide.substr(0, slash), &folder) != AnsiPathStatus::kUsable) return false;
    *ansi = folder + name;
    return true;
}

}  // namespace

AnsiPathStatus AnsiPathFor(const std::wstring& wide, std::string* ansi) {
    if (ToAnsi(wide, ansi)) return AnsiPathStatus::kUsable;
    const std::wstring shortName = ShortPath(wide);
    const bool spelt = shortName.empty() ? ShortFolderAndName(wide, ansi) : ToAnsi(shortName, ansi);
    return spelt ? AnsiPathStatus::kUsable : AnsiPathStatus::kUnspellable;
}

std::wstring ProgramFileWide() {
    // Long enough for any path the system accepts.
    std::wstring path(32768, L'\0');
    DWORD length = GetModuleFileNameW(nullptr, &path[0], static_cast<DWORD>(path.size()));
    path.resize(length < path.size() ? length : 0);
    return path;
}

namespace {

std::wstring WithSeparator(std::wstring folder) {
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return folder;
}

std::wstring SystemTempFolderWide() {
    wchar_t windows[MAX_PATH + 1] = {};
    const UINT length = GetSystemWindowsDirectoryW(windows, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return std::wstring();
    return WithSeparator(windows) + L"Temp\\";
}

}  // namespace

std::string AnsiTempFolder() {
    std::wstring temp(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(temp.size()), &temp[0]);
    temp.resize(length < temp.size() ? length : 0);
    for (const std::wstring& folder : {temp, SystemTempFolderWide()}) {
        std::string ansi;
        if (folder.empty() || AnsiPathFor(folder, &ansi) != AnsiPathStatus::kUsable) continue;
        if (ansi.empty() || ansi.back() != '\\') ansi += '\\';
        return ansi;
    }
    return std::string();
}

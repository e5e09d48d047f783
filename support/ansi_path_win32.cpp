#include "ansi_path.h"

#include <windows.h>

#include <vector>

#include "code_page_win32.h"

namespace {

// False when a character has no form in the ANSI code page (no best-fit guesses).
bool ToAnsi(const std::wstring& wide, std::string* ansi) {
    return SpellInCodePage(wide, GetACP(), ansi);
}

std::wstring ShortPath(const std::wstring& wide) {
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

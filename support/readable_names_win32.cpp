/*
 * Converts a wide path into one the ANSI code page can carry. Resolve first asks AnsiPathFor. When
 * that path is not usable, StandIn hard-links or copies the file into a scratch folder under a
 * numbered ASCII name that keeps a short extension, and hands back that path. The scratch folder
 * is created only on the first call that needs it, and count_ numbers the names it holds.
 */
#include "readable_names.h"

#include <windows.h>

namespace {

// ".apk", ".xapk": the kind of a file that is no archive is told by its extension.
std::string AsciiExtension(const std::wstring& wide) {
    // Looks for the last dot or separator at once, so a dot in a folder name is not taken:
    // "C:\a.b\file" gives "" while "C:\dir\app.apk" gives ".apk".
    const size_t dot = wide.find_last_of(L".\\/");
    if (dot == std::wstring::npos || wide[dot] != L'.') return std::string();
    std::string extension;
    for (size_t i = dot; i < wide.size(); ++i) {
        // Anything outside printable ASCII, a blank included, means no extension at all rather
        // than a partial one.
        if (wide[i] > 0x7e || wide[i] < 0x21) return std::string();
        extension += static_cast<char>(wide[i]);
    }
    // The dot counts toward the 8, so ".xapk" (5) passes and ".something" (10) does not.
    return extension.size() <= 8 ? extension : std::string();
}

std::wstring Widened(const std::string& ansi) {
    const int length = static_cast<int>(ansi.size());
    // The first call only measures the wide length; a zero result means the text did not convert
    // and the empty result tells the caller so.
    const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, nullptr, 0);
    if (units <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.data(), length, &wide[0], units);
    return wide;
}

bool IsFile(const std::wstring& wide, unsigned long long* size) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) return false;
    // A directory cannot be linked or copied as a file, so it is refused here.
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return false;
    *size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

}  // namespace

AnsiPathStatus ReadableNames::Resolve(const std::wstring& wide, std::string* ansi) {
    const AnsiPathStatus status = AnsiPathFor(wide, ansi);
    if (status == AnsiPathStatus::kUsable) return status;
    // When neither works, the caller gets AnsiPathFor's status, not a generic failure.
    return StandIn(wide, ansi) ? AnsiPathStatus::kUsable : status;
}

bool ReadableNames::StandIn(const std::wstring& wide, std::string* ansi) {
    unsigned long long size = 0;
    if (!IsFile(wide, &size)) return false;
    // made_ is set only by a successful Make, so a failed Make is tried again on the next call.
    if (!made_ && !(made_ = scratch_.Make())) return false;
    // The counter is incremented before use, so the first name is "1" plus the extension, e.g.
    // "1.apk", and no name repeats within one folder.
    const std::string name = scratch_.File(std::to_string(++count_) + AsciiExtension(wide));
    const std::wstring target = Widened(name);
    if (target.empty()) return false;
    // A link costs nothing and needs the same volume; a copy works across volumes.
    const bool made = CreateHardLinkW(target.c_str(), wide.c_str(), nullptr) ||
                      (size <= kStandInCopyLimit && CopyFileW(wide.c_str(), target.c_str(), TRUE));
    // On failure *ansi is left as it was.
    if (made) *ansi = name;
    return made;
}

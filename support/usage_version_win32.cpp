/*
 * Reads the running program's fixed file version from its own version resource and formats it
 * through FormatFileVersion.
 */
#include <windows.h>

#include <vector>

#include "usage_query.h"
#include "usage_reporter.h"

std::string ToolVersionText() {
    // Wide: the program's folder may be deep or named outside the code page.
    std::vector<wchar_t> path(32768);
    DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A length equal to the buffer size means the path was cut, so no version is read from it.
    if (length == 0 || length >= path.size()) return "";
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeW(path.data(), &ignored);
    if (size == 0) return "";
    std::vector<char> resource(size);
    if (!GetFileVersionInfoW(path.data(), 0, size, resource.data())) return "";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    // The root query "\\" yields the fixed block; a block shorter than VS_FIXEDFILEINFO is treated
    // as missing.
    if (!VerQueryValueA(resource.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        !fixed || fixedSize < sizeof *fixed) {
        return "";
    }
    return FormatFileVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
}

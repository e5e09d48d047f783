#include <windows.h>

#include <vector>

#include "usage_query.h"
#include "usage_reporter.h"

std::string ToolVersionText() {
    char path[MAX_PATH] = {};
    DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return "";
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0) return "";
    std::vector<char> resource(size);
    if (!GetFileVersionInfoA(path, 0, size, resource.data())) return "";
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT fixedSize = 0;
    if (!VerQueryValueA(resource.data(), "\\", reinterpret_cast<void**>(&fixed), &fixedSize) ||
        !fixed || fixedSize < sizeof *fixed) {
        return "";
    }
    return FormatFileVersion(fixed->dwFileVersionMS, fixed->dwFileVersionLS);
}

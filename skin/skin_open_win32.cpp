// OpenSkinA: finds and reads the two skin files and makes the skin handle.
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "ansi_path.h"
#include "skin.h"
#include "skin_surface_win32.h"

namespace skin {

namespace {

bool IsAbsolute(const std::string& path) {
    if (path.size() >= 2 && path[1] == ':') return true;
    return !path.empty() && (path[0] == '\\' || path[0] == '/');
}

// Relative names are taken beside the program, whatever the current folder is (a
// folder the code page cannot spell by its short name).
std::string BesideProgram(const std::string& name) {
    if (IsAbsolute(name)) return name;
    std::string folder;
    if (AnsiPathFor(ProgramFileWide(), &folder) != AnsiPathStatus::kUsable) return name;
    if (folder.size() >= MAX_PATH) return name;
    const size_t slash = folder.find_last_of("\\/");
    folder.resize(slash == std::string::npos ? 0 : slash + 1);
    return folder + name;
}

// Owns a file handle.
class FileHandle {
public:
    explicit FileHandle(HANDLE h) : h_(h) {}
    ~FileHandle() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return h_; }

private:
    HANDLE h_;
};

bool ReadWholeFile(const std::string& path, std::string& out) {
    FileHandle file(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size;
    // Skin files are small; anything past a few megabytes is not one.
    if (!GetFileSizeEx(file.get(), &size) || size.QuadPart > (8 << 20)) return false;
    out.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!out.empty() &&
        (!ReadFile(file.get(), &out[0], static_cast<DWORD>(out.size()), &got, nullptr) ||
         got != out.size())) {
        return false;
    }
    return true;
}

std::string TracePath() {
    char path[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableA("QUOM_SKIN_TRACE", path, MAX_PATH);
    return n > 0 && n < MAX_PATH ? std::string(path, n) : std::string();
}

}  // namespace

}  // namespace skin

SkinHandle OpenSkinA(const char* duiFile, const char* sknFile, int, int, int) {
    using namespace skin;
    if (!duiFile || !sknFile) return nullptr;
    std::string dui, skn;
    const std::string duiPath = BesideProgram(duiFile), sknPath = BesideProgram(sknFile);
    if (!ReadWholeFile(duiPath, dui) || !ReadWholeFile(sknPath, skn)) {
        std::fprintf(stderr, "skin: cannot read %s or %s\n", duiPath.c_str(), sknPath.c_str());
        return nullptr;
    }
    auto doc = std::make_shared<SkinDoc>();
    std::string error;
    if (!LoadSkinDoc(dui, skn, *doc, error)) {
        std::fprintf(stderr, "skin: %s\n", error.c_str());
        return nullptr;
    }
    return new RealSkin(std::move(doc), TracePath());
}

void CloseSkin(SkinHandle skin) { delete skin; }

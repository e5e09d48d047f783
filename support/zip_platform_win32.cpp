/*
 * Implements the platform layer with Win32 calls. Win32FileSource reads at absolute offsets by
 * passing an OVERLAPPED offset to synchronous ReadFile. Win32Target creates folders and output
 * files, passing the entry's Windows attributes straight to CreateFileA. Win32File writes data and
 * stamps creation, access and modification times. Handles are owned by Win32Handle and moved into
 * the objects that use them.
 */
#include <windows.h>

#include "win32_handle.h"
#include "zip_platform.h"

namespace zip {
namespace {

class Win32FileSource : public ByteSource {
public:
    // Only disk files count as seekable; pipes and character devices do not.
    explicit Win32FileSource(Win32Handle file)
        : file_(std::move(file)), seekable_(GetFileType(file_.Get()) == FILE_TYPE_DISK) {}
    bool IsSeekable() const override { return seekable_; }
    int64_t Size() override {
        LARGE_INTEGER size;
        return GetFileSizeEx(file_.Get(), &size) ? size.QuadPart : -1;
    }
    // One ReadFile call, so the count may be short. An offset of 0x100000010 splits into Offset
    // 0x10 and OffsetHigh 1. Reading at or past the end gives ERROR_HANDLE_EOF, reported as 0
    // bytes.
    int64_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
        OVERLAPPED at{};
        at.Offset = static_cast<DWORD>(offset);
        at.OffsetHigh = static_cast<DWORD>(offset >> 32);
        DWORD got = 0;
        if (!ReadFile(file_.Get(), buffer, length, &got, &at)) {
            return GetLastError() == ERROR_HANDLE_EOF ? 0 : -1;
        }
        return got;
    }

private:
    Win32Handle file_;
    bool seekable_;
};

// Splits the 64-bit count into the low and high halves FILETIME stores.
FILETIME ToFileTime(uint64_t value) {
    FILETIME ft;
    ft.dwLowDateTime = static_cast<DWORD>(value);
    ft.dwHighDateTime = static_cast<DWORD>(value >> 32);
    return ft;
}

class Win32File : public ExtractFile {
public:
    explicit Win32File(Win32Handle file) : file_(std::move(file)) {}
    bool Write(const uint8_t* data, uint32_t length) override {
        DWORD written = 0;
        // One WriteFile call; a short write counts as failure.
        return WriteFile(file_.Get(), data, length, &written, nullptr) && written == length;
    }
    void SetTimes(const ZipEntryInfo& info) override {
        // Devices such as consoles have no file times, so they are skipped. The SetFileTime result
        // below is ignored.
        if (GetFileType(file_.Get()) != FILE_TYPE_DISK) return;
        const FILETIME creation = ToFileTime(info.creationTime);
        const FILETIME access = ToFileTime(info.accessTime);
        const FILETIME modification = ToFileTime(info.modificationTime);
        SetFileTime(file_.Get(), &creation, &access, &modification);
    }

private:
    Win32Handle file_;
};

class Win32Target : public ExtractTarget {
public:
    bool MakeDirectory(const std::string& path) override {
        // If creation fails, the call still succeeds when the path already names a directory, but
        // not when it names a file.
        if (CreateDirectoryA(path.c_str(), nullptr)) return true;
        const DWORD attributes = GetFileAttributesA(path.c_str());
        return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
    }
    std::unique_ptr<ExtractFile> CreateOutput(const std::string& path,
                                              uint32_t attributes) override {
        // Share mode 0 keeps other opens out while this handle lives. CREATE_ALWAYS truncates an
        // existing file.
        Win32Handle file(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                     attributes, nullptr));
        if (!file) return nullptr;
        return std::make_unique<Win32File>(std::move(file));
    }
    void RemoveOutput(const std::string& path) override {
        // DeleteFileA refuses read-only files, so the attributes are cleared first. Both results
        // are ignored.
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(path.c_str());
    }
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const char* path) {
    Win32Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return nullptr;
    return std::make_unique<Win32FileSource>(std::move(file));
}

std::string CurrentFolderWithSeparator() {
    char buffer[MAX_PATH];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    // When the buffer is too small, GetCurrentDirectoryA returns the size it needs, so length >=
    // sizeof buffer means the path did not fit.
    if (length == 0 || length >= sizeof buffer) return "";
    std::string folder(buffer, length);
    // A drive root such as "C:\" already ends with a separator.
    if (folder.back() != '\\') folder += '\\';
    return folder;
}

std::unique_ptr<ExtractTarget> NewFileTarget() { return std::make_unique<Win32Target>(); }

}  // namespace zip

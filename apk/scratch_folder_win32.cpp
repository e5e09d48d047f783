#include <windows.h>

#include "scratch_folder.h"

bool ScratchFolder::Make() {
    Clear();
    char temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathA(sizeof temp, temp);
    if (length == 0 || length >= sizeof temp) return false;
    // Two folders of one process (the window's reading and an install) may be alive at
    // once: a name already taken is skipped.
    const std::string stem = std::string(temp) + "quomapk-" +
                             std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(GetTickCount()) + "-";
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = stem + std::to_string(attempt);
        if (CreateDirectoryA(folder.c_str(), nullptr)) {
            path_ = folder + "\\";
            return true;
        }
        if (GetLastError() != ERROR_ALREADY_EXISTS) return false;
    }
    return false;
}

void ScratchFolder::Clear() {
    if (path_.empty()) return;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((path_ + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::string file = path_ + found.cFileName;
            // Entries may carry a read-only attribute from the archive.
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(path_.c_str());
    path_.clear();
}

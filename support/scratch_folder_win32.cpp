#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "ansi_path.h"
#include "scratch_folder.h"
#include "win32_handle.h"

namespace {

const char kPrefix[] = "quomapk-";

// `folder` ends in a separator.
void RemoveFolder(const std::string& folder) {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            const std::string file = folder + found.cFileName;
            // Entries may carry a read-only attribute from the archive.
            SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA(file.c_str());
        } while (FindNextFileA(search, &found));
        FindClose(search);
    }
    RemoveDirectoryA(folder.c_str());
}

// The process id in a scratch folder's name, or 0 when the name is none of ours.
DWORD OwnerOf(const char* name) {
    const size_t prefix = sizeof kPrefix - 1;
    if (strncmp(name, kPrefix, prefix) != 0) return 0;
    char* end = nullptr;
    const unsigned long id = strtoul(name + prefix, &end, 10);
    return end != name + prefix && *end == '-' ? static_cast<DWORD>(id) : 0;
}

bool ProcessRuns(DWORD id) {
    Win32Handle process(OpenProcess(SYNCHRONIZE, FALSE, id));
    // Refused: it runs, under another account.
    if (!process) return GetLastError() == ERROR_ACCESS_DENIED;
    return WaitForSingleObject(process.Get(), 0) == WAIT_TIMEOUT;
}

}  // namespace

void SweepScratchFolders(bool ours) {
    const std::string temp = AnsiTempFolder();
    if (temp.empty()) return;
    const DWORD self = GetCurrentProcessId();
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((temp + kPrefix + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const DWORD owner = OwnerOf(found.cFileName);
        if (owner == 0) continue;
        if (owner == self ? ours : !ProcessRuns(owner)) {
            RemoveFolder(temp + found.cFileName + "\\");
        }
    } while (FindNextFileA(search, &found));
    FindClose(search);
}

bool ScratchFolder::Make() {
    Clear();
    const std::string temp = AnsiTempFolder();
    if (temp.empty()) return false;
    // Two folders of one process (the window's reading and an install) may be alive at
    // once: a name already taken is skipped.
    const std::string stem = temp + kPrefix + std::to_string(GetCurrentProcessId()) + "-" +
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
    RemoveFolder(path_);
    path_.clear();
}

// Pushing a whole local folder tree: list it with the Win32 finder, then send
// each regular file. The process's working directory is left alone: other
// threads resolve relative paths against it.
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "sync_push.h"
#include "sync_push_protocol.h"
#include "sysdeps.h"

namespace {

struct FileToPush {
    std::string local;
    std::string remote;
    uint32_t modificationTime;
    uint32_t mode;
};

struct FindHandle {
    HANDLE h;
    explicit FindHandle(HANDLE handle) : h(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (h != INVALID_HANDLE_VALUE) FindClose(h);
    }
};

std::string with_slash(std::string path) {
    if (path.back() != '/' && path.back() != '\\') path += '/';
    return path;
}

// Adds the folder's regular files to the front of `files`, then its subfolders'
// (most recently found first). -1 when the folder itself cannot be listed or an
// entry of it cannot be read.
int gather(const std::string& localDir, const std::string& remoteDir,
           std::deque<FileToPush>& files) {
    WIN32_FIND_DATAA entry;
    FindHandle find(FindFirstFileA((localDir + "*.*").c_str(), &entry));
    if (find.h == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "cannot open '%s': %s\n", localDir.c_str(), strerror(ENOENT));
        return -1;
    }
    std::vector<std::pair<std::string, std::string>> folders;
    do {
        std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        std::string local = localDir + name;
        if (local.size() + 1 > static_cast<size_t>(kMaxLocalPath)) continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            folders.emplace_back(local + "/", remoteDir + name + "/");
            continue;
        }
        struct _stat64 status;
        if (_stat64(local.c_str(), &status) != 0) {
            fprintf(stderr, "cannot stat '%s': %s\n", local.c_str(), strerror(errno));
            return -1;
        }
        if ((status.st_mode & kModeTypeMask) != kModeRegular) {
            fprintf(stderr, "skipping special file '%s'\n", local.c_str());
            continue;
        }
        files.push_front(
            {local, remoteDir + name, static_cast<uint32_t>(status.st_mtime), status.st_mode});
    } while (FindNextFileA(find.h, &entry));

    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
        gather(folder->first, folder->second, files);  // one bad subfolder stops no other
    }
    return 0;
}

}  // namespace

int push_directory(unique_fd& connection, const char* localDir, const char* remoteDir) {
    if (!*localDir || !*remoteDir) return -1;
    std::deque<FileToPush> files;
    if (gather(with_slash(localDir), with_slash(remoteDir), files) != 0) return -1;

    int pushed = 0;
    for (const FileToPush& file : files) {
        fprintf(stderr, "%spush: %s -> %s\n", "", file.local.c_str(), file.remote.c_str());
        if (sync_send_file(connection, file.local.c_str(), file.remote.c_str(),
                           file.modificationTime, file.mode) != 0) {
            return 1;
        }
        ++pushed;
    }
    fputs(PushedCountLine(pushed, 0).c_str(), stderr);
    return 0;
}

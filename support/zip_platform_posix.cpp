/*
 * Implements the platform layer with POSIX calls. PosixFileSource reads at absolute offsets with
 * pread, so reads never depend on or move a shared file position. PosixTarget makes folders and
 * output files, choosing a read-only mode from the Windows read-only attribute bit. PosixFile
 * writes data and applies the entry's access and modification times through futimens. Each object
 * closes its descriptor when destroyed.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "zip_platform.h"

namespace zip {
namespace {

class PosixFileSource : public ByteSource {
public:
    explicit PosixFileSource(int fd) : fd_(fd) {
        struct stat st;
        // Seekability is fixed at construction: only regular files count, not pipes or devices.
        seekable_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
    }
    ~PosixFileSource() override { close(fd_); }
    bool IsSeekable() const override { return seekable_; }
    int64_t Size() override {
        struct stat st;
        return fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
    }
    // Loops because pread may return fewer bytes than asked. End of file stops the loop with a
    // short count, and an error returns -1 even after some bytes were read.
    int64_t ReadAt(uint64_t offset, void* buffer, uint32_t length) override {
        uint32_t done = 0;
        while (done < length) {
            const ssize_t n = pread(fd_, static_cast<char*>(buffer) + done, length - done,
                                    static_cast<off_t>(offset + done));
            if (n < 0) return -1;
            if (n == 0) break;
            done += static_cast<uint32_t>(n);
        }
        return done;
    }

private:
    int fd_;
    bool seekable_ = false;
};

// Turns 100 ns units since 1601 into a Unix timespec. 116444736000000000 gives tv_sec 0 and
// tv_nsec 0; earlier file times give negative seconds.
timespec TimespecFromFileTime(uint64_t fileTime) {
    const int64_t kSecondsFrom1601To1970 = 11644473600LL;
    timespec ts;
    ts.tv_sec =
        static_cast<time_t>(static_cast<int64_t>(fileTime / 10000000) - kSecondsFrom1601To1970);
    ts.tv_nsec = static_cast<long>(fileTime % 10000000 * 100);
    return ts;
}

class PosixFile : public ExtractFile {
public:
    explicit PosixFile(int fd) : fd_(fd) {}
    ~PosixFile() override { close(fd_); }
    bool Write(const uint8_t* data, uint32_t length) override {
        while (length > 0) {
            const ssize_t n = write(fd_, data, length);
            // write may accept only part of the buffer, so the loop resends the rest. A result of
            // zero is treated as failure so the loop cannot spin.
            if (n <= 0) return false;
            data += n;
            length -= static_cast<uint32_t>(n);
        }
        return true;
    }
    void SetTimes(const ZipEntryInfo& info) override {
        // POSIX has no settable creation time, so creationTime is unused. Element 0 is access and
        // element 1 is modification, as futimens expects; its result is ignored.
        const timespec times[2] = {TimespecFromFileTime(info.accessTime),
                                   TimespecFromFileTime(info.modificationTime)};
        futimens(fd_, times);
    }

private:
    int fd_;
};

class PosixTarget : public ExtractTarget {
public:
    bool MakeDirectory(const std::string& path) override {
        // The mode is reduced by the umask. When mkdir fails, the call still succeeds if a
        // directory already exists there, but not if the path is a file.
        if (mkdir(path.c_str(), 0755) == 0) return true;
        struct stat st;
        return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    std::unique_ptr<ExtractFile> CreateOutput(const std::string& path,
                                              uint32_t attributes) override {
        // Bit 0x01 is the Windows read-only attribute. The mode applies only when open creates the
        // file, and it does not limit the descriptor returned here, so writing still works.
        const mode_t mode = (attributes & 0x01) ? 0444 : 0644;
        const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
        if (fd < 0) return nullptr;
        return std::make_unique<PosixFile>(fd);
    }
    void RemoveOutput(const std::string& path) override { unlink(path.c_str()); }
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixFileSource>(fd);
}

std::string CurrentFolderWithSeparator() {
    // A folder path longer than PATH_MAX makes getcwd fail, and the result is "".
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return "";
    return std::string(buffer) + "/";
}

std::unique_ptr<ExtractTarget> NewFileTarget() { return std::make_unique<PosixTarget>(); }

}  // namespace zip

// The descriptor layer: small integer descriptors over files and loopback
// sockets, so the server client and the sync push can read, write and close
// them as on a POSIX system. Failures are -1 with a POSIX errno code.
#pragma once

// Descriptors run from kFirstDescriptor to kFirstDescriptor + kDescriptorSlots - 1.
constexpr int kFirstDescriptor = 100;
constexpr int kDescriptorSlots = 128;

// The TCP port of the local ADB server: 5037, or ANDROID_ADB_SERVER_PORT when
// it holds a valid port (as Google's adb honours it).
int adb_server_port();

int adb_open(const char* path);  // an existing file, read-only
int adb_close(int fd);
int adb_read(int fd, void* buffer, int count);
int adb_write(int fd, const void* buffer, int count);
int adb_lseek(int fd, int offset, int origin);
int socket_loopback_client();  // TCP to the server's port on 127.0.0.1
// A socket's read or write that moves nothing for this long fails with ETIMEDOUT
// (the socket is then unusable and must be closed). 0 or -1.
int socket_set_stall_limit(int fd, int milliseconds);

void start_socket_library();
bool socket_library_started();

// Whether the slot's end-of-file flag is set (a short file read or write).
bool adb_eof_flag(int fd);

// Owns one descriptor and closes it on every path.
class unique_fd {
public:
    unique_fd() = default;
    explicit unique_fd(int fd) : fd_(fd) {}
    unique_fd(unique_fd&& other) noexcept : fd_(other.release()) {}
    unique_fd& operator=(unique_fd&& other) noexcept {
        reset(other.release());
        return *this;
    }
    unique_fd(const unique_fd&) = delete;
    unique_fd& operator=(const unique_fd&) = delete;
    ~unique_fd() { reset(); }

    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) adb_close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

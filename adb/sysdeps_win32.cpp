// Win32 behind the descriptor layer: one table of slots, one class of
// operations per kind of descriptor (file, socket), Winsock errors mapped to
// POSIX errno codes.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "private_socket_win32.h"
#include "sysdeps.h"

namespace {

struct DescriptorSlot;

// Each slot points at the file class or the socket class, and adb_read, adb_write, adb_lseek and
// adb_close call through this table.
struct DescriptorClass {
    void (*init)(DescriptorSlot* slot);
    int (*close)(DescriptorSlot* slot);
    int (*seek)(DescriptorSlot* slot, int offset, int origin);
    int (*read)(DescriptorSlot* slot, void* buffer, int count);
    int (*write)(DescriptorSlot* slot, const void* buffer, int count);
    void (*hook)(DescriptorSlot* slot);
};

// in_use marks a live descriptor for _fh_from_int; a null clazz marks a slot _fh_alloc may reuse.
// u holds a HANDLE for files and a SOCKET for sockets; event and mask are set only by the socket
// class.
struct DescriptorSlot {
    const DescriptorClass* clazz;
    int in_use;
    int eof;
    union {
        HANDLE handle;
        SOCKET socket;
    } u;
    HANDLE event;
    int mask;
    char name[32];
};

// Descriptor numbers are kFirstDescriptor plus the index: slot 0 is 100, slot 127 is 227.
DescriptorSlot descriptor_table[kDescriptorSlots];
// A high-water mark: new slots are taken in order until all 128 have been used, and after that
// freed slots are searched for.
int slots_used = 0;
std::mutex table_lock;
[[maybe_unused]] std::mutex trace_lock;  // serialises diagnostics; traces are off in this program
bool socket_library_is_started = false;
std::once_flag socket_library_once;

// ---- file class ----

void _fh_file_init(DescriptorSlot* slot) { slot->u.handle = INVALID_HANDLE_VALUE; }

// Reports success whatever CloseHandle returns.
int _fh_file_close(DescriptorSlot* slot) {
    CloseHandle(slot->u.handle);
    slot->u.handle = INVALID_HANDLE_VALUE;
    return 0;
}

// Origins 0, 1 and 2 mean from the start, from the current position and from the end; any other
// fails with EINVAL.
int _fh_file_lseek(DescriptorSlot* slot, int offset, int origin) {
    DWORD method;
    switch (origin) {
        case 0: method = FILE_BEGIN; break;
        case 1: method = FILE_CURRENT; break;
        case 2: method = FILE_END; break;
        default: errno = EINVAL; return -1;
    }
    DWORD position = SetFilePointer(slot->u.handle, offset, nullptr, method);
    // INVALID_SET_FILE_POINTER counts as failure only when GetLastError reports an error.
    if (position == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
        errno = EIO;
        return -1;
    }
    // A successful seek clears the end-of-file flag that a short read set.
    slot->eof = 0;
    return static_cast<int>(position);
}

int _fh_file_read(DescriptorSlot* slot, void* buffer, int count) {
    DWORD read = 0;
    if (!ReadFile(slot->u.handle, buffer, static_cast<DWORD>(count), &read, nullptr)) {
        errno = EIO;
        return -1;
    }
    // A short read sets eof: asking for 65536 bytes and getting 1000 returns 1000 with eof set; a
    // read at the end returns 0.
    if (read < static_cast<DWORD>(count)) slot->eof = 1;
    return static_cast<int>(read);
}

int _fh_file_write(DescriptorSlot* slot, const void* buffer, int count) {
    DWORD written = 0;
    if (!WriteFile(slot->u.handle, buffer, static_cast<DWORD>(count), &written, nullptr)) {
        errno = EIO;
        return -1;
    }
    if (written < static_cast<DWORD>(count)) slot->eof = 1;
    return static_cast<int>(written);
}

void _fh_no_hook(DescriptorSlot*) {}

const DescriptorClass _fh_file_class = {_fh_file_init,  _fh_file_close, _fh_file_lseek,
                                        _fh_file_read,  _fh_file_write, _fh_no_hook};

// ---- socket class ----

void _fh_socket_init(DescriptorSlot* slot) {
    // Each socket slot gets its own event object, closed again by _fh_socket_close.
    slot->u.socket = INVALID_SOCKET;
    slot->event = WSACreateEvent();
    slot->mask = 0;
}

int _fh_socket_close(DescriptorSlot* slot) {
    if (slot->u.socket != INVALID_SOCKET) {
        // Both directions are shut before the socket is closed, so the peer sees the connection
        // end.
        shutdown(slot->u.socket, SD_BOTH);
        closesocket(slot->u.socket);
        slot->u.socket = INVALID_SOCKET;
    }
    if (slot->event) {
        WSACloseEvent(slot->event);
        slot->event = nullptr;
    }
    slot->mask = 0;
    return 0;
}

// Sockets cannot seek: EPIPE.
int _fh_socket_lseek(DescriptorSlot*, int, int) {
    errno = EPIPE;
    return -1;
}

void _socket_set_errno_impl();

int _fh_socket_read(DescriptorSlot* slot, void* buffer, int count) {
    // recv returns 0 when the peer has closed, passed on as end of stream.
    int result = recv(slot->u.socket, static_cast<char*>(buffer), count, 0);
    if (result == SOCKET_ERROR) {
        _socket_set_errno_impl();
        return -1;
    }
    return result;
}

int _fh_socket_write(DescriptorSlot* slot, const void* buffer, int count) {
    int result = send(slot->u.socket, static_cast<const char*>(buffer), count, 0);
    if (result == SOCKET_ERROR) {
        _socket_set_errno_impl();
        return -1;
    }
    return result;
}

const DescriptorClass _fh_socket_class = {_fh_socket_init,  _fh_socket_close, _fh_socket_lseek,
                                          _fh_socket_read,  _fh_socket_write, _fh_no_hook};

// Only four Winsock codes are kept; every other becomes EINVAL. WSAETIMEDOUT, from the stall
// limit's timeouts, becomes ETIMEDOUT, which the push reports as a stall.
void _socket_set_errno_impl() {
    switch (WSAGetLastError()) {
        case 0: errno = 0; break;
        case WSAEINTR: errno = EINTR; break;
        case WSAEWOULDBLOCK: errno = EAGAIN; break;
        case WSAETIMEDOUT: errno = ETIMEDOUT; break;
        default: errno = EINVAL; break;
    }
}

int slot_number(const DescriptorSlot* slot) {
    return kFirstDescriptor + static_cast<int>(slot - descriptor_table);
}

// Under table_lock; null when all 128 slots are live. The class's init sets the fields its kind
// needs.
DescriptorSlot* _fh_alloc(const DescriptorClass* clazz) {
    std::lock_guard<std::mutex> lock(table_lock);
    DescriptorSlot* slot = nullptr;
    if (slots_used < kDescriptorSlots) {
        slot = &descriptor_table[slots_used++];
    } else {
        for (DescriptorSlot& candidate : descriptor_table) {
            if (candidate.clazz == nullptr) {
                slot = &candidate;
                break;
            }
        }
        if (slot == nullptr) return nullptr;
    }
    slot->clazz = clazz;
    slot->in_use = 1;
    slot->eof = 0;
    slot->name[0] = '\0';
    clazz->init(slot);
    return slot;
}

DescriptorSlot* _fh_from_int(int fd) {
    int index = fd - kFirstDescriptor;
    // Bounded by slots_used, so a number never handed out is EBADF like a closed one.
    if (index < 0 || index >= slots_used || !descriptor_table[index].in_use) {
        errno = EBADF;
        return nullptr;
    }
    return &descriptor_table[index];
}

// The class closes its handle first; only then, under the lock, does a null clazz let _fh_alloc
// hand the slot out again.
void _fh_close(DescriptorSlot* slot) {
    slot->clazz->close(slot);
    slot->in_use = 0;
    slot->eof = 0;
    std::lock_guard<std::mutex> lock(table_lock);
    slot->clazz = nullptr;
}

}  // namespace

void _socket_set_errno() { _socket_set_errno_impl(); }

// The whole value must be a decimal port from 1 to 65535: "5038" gives 5038, while "5038x", "0" or
// "70000" give 5037.
int adb_server_port() {
    const char* text = std::getenv("ANDROID_ADB_SERVER_PORT");
    if (text && *text) {
        char* end = nullptr;
        long port = std::strtol(text, &end, 10);
        if (*end == '\0' && port > 0 && port < 65536) return static_cast<int>(port);
    }
    return 5037;
}

int adb_close(int fd) {
    DescriptorSlot* slot = _fh_from_int(fd);
    if (!slot) return -1;
    _fh_close(slot);
    return 0;
}

int adb_read(int fd, void* buffer, int count) {
    DescriptorSlot* slot = _fh_from_int(fd);
    return slot ? slot->clazz->read(slot, buffer, count) : -1;
}

int adb_write(int fd, const void* buffer, int count) {
    DescriptorSlot* slot = _fh_from_int(fd);
    return slot ? slot->clazz->write(slot, buffer, count) : -1;
}

int adb_lseek(int fd, int offset, int origin) {
    DescriptorSlot* slot = _fh_from_int(fd);
    return slot ? slot->clazz->seek(slot, offset, origin) : -1;
}

bool adb_eof_flag(int fd) {
    DescriptorSlot* slot = _fh_from_int(fd);
    return slot && slot->eof;
}

int adb_open(const char* path) {
    DescriptorSlot* slot = _fh_alloc(&_fh_file_class);
    if (!slot) {
        errno = ENOMEM;
        return -1;
    }
    // Read-only, shared for reading and writing, so a file another program holds open, even for
    // writing, can still be read.
    slot->u.handle = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    if (slot->u.handle == INVALID_HANDLE_VALUE) {
        DWORD error = GetLastError();
        _fh_close(slot);
        // ERROR_PATH_NOT_FOUND becomes ENOTDIR; every other failure becomes ENOENT.
        errno = (error == ERROR_PATH_NOT_FOUND) ? ENOTDIR : ENOENT;
        return -1;
    }
    // A label such as "101(C:\x\app.apk)", cut to 31 characters.
    snprintf(slot->name, sizeof slot->name, "%d(%s)", slot_number(slot), path);
    return slot_number(slot);
}

SOCKET PrivateSocket(int family, int type, int protocol) {
    // Made so at once where the system knows the flag (Windows 7 SP1 on): a program
    // started by another thread in between would inherit it otherwise.
    SOCKET s = WSASocketW(family, type, protocol, nullptr, 0,
                          WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    // Only WSAEINVAL, the flag unknown to the system, leads to the plain socket() path; any other
    // failure returns INVALID_SOCKET as is.
    if (s != INVALID_SOCKET || WSAGetLastError() != WSAEINVAL) return s;
    s = socket(family, type, protocol);
    if (s != INVALID_SOCKET)
        SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0);
    return s;
}

int socket_loopback_client() {
    DescriptorSlot* slot = _fh_alloc(&_fh_socket_class);
    if (!slot) return -1;
    // Winsock is started on the first socket this layer makes.
    if (!socket_library_is_started) start_socket_library();

    int port = adb_server_port();
    slot->u.socket = PrivateSocket(AF_INET, SOCK_STREAM, 0);
    if (slot->u.socket == INVALID_SOCKET) {
        _fh_close(slot);
        return -1;
    }
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<u_short>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(slot->u.socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        _fh_close(slot);
        return -1;
    }
    // Requests go out as several small writes; without this each waits for the
    // server's delayed acknowledgement of the one before.
    BOOL noDelay = TRUE;
    setsockopt(slot->u.socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
               sizeof noDelay);
    // A label such as "102(lo-client:5037)".
    snprintf(slot->name, sizeof slot->name, "%d(lo-client:%s%d)", slot_number(slot), "", port);
    return slot_number(slot);
}

int socket_set_stall_limit(int fd, int milliseconds) {
    DescriptorSlot* slot = _fh_from_int(fd);
    // Only socket descriptors take a stall limit; files give EBADF.
    if (!slot || slot->clazz != &_fh_socket_class) {
        errno = EBADF;
        return -1;
    }
    DWORD limit = static_cast<DWORD>(milliseconds);
    const char* value = reinterpret_cast<const char*>(&limit);
    // The same limit applies to sending and receiving; after it recv or send fail with
    // WSAETIMEDOUT, which maps to ETIMEDOUT.
    if (setsockopt(slot->u.socket, SOL_SOCKET, SO_SNDTIMEO, value, sizeof limit) != 0 ||
        setsockopt(slot->u.socket, SOL_SOCKET, SO_RCVTIMEO, value, sizeof limit) != 0) {
        _socket_set_errno_impl();
        return -1;
    }
    return 0;
}

static void cleanup_socket_library() { WSACleanup(); }

void start_socket_library() {
    // call_once makes one WSAStartup per process even when threads race here; a failure ends the
    // process.
    std::call_once(socket_library_once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0) {
            fprintf(stderr, "error: %s\n", "adb: could not initialize Winsock\n");
            exit(-1);
        }
        // atexit pairs the startup with one WSACleanup at exit.
        atexit(cleanup_socket_library);
        // Set only after startup succeeds; socket_loopback_client reads it to skip call_once on
        // later sockets.
        socket_library_is_started = true;
    });
}

bool socket_library_started() { return socket_library_is_started; }

/*
 * Talks to the local ADB server. Each request opens a loopback connection, binds it to a device
 * with a transport request when needed, then sends a "%04x"-length-framed service name and reads a
 * four-byte OKAY/FAIL status. Failure reasons go into one process-wide buffer, g_last_error, which
 * read_status fills from the server's FAIL text. server_request and probe_server first ask for
 * "host:version" and, depending on whether no connection could be made (-2) or the exchange was
 * refused (-1), start the server through start_server. start_server launches adb.exe and waits for
 * its "OK\n" on a pipe.
 */
#include "adb_client.h"

#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adb_helper_replies.h"
#include "ansi_path.h"
#include "sysdeps.h"

namespace {

// Sized so a FAIL text cut to kMaxFailText bytes still has room for its terminating zero.
char g_last_error[kMaxFailText + 1];
// Kept apart from the string, so a serial set to empty still binds "host:transport:" rather than
// any device.
bool g_transport_serial_set = false;
std::string g_transport_serial;

void set_error(const char* text) {
    snprintf(g_last_error, sizeof g_last_error, "%s", text);
}

// Hexadecimal digits at the start of the text; parsing stops at the first other character.
int parse_hex_prefix(const char* text, int length) {
    // Accumulates base 16 from left to right. "00c8" gives 0, 0, 12, then 12*16+8 = 200; a non-hex
    // character ends the loop with the value so far, so "1zzz" gives 1.
    int value = 0;
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        value = value * 16 + digit;
    }
    return value;
}

// Reads a four-hex-digit length field; -1 when the read fails.
int read_length_field(int fd) {
    char digits[4];
    if (read_exact(fd, digits, 4) != 0) return -1;
    return parse_hex_prefix(digits, 4);
}

// Writes "%04x" + text and reads the status. On failure the caller closes.
bool send_framed_request(int fd, const char* text, int length) {
    char prefix[5];
    // Five bytes hold the four hex digits plus the zero snprintf adds. A 12-byte text gives
    // "000c", and only the four digits are written.
    snprintf(prefix, sizeof prefix, "%04x", length);
    if (write_exact(fd, prefix, 4) != 0 || write_exact(fd, text, length) != 0) {
        set_error("write failure during connection");
        return false;
    }
    // The status is read right after the text, so a FAIL reply leaves its reason in g_last_error
    // through read_status.
    return read_status(fd) == 0;
}

void report_daemon_not_running() {
    fprintf(stdout, "* daemon not running. starting it now on port %d *\n", adb_server_port());
    fflush(stdout);
}

// Starts the server; 0 after "* daemon started successfully *", -1 otherwise.
int start_server_and_report() {
    if (start_server() != 0) {
        fprintf(stderr, "* failed to start daemon *\n");
        return -1;
    }
    fprintf(stdout, "* daemon started successfully *\n");
    fflush(stdout);
    return 0;
}

// Reads the version reply of an open "host:version" connection and closes it.
int check_version_reply(int fd) {
    // Owns the descriptor, so each early return below closes it.
    unique_fd connection(fd);
    int length = read_length_field(fd);
    if (length < 0 || length > kMaxVersionReply) return -1;
    char reply[kMaxVersionReply + 1] = {};
    if (read_exact(fd, reply, length) != 0) return -1;
    // Closed once the reply is in. The buffer was zero-filled, so even a 100-byte reply still ends
    // in a terminator for sscanf.
    connection.reset();
    unsigned version = 0;
    if (sscanf(reply, "%04x", &version) != 1) return -1;
    return 0;
}

}  // namespace

const char* last_error_text() { return g_last_error; }
void set_last_error_text(const char* text) { set_error(text); }

void set_transport_serial(const std::string& serial) {
    g_transport_serial = serial;
    g_transport_serial_set = true;
}

namespace {

// Repeats one descriptor operation until `count` bytes have moved; interrupted
// calls are retried, a 0-byte result or any other failure ends with -1.
template <typename Byte, typename Operation>
int transfer_exact(int fd, Byte* p, int count, Operation operation) {
    while (count > 0) {
        int n = operation(fd, p, count);
        if (n > 0) {
            p += n;
            count -= n;
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return -1;
        }
    }
    return 0;
}

}  // namespace

int read_exact(int fd, void* buffer, int count) {
    return transfer_exact(fd, static_cast<char*>(buffer), count, adb_read);
}

int write_exact(int fd, const void* buffer, int count) {
    return transfer_exact(fd, static_cast<const char*>(buffer), count, adb_write);
}

int read_status(int fd) {
    unsigned char status[4];
    if (read_exact(fd, status, 4) != 0) {
        set_error("protocol fault (no status)");
        return -1;
    }
    // The status is four raw bytes, not a terminated string, so it is compared with memcmp.
    if (memcmp(status, "OKAY", 4) == 0) return 0;
    if (memcmp(status, "FAIL", 4) != 0) {
        snprintf(g_last_error, sizeof g_last_error, "protocol fault (status %02x %02x %02x %02x?!)",
                 status[0], status[1], status[2], status[3]);
        return -1;
    }
    int length = read_length_field(fd);
    if (length < 0) {
        set_error("protocol fault (status len)");
        return -1;
    }
    // A FAIL text longer than g_last_error can hold is cut: a length of 300 reads 255 bytes.
    if (length > kMaxFailText) length = kMaxFailText;
    if (read_exact(fd, g_last_error, length) != 0) {
        set_error("protocol fault (status read)");
        return -1;
    }
    // FAIL still means failure: the result is -1, with the server's reason as the error text.
    g_last_error[length] = '\0';
    return -1;
}

int bind_transport(int fd) {
    char request[64];
    if (!g_transport_serial_set) {
        snprintf(request, sizeof request, "host:transport-any");
    } else if (g_transport_serial.size() > kMaxTransportSerial) {
        // A cut serial could address another phone: refuse instead.
        snprintf(g_last_error, sizeof g_last_error,
                 "device serial too long (%u characters, at most %d)",
                 static_cast<unsigned>(g_transport_serial.size()), kMaxTransportSerial);
        adb_close(fd);
        return -1;
    } else {
        // "host:transport:" is 15 characters, so a 48-character serial makes 63 plus the
        // terminator, exactly filling the 64-byte request.
        snprintf(request, sizeof request, "host:transport:%s", g_transport_serial.c_str());
    }
    // On any failure this function closes the descriptor itself, so a caller must not close it
    // again after -1.
    if (!send_framed_request(fd, request, static_cast<int>(strlen(request)))) {
        adb_close(fd);
        return -1;
    }
    return 0;
}

int open_service(const char* service, int answerLimitMs) {
    int length = static_cast<int>(strlen(service));
    // An empty name is refused too. The upper limit keeps the length within the four hex digits of
    // the frame (1024 is 0x400).
    if (length < 1 || length > kMaxServiceLength) {
        set_error("service name too long");
        return -1;
    }
    int fd = socket_loopback_client();
    if (fd < 0) {
        set_error("cannot connect to daemon");
        return -2;
    }
    // A server answers these requests at once; a program on its port that never
    // answers must not hold us. Callers that wait longer set their own limit.
    socket_set_stall_limit(fd, answerLimitMs);
    // Any service not starting with "host" binds a transport first: "shell:ls" binds,
    // "host:version" does not. Names shorter than four characters always bind.
    if (memcmp(service, "host", length < 4 ? length : 4) != 0 || length < 4) {
        // bind_transport has already closed fd when it fails, so it is not closed here.
        if (bind_transport(fd) != 0) return -1;
    }
    if (!send_framed_request(fd, service, length)) {
        adb_close(fd);
        return -1;
    }
    return fd;
}

namespace {

struct Handle {
    HANDLE h = nullptr;
    Handle() = default;
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    void reset() {
        // Both null and INVALID_HANDLE_VALUE mean nothing is owned, so neither is passed to
        // CloseHandle.
        if (h && h != INVALID_HANDLE_VALUE) CloseHandle(h);
        h = nullptr;
    }
};

// With its trailing backslash; a folder the code page cannot spell by its short name.
std::string program_folder() {
    std::string path;
    if (AnsiPathFor(ProgramFileWide(), &path) != AnsiPathStatus::kUsable) return "";
    // Keeps everything up to and including the last backslash. With no backslash, find_last_of
    // gives npos, npos + 1 wraps to 0, and the result is empty.
    return path.substr(0, path.find_last_of('\\') + 1);
}

}  // namespace

int start_server() {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    Handle pipe_read, pipe_write;
    if (!CreatePipe(&pipe_read.h, &pipe_write.h, &inherit, 0)) {
        fprintf(stderr, "CreatePipe() failure, error %ld\n", static_cast<long>(GetLastError()));
        return -1;
    }
    // Only the write end goes to the child as its standard output; the read end stays with this
    // process.
    SetHandleInformation(pipe_read.h, HANDLE_FLAG_INHERIT, 0);

    std::string command = StartServerCommand(program_folder());
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = pipe_write.h;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    BOOL started = CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, DETACHED_PROCESS,
                                  nullptr, nullptr, &startup, &process);
    // Captured before the write end is closed, so that close cannot replace the error being
    // reported.
    DWORD start_error = GetLastError();
    // Our copy of the write end is closed, leaving the child as the pipe's only writer. If it
    // exits without writing, ReadFile below fails instead of waiting.
    pipe_write.reset();
    if (!started) {
        fprintf(stderr, "CreateProcess failure, error %ld\n", static_cast<long>(start_error));
        return -1;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);

    char ack[3];
    DWORD count = 0;
    BOOL read_ok = ReadFile(pipe_read.h, ack, sizeof ack, &count, nullptr);
    DWORD read_error = GetLastError();
    pipe_read.reset();
    if (!read_ok) {
        fprintf(stderr, "could not read ok from ADB Server, error = %ld\n",
                static_cast<long>(read_error));
        return -1;
    }
    // Only exactly "OK\n" in one read counts as an acknowledgement; a shorter read or any other
    // bytes is a failure.
    if (count != 3 || ack[0] != 'O' || ack[1] != 'K' || ack[2] != '\n') {
        fprintf(stderr, "ADB server didn't ACK\n");
        return -1;
    }
    return 0;
}

int server_request(const char* service) {
    int fd = open_service("host:version");
    // -2 means no connection could be made, so a server is started. The 3-second sleep gives it
    // time to listen before the next connection.
    if (fd == -2) {
        report_daemon_not_running();
        if (start_server_and_report() != 0) return -1;
        Sleep(3000);
    } else if (fd >= 0) {
        if (check_version_reply(fd) != 0) return -1;
    } else {
        int kill = open_service("host:kill");
        if (kill >= 0) adb_close(kill);
        Sleep(1000);
        if (start_server_and_report() != 0) return -1;
        Sleep(3000);
    }
    // "host:start-server" only needs the server running, so no second connection is opened for it.
    if (strcmp(service, "host:start-server") == 0) return 0;
    fd = open_service(service);
    if (fd == -2) fprintf(stderr, "** daemon still not running");
    return fd;
}

int probe_server() {
    int fd = open_service("host:version");
    // Same start-up as in server_request, but an answering server's connection is closed without
    // reading its version.
    if (fd == -2) {
        report_daemon_not_running();
        if (start_server_and_report() != 0) return -1;
        Sleep(3000);
        return 0;
    }
    if (fd >= 0) {
        adb_close(fd);
        return 0;
    }
    // A refusal (-1) is not followed by a restart here, unlike in server_request.
    return -1;
}

std::optional<std::string> read_device_text() {
    int fd = server_request("host:devices");
    if (fd < 0) {
        fprintf(stderr, "error: %s\n", g_last_error);
        return std::nullopt;
    }
    unique_fd connection(fd);
    return read_framed_text(fd, kMaxDeviceListReply);
}

std::optional<std::string> read_framed_text(int fd, int maxLength) {
    int length = read_length_field(fd);
    if (length < 0 || length > maxLength) return std::nullopt;
    std::string text(length, '\0');
    // A zero length gives an empty string without reading.
    if (length > 0 && read_exact(fd, &text[0], length) != 0) return std::nullopt;
    return text;
}

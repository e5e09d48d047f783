// The sync push over the descriptor layer (Windows build).
#include "sync_push.h"

#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "adb_client.h"
#include "sync_push_protocol.h"
#include "sysdeps.h"

namespace {

// A DATA header directly followed by its data, so each message is one write.
// The data area also receives a FAIL reason.
unsigned char sync_buffer[kSyncHeaderSize + kSyncMaxData];

// start and total are shared by the whole process: transfer_meter_start resets them,
// sync_send_data adds each DATA message's bytes, and transfer_meter_report divides total by the
// elapsed time.
struct TransferMeter {
    int64_t start;   // microseconds since 1970, local wall clock
    uint64_t total;  // bytes sent
} transfer_meter;

// mktime reads the fields as local time; tm_isdst -1 lets it decide daylight saving itself. A
// clock change during a push can make the elapsed time negative.
int64_t local_clock_microseconds() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    struct tm parts = {};
    parts.tm_year = now.wYear - 1900;
    parts.tm_mon = now.wMonth - 1;
    parts.tm_mday = now.wDay;
    parts.tm_hour = now.wHour;
    parts.tm_min = now.wMinute;
    parts.tm_sec = now.wSecond;
    parts.tm_isdst = -1;
    // The resolution is one millisecond: the seconds times 1,000,000, plus wMilliseconds times
    // 1000.
    return static_cast<int64_t>(mktime(&parts)) * 1000000 + now.wMilliseconds * 1000;
}

// ETIMEDOUT comes from the stall limit set on the connection. Closing the connection here means
// the phone sees it end without DONE.
int protocol_failure(unique_fd& connection) {
    if (errno == ETIMEDOUT) {
        fprintf(stderr, "no progress for %d s: push abandoned\n", kPushStallLimitMs / 1000);
    } else {
        fprintf(stderr, "protocol failure\n");
    }
    connection.reset();
    return -1;
}

bool write_header(int fd, const char* id, uint32_t value) {
    unsigned char header[kSyncHeaderSize];
    PutSyncHeader(header, id, value);
    return write_exact(fd, header, kSyncHeaderSize) == 0;
}

// A header and its text in one write: a second small write would wait for the
// server's delayed acknowledgement of the first (tens of milliseconds per request).
bool write_request(int fd, const char* id, const std::string& text) {
    // Eight placeholder bytes are reserved, then overwritten with the id and the text's length, so
    // header and text leave in one write.
    std::string request(kSyncHeaderSize, '\0');
    PutSyncHeader(reinterpret_cast<unsigned char*>(&request[0]), id,
                  static_cast<uint32_t>(text.size()));
    request += text;
    return write_exact(fd, request.data(), static_cast<int>(request.size())) == 0;
}

// The phone's answer after DONE: 0 for OKAY; -1 with the reason written otherwise.
int read_send_status(int fd, const char* localPath, const char* remotePath) {
    unsigned char status[kSyncHeaderSize];
    if (read_exact(fd, status, kSyncHeaderSize) != 0) return -1;
    if (HasSyncId(status, kSyncOkay)) return 0;
    const char* reason = "unknown reason";
    if (HasSyncId(status, kSyncFail)) {
        uint32_t length = ReadLe32(status + 4);
        // The clamp keeps the reason and its terminator within the data area of sync_buffer (256 +
        // 1 bytes of 65536).
        if (length > kSyncMaxFailReason) length = kSyncMaxFailReason;
        char* text = reinterpret_cast<char*>(sync_buffer + kSyncHeaderSize);
        if (read_exact(fd, text, static_cast<int>(length)) != 0) return -1;
        text[length] = '\0';
        reason = text;
    }
    fprintf(stderr, "failed to copy '%s' to '%s': %s\n", localPath, remotePath, reason);
    return -1;
}

bool is_directory(uint32_t mode) { return (mode & kModeTypeMask) == kModeDirectory; }

}  // namespace

// A function-local static: one mutex for the process, made on first use.
std::mutex& sync_push_lock() {
    static std::mutex lock;
    return lock;
}

void transfer_meter_start() {
    transfer_meter.total = 0;
    transfer_meter.start = local_clock_microseconds();
}

void transfer_meter_add(uint32_t bytes) { transfer_meter.total += bytes; }

void transfer_meter_report() {
    // A push that sent no byte, such as one empty file, prints no rate line.
    if (transfer_meter.total == 0) return;
    int64_t elapsed = local_clock_microseconds() - transfer_meter.start;
    fputs(TransferMeterLine(transfer_meter.total, elapsed).c_str(), stderr);
}

void sync_finish(int fd) { write_header(fd, kSyncQuit, 0); }

int sync_stat_mode(int fd, const char* remotePath, uint32_t* mode) {
    std::string path = remotePath;
    if (!write_request(fd, kSyncStat, path)) return -1;
    unsigned char reply[kSyncStatReplySize];
    // The 16-byte reply holds id, mode, size and time; only the mode is used.
    if (read_exact(fd, reply, kSyncStatReplySize) != 0 || !HasSyncId(reply, kSyncStat)) return -1;
    *mode = ReadLe32(reply + 4);
    return 0;
}

int sync_send_data(int fd, const char* localPath, const PushProgress& progress, uint64_t size) {
    unique_fd file(adb_open(localPath));
    if (!file.ok()) {
        fprintf(stderr, "cannot open '%s': %s\n", localPath, strerror(errno));
        return -2;
    }
    unsigned char* data = sync_buffer + kSyncHeaderSize;
    uint64_t sent = 0;
    for (;;) {
        // The data is read straight after the header's space in sync_buffer, so the DATA message
        // needs no copy.
        int count = adb_read(file.get(), data, kSyncMaxData);
        // A file that changes size under the push (cut short, or still being
        // written) would reach the phone as a copy that is not the file.
        if (size != 0 && (count == 0 ? sent != size : sent + count > size)) {
            fprintf(stderr, "cannot read '%s': the file changed while it was pushed\n", localPath);
            return -2;
        }
        if (count == 0) return 0;
        if (count < 0) {
            if (errno == EINTR) continue;
            fprintf(stderr, "cannot read '%s': %s\n", localPath, strerror(errno));
            return -2;
        }
        // The header is written into the 8 bytes just before the data.
        PutSyncHeader(sync_buffer, kSyncData, count);
        if (write_exact(fd, sync_buffer, kSyncHeaderSize + count) != 0) return -1;
        transfer_meter_add(count);
        sent += count;
        if (progress) progress(sent, size);
    }
}

int sync_send_file(unique_fd& connection, const char* localPath, const char* remotePath,
                   uint32_t modificationTime, uint32_t mode, const PushProgress& progress,
                   uint64_t size) {
    int fd = connection.get();
    std::string path = remotePath;
    if (path.size() > kSyncMaxRemotePath) return protocol_failure(connection);
    std::string suffix = SendModeSuffix(mode);
    // The request text is the path and ",mode", e.g. "/sdcard/a.txt,33188" for mode 0100644.
    if (!write_request(fd, kSyncSend, path + suffix)) return protocol_failure(connection);
    // Any mode type other than a regular file closes the connection, as a broken link does.
    if ((mode & kModeTypeMask) != kModeRegular) return protocol_failure(connection);

    // -1 is a failed connection, -2 a local file that failed; only the first is reported as a
    // protocol failure.
    int sent = sync_send_data(fd, localPath, progress, size);
    if (sent == -1) return protocol_failure(connection);
    if (sent == -2) {
        // Without DONE the phone drops what it received: no truncated copy survives.
        connection.reset();
        return -1;
    }
    // DONE carries the modification time, which the phone gives the file.
    if (!write_header(fd, kSyncDone, modificationTime)) return protocol_failure(connection);
    return read_send_status(fd, localPath, remotePath);
}

int sync_push(const char* remotePath, const char* localPath, const PushProgress& progress) {
    unique_fd connection(server_request("sync:"));
    if (!connection.ok()) {
        fprintf(stderr, "error: %s\n", last_error_text());
        return 1;
    }
    // From here every read and write of the push fails after 30 s without progress.
    socket_set_stall_limit(connection.get(), kPushStallLimitMs);
    struct _stat64 local;
    if (_stat64(localPath, &local) != 0) {
        fprintf(stderr, "cannot stat '%s': %s\n", localPath, strerror(errno));
        // QUIT lets the server close its side before the connection is dropped.
        sync_finish(connection.get());
        return 1;
    }
    if (is_directory(local.st_mode)) {
        transfer_meter_start();
        // On failure the connection is closed by unique_fd without QUIT.
        if (push_directory(connection, localPath, remotePath) != 0) return 1;
        transfer_meter_report();
        sync_finish(connection.get());
        return 0;
    }

    uint32_t remoteMode = 0;
    // The remote STAT decides the target: pushing C:\x\app.apk to the directory /data/local/tmp
    // sends /data/local/tmp/app.apk.
    if (sync_stat_mode(connection.get(), remotePath, &remoteMode) != 0) return 1;
    std::string target = remotePath;
    if (is_directory(remoteMode)) target += "/" + LocalBaseName(localPath);

    transfer_meter_start();
    // The local size is passed so that a file that changes size during the push fails instead of
    // arriving altered.
    if (sync_send_file(connection, localPath, target.c_str(), static_cast<uint32_t>(local.st_mtime),
                       local.st_mode, progress, static_cast<uint64_t>(local.st_size)) != 0) {
        return 1;
    }
    transfer_meter_report();
    sync_finish(connection.get());
    return 0;
}

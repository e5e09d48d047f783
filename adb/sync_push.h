// Copies a local file (or folder tree) to a path on the phone through the
// server's "sync:" service, 64 KiB per DATA message, the whole file never in memory.
//
// The DATA buffer and the transfer meter are process-wide, and the connection is
// bound to the phone named by set_transport_serial(): hold sync_push_lock() from
// setting the serial to the end of the push.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>

class unique_fd;

// Bytes of the file sent so far and its size, after each DATA message.
using PushProgress = std::function<void(uint64_t sent, uint64_t total)>;

// The progress of one file of several, counted into the whole: `doneBefore` bytes of
// `total` went before it. Null for a null `progress`.
inline PushProgress ProgressOfPart(const PushProgress& progress, uint64_t doneBefore,
                                   uint64_t total) {
    if (!progress) return nullptr;
    return [progress, doneBefore, total](uint64_t sent, uint64_t) {
        progress(doneBefore + sent, total);
    };
}

std::mutex& sync_push_lock();

// A push that moves no byte for this long fails and closes its link: a phone that
// stops taking data must not hold the install for ever.
constexpr int kPushStallLimitMs = 30000;

// 0 on success, 1 on failure (the reason is written to standard error), also
// when the link stalls for kPushStallLimitMs.
int sync_push(const char* remotePath, const char* localPath,
              const PushProgress& progress = nullptr);

// The remote path's mode in *mode (0 when it does not exist); 0, or -1.
int sync_stat_mode(int fd, const char* remotePath, uint32_t* mode);

// One file: SEND, its DATA, DONE and the phone's status. 0, or -1. On a broken
// connection (or a local file that cannot be read to its end) the connection is
// closed, so the phone never completes a partial file.
int sync_send_file(unique_fd& connection, const char* localPath, const char* remotePath,
                   uint32_t modificationTime, uint32_t mode, const PushProgress& progress = nullptr,
                   uint64_t size = 0);

// The DATA messages of one file: 0; -1 when the connection failed; -2 when the
// local file could not be opened or read to its end, or (with a size other than 0)
// did not hold exactly `size` bytes (reason already written).
int sync_send_data(int fd, const char* localPath, const PushProgress& progress = nullptr,
                   uint64_t size = 0);

// "QUIT": the server closes its side.
void sync_finish(int fd);

// A whole local folder tree into remoteDir: 0, 1 when a file failed, -1 when the
// folder could not be listed.
int push_directory(unique_fd& connection, const char* localDir, const char* remoteDir);

// The transfer meter: the push's start time and the bytes sent since.
void transfer_meter_start();
void transfer_meter_add(uint32_t bytes);
void transfer_meter_report();  // the rate line on standard error; nothing when no byte went

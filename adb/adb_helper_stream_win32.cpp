// Streamed installs: the APK goes on the package manager's own command, with no copy
// in /data/local/tmp, for phones with the "cmd" feature.
#include <windows.h>

#include <algorithm>
#include <future>
#include <mutex>
#include <vector>

#include "adb_helper.h"
#include "adb_helper_exchange.h"
#include "answer_watch.h"
#include "install_session_texts.h"
#include "install_stream_texts.h"
#include "timeline.h"

namespace {

// Pieces this large keep the sends few (under Wine each costs a trip through its
// server): a 19 MB APK went on loopback in 155 ms with 64 KiB pieces, 67 ms with these.
// 1 MiB pieces went faster still (the stream ~60 against ~78 ms), but lifted the peak
// memory of a 300 MB install past 40 MiB. A small APK still goes in sixteen pieces or
// more, so that its progress moves.
constexpr int kPieceBytes = 256 * 1024;
constexpr int kSmallestPieceBytes = 64 * 1024;
constexpr uint64_t kPiecesAtLeast = 16;
// What our socket may hold beyond what the server has taken, so the bytes counted as
// sent stay close to those the phone read. Left to the system it grew to 3 MiB.
// Whatever the buffers on the way hold when the phone stops reading is sent without
// a stall being seen, and once the last byte is sent, a stalled phone cannot be told
// from one that installs slowly: it is waited for with the install's limit. Measured
// beyond a phone's stall on loopback: 1 MB with 256 KiB here, 650 KB with 128 KiB (the
// server holds ~390 KB), so a stall in a 3 MB APK's last MB is still seen. It costs a
// 19 MB loopback stream 5-10 %; 64 KiB cost a fifth.
constexpr int kSendBufferBytes = 128 * 1024;
// A stream that stalls within this window was never read by the phone (our socket
// and the server take the 650 KB above before it reads); beyond it, it had begun to.
constexpr uint64_t kStartWindowBytes = 1024 * 1024;
constexpr int kMaxFeaturesReply = 4096;

// Pieces of one size: a last piece of a few bytes would wait on its own for the
// server's delayed acknowledgement of the piece before (up to 40 ms on loopback).
int EvenPieceBytes(uint64_t size) {
    const uint64_t most = std::max<uint64_t>(
        kSmallestPieceBytes, std::min<uint64_t>(kPieceBytes, size / kPiecesAtLeast));
    const uint64_t pieces = std::max<uint64_t>(1, (size + most - 1) / most);
    return static_cast<int>(std::max<uint64_t>(1, (size + pieces - 1) / pieces));
}

// The local file, read in pieces from its start; closed on every path.
class ApkFile {
public:
    explicit ApkFile(const std::string& path)
        : handle_(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
    ~ApkFile() {
        if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    }
    ApkFile(const ApkFile&) = delete;
    ApkFile& operator=(const ApkFile&) = delete;

    bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }
    uint64_t Size() const {
        LARGE_INTEGER size = {};
        return GetFileSizeEx(handle_, &size) ? static_cast<uint64_t>(size.QuadPart) : 0;
    }
    // Up to `count` bytes; 0 at the end or on a failure.
    DWORD Read(char* buffer, DWORD count) {
        DWORD got = 0;
        return ReadFile(handle_, buffer, count, &got, nullptr) ? got : 0;
    }
    // Whether the file ends here: a file that grew since its size was taken must not
    // reach the phone as its first bytes only.
    bool AtEnd() {
        char extra;
        return Read(&extra, 1) == 0;
    }

private:
    HANDLE handle_;
};

StreamedReply Failed(const std::string& localPath) {
    StreamedReply result;
    result.kind = StreamedReply::Kind::kFailed;
    // The words of a failed push: the outcome and its sentence are the same.
    result.reply = "sync file failed:" + localPath;
    return result;
}

StreamedReply NotTaken(const std::string& reply = "") {
    StreamedReply result;
    result.kind = StreamedReply::Kind::kNotTaken;
    result.reply = reply;
    return result;
}

StreamedReply Answered(const std::string& reply) {
    if (RefusesStreamedInstall(reply)) return NotTaken(reply);
    StreamedReply result;
    result.kind = StreamedReply::Kind::kAnswered;
    result.reply = reply;
    return result;
}

bool Succeeded(const StreamedReply& result) {
    return result.kind == StreamedReply::Kind::kAnswered && result.reply.find("Success") == 0;
}

// The progress of several streams at once, counted into one whole.
class SharedProgress {
public:
    SharedProgress(const PushProgress& progress, uint64_t total, size_t parts)
        : progress_(progress), total_(total), sent_(parts, 0) {}
    PushProgress Part(size_t n) {
        if (!progress_) return nullptr;
        return [this, n](uint64_t sent, uint64_t) {
            std::lock_guard<std::mutex> one(mutex_);
            sent_[n] = sent;
            uint64_t all = 0;
            for (uint64_t part : sent_) all += part;
            progress_(all, total_);
        };
    }

private:
    PushProgress progress_;
    uint64_t total_;
    std::vector<uint64_t> sent_;
    std::mutex mutex_;
};

}  // namespace

bool AdbHelper::Features(const std::string& serial, std::string* features) {
    DirectExchange exchange(limits_.forwardSeconds);
    return exchange.OpenHost(FeaturesRequest(serial)) &&
           exchange.ReceiveFramed(features, kMaxFeaturesReply);
}

StreamedReply AdbHelper::StreamFile(const std::string& serial, const std::string& localPath,
                                    uint64_t expected,
                                    const std::function<std::string(uint64_t size)>& requestFor,
                                    const PushProgress& progress, CommandTime answerTime) {
    ApkFile file(localPath);
    const uint64_t size = file.Opened() ? file.Size() : 0;
    if (!file.Opened() || (expected != kAnySize && size != expected)) return Failed(localPath);
    const std::string request = requestFor(size);
    DirectExchange exchange(limits_.SecondsOf(answerTime));
    TimelineMark(("> " + request).c_str());
    // A phone whose server refuses the service took nothing.
    if (!exchange.Open(serial, request)) return NotTaken();
    exchange.LimitSendBuffer(kSendBufferBytes);
    const int pieceBytes = EvenPieceBytes(size);
    std::vector<char> piece(pieceBytes);
    uint64_t sent = 0;
    bool answeredEarly = false;
    while (sent < size && !answeredEarly) {
        const DWORD wanted = static_cast<DWORD>(std::min<uint64_t>(pieceBytes, size - sent));
        const DWORD got = file.Read(piece.data(), wanted);
        // A file cut short, or one that grew: closing the stream leaves the phone short
        // of the size it was told, and it installs nothing.
        if (got == 0 || (sent + got == size && !file.AtEnd())) return Failed(localPath);
        int taken = 0;
        switch (
            exchange.SendOrAnswer(piece.data(), static_cast<int>(got), kPushStallLimitMs, &taken)) {
            case DirectExchange::SendResult::kSent:
                sent += got;
                if (progress) progress(sent, size);
                break;
            case DirectExchange::SendResult::kAnswered:
                answeredEarly = true;
                break;
            case DirectExchange::SendResult::kStalled:
                TimelineMark(("< " + request).c_str());
                // Counted to the byte, not by whole pieces: a piece is larger than the window.
                return sent + static_cast<uint64_t>(taken) <= kStartWindowBytes ? NotTaken()
                                                                                : Failed(localPath);
            case DirectExchange::SendResult::kFailed:
                answeredEarly = true;  // what the phone said before the link closed
                break;
        }
    }
    const AnswerWatch watch(answerTime == CommandTime::kInstall ? onInstallWaits : nullptr,
                            std::chrono::milliseconds(kPromptNoticeMs));
    exchange.RestartClock();
    const std::string reply = exchange.ReceiveText();
    TimelineMark(("< " + request).c_str());
    if (reply.empty()) return Failed(localPath);
    return Answered(reply);
}

StreamedReply AdbHelper::StreamInstall(const std::string& serial, const std::string& localPath,
                                       InstallStep step, bool internal,
                                       const PushProgress& progress) {
    const auto request = [this, step, internal](uint64_t size) {
        return StreamInstallRequest(size, step, internal, installOptions_);
    };
    return StreamFile(serial, localPath, kAnySize, request, progress, CommandTime::kInstall);
}

namespace {

// A session whose APKs arrive on streams; abandoned unless it was committed.
class StreamedSessionRun {
public:
    StreamedSessionRun(AdbHelper& adb, const std::string& serial) : adb_(adb), serial_(serial) {}
    ~StreamedSessionRun() {
        if (!id_.empty() && !committed_)
            adb_.Shell(serial_, StreamSessionAbandonRequest(id_), CommandTime::kCleanup);
    }
    StreamedSessionRun(const StreamedSessionRun&) = delete;
    StreamedSessionRun& operator=(const StreamedSessionRun&) = delete;

    std::string Create(uint64_t total, bool internal,
                       const std::function<void()>& beforePhonePicks) {
        const InstallOptions& options = adb_.installOptions();
        std::string reply =
            Mark(StreamSessionCreateRequest(total, internal, true, options), CommandTime::kQuery);
        if (!RefusesLocationOption(reply, internal)) {
            if (!ReadSessionId(reply, &id_)) id_.clear();
            return reply;
        }
        if (beforePhonePicks) beforePhonePicks();
        reply =
            Mark(StreamSessionCreateRequest(total, internal, false, options), CommandTime::kQuery);
        if (!ReadSessionId(reply, &id_)) id_.clear();
        return reply;
    }
    bool HasSession() const { return !id_.empty(); }
    const std::string& id() const { return id_; }
    std::string Commit() {
        committed_ = true;
        std::string reply = Mark(StreamSessionCommitRequest(id_), CommandTime::kInstall);
        // A refused commit leaves the session: it goes as any other would.
        committed_ = reply.find("Success") == 0;
        return reply;
    }

private:
    std::string Mark(const std::string& request, CommandTime time) {
        TimelineMark(("> " + request).c_str());
        std::string reply = adb_.Shell(serial_, request, time);
        TimelineMark(("< " + request).c_str());
        return reply;
    }

    AdbHelper& adb_;
    std::string serial_;
    std::string id_;
    bool committed_ = false;
};

}  // namespace

StreamedReply AdbHelper::StreamSession(const std::string& serial,
                                       const std::vector<SessionApk>& apks, bool internal,
                                       const PushProgress& progress,
                                       const std::function<void()>& beforePhonePicks) {
    uint64_t total = 0;
    for (const SessionApk& apk : apks) total += apk.size;
    StreamedSessionRun run(*this, serial);
    const std::string created = run.Create(total, internal, beforePhonePicks);
    if (!run.HasSession()) return Answered(created);
    // The APKs go side by side, each on its own stream: every write costs the phone a
    // command's start, which they then share.
    SharedProgress shared(progress, total, apks.size());
    std::vector<std::future<StreamedReply>> writes;
    for (unsigned n = 0; n < apks.size(); ++n) {
        writes.push_back(std::async(std::launch::async, [this, &serial, &run, &apks, &shared, n] {
            // Names of our own making: nothing taken from the bundle reaches the shell.
            const std::string name = "split" + std::to_string(n) + ".apk";
            const auto request = [&run, &name](uint64_t size) {
                return StreamSessionWriteRequest(size, run.id(), name);
            };
            return StreamFile(serial, apks[n].localPath, apks[n].size, request, shared.Part(n),
                              CommandTime::kSessionWrite);
        }));
    }
    std::vector<StreamedReply> written;
    for (auto& write : writes) written.push_back(write.get());
    // Taken by none: the push path may still work. Taken by some: the phone reads streams.
    bool noneTaken = true;
    for (const StreamedReply& one : written)
        noneTaken = noneTaken && one.kind == StreamedReply::Kind::kNotTaken;
    if (noneTaken) return written.front();
    for (StreamedReply& one : written) {
        if (Succeeded(one)) continue;
        if (one.kind == StreamedReply::Kind::kNotTaken) one.kind = StreamedReply::Kind::kFailed;
        if (one.reply.empty()) one.reply = "install-write failed";
        return one;
    }
    return Answered(run.Commit());
}

// The session install of several APKs, and the push of one file.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "adb_client.h"
#include "adb_helper.h"
#include "install_session_texts.h"
#include "sync_push.h"

namespace {

// The failing step's reply, or the commit's. The APKs are pushed one after another on
// a thread of their own while the phone makes the session, and each is written into
// it as soon as it is on the phone, beside the pushes and writes still going: every
// command costs the phone a process start, which they then share. Files pushed and
// not yet removed by their write are removed at the end.
class SessionRun {
public:
    SessionRun(AdbHelper& adb, const std::string& serial, const std::vector<SessionApk>& apks,
               const PushProgress& progress)
        : adb_(adb), serial_(serial), apks_(apks), progress_(progress), pushes_(apks.size()) {
        const uint32_t tick = GetTickCount();
        for (unsigned n = 0; n < apks.size(); ++n) {
            remote_.push_back(SessionApkPath(tick, n));
            pushed_future_.push_back(pushes_[n].get_future());
            total_ += apks[n].size;
        }
    }
    ~SessionRun() {
        StopPushes();
        if (pushed_.empty()) return;
        std::string remove = "shell:rm -f";
        for (const std::string& path : pushed_) remove += " " + path;
        adb_.Shell(serial_, remove, CommandTime::kCleanup);
    }
    SessionRun(const SessionRun&) = delete;
    SessionRun& operator=(const SessionRun&) = delete;

    void StartPushes() {
        pusher_ = std::async(std::launch::async, [this] { PushAll(); });
    }

    std::string Create(bool internal) {
        std::string reply =
            adb_.Shell(serial_, SessionCreateRequest(total_, internal, true, adb_.installOptions()),
                       CommandTime::kQuery);
        if (RefusesLocationOption(reply, internal))
            reply = adb_.Shell(serial_,
                               SessionCreateRequest(total_, internal, false, adb_.installOptions()),
                               CommandTime::kQuery);
        if (!ReadSessionId(reply, &id_)) id_.clear();
        return reply;
    }

    bool HasSession() const { return !id_.empty(); }

    // Every APK written into the session: "" when all were, else the failure of the
    // first APK that failed.
    std::string WriteAll() {
        std::vector<std::future<std::string>> writes;
        for (unsigned n = 0; n < apks_.size(); ++n)
            writes.push_back(std::async(std::launch::async, [this, n] { return Write(n); }));
        std::string failure;
        for (auto& write : writes) {
            const std::string one = write.get();
            if (failure.empty()) failure = one;
        }
        return failure;
    }

    std::string Commit() {
        return adb_.Shell(serial_, SessionCommitRequest(id_), CommandTime::kInstall);
    }
    void Abandon() { adb_.Shell(serial_, SessionAbandonRequest(id_), CommandTime::kCleanup); }
    // No push starts after this; the one under way ends first.
    void StopPushes() {
        stop_ = true;
        if (pusher_.valid()) pusher_.wait();
    }

private:
    void PushAll() {
        uint64_t done = 0;
        for (unsigned n = 0; n < apks_.size(); ++n) {
            bool ok = false;
            if (!stop_) {
                {
                    std::lock_guard<std::mutex> one(mutex_);
                    pushed_.push_back(remote_[n]);
                }
                ok = adb_.PushFile(serial_, apks_[n].localPath, remote_[n],
                                   ProgressOfPart(progress_, done, total_));
            }
            // A failed push stops the rest: the session is abandoned anyway.
            if (!ok) stop_ = true;
            done += apks_[n].size;
            pushes_[n].set_value(ok);
        }
    }

    // Waits for the n-th APK's push, then writes it into the session; "" when both worked.
    std::string Write(unsigned n) {
        if (!pushed_future_[n].get()) return "sync file failed:" + apks_[n].localPath;
        // Names of our own making: nothing taken from the bundle reaches the shell.
        const std::string name = "split" + std::to_string(n) + ".apk";
        std::string reply =
            adb_.Shell(serial_, SessionWriteRequest(apks_[n].size, id_, name, remote_[n]),
                       CommandTime::kSessionWrite);
        // The command removed it too, unless the phone never answered.
        if (!reply.empty()) Forget(remote_[n]);
        return reply.find("Success") == 0 ? "" : (reply.empty() ? "install-write failed" : reply);
    }

    void Forget(const std::string& remote) {
        std::lock_guard<std::mutex> one(mutex_);
        pushed_.erase(std::remove(pushed_.begin(), pushed_.end(), remote), pushed_.end());
    }

    AdbHelper& adb_;
    std::string serial_;
    const std::vector<SessionApk>& apks_;
    PushProgress progress_;
    uint64_t total_ = 0;
    std::string id_;
    std::vector<std::string> remote_;
    std::vector<std::promise<bool>> pushes_;
    std::vector<std::future<bool>> pushed_future_;
    std::future<void> pusher_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> pushed_;  // on the phone and not yet removed
};

}  // namespace

bool AdbHelper::PushFile(const std::string& serial, const std::string& localPath,
                         const std::string& phonePath, const PushProgress& progress) {
    std::lock_guard<std::mutex> pushing(sync_push_lock());
    set_transport_serial(serial);
    return sync_push(phonePath.c_str(), localPath.c_str(), progress) == 0;
}

std::string AdbHelper::InstallSession(const std::string& serial,
                                      const std::vector<SessionApk>& apks, bool internal,
                                      const PushProgress& progress,
                                      const std::function<void()>& beforeCommit) {
    SessionRun run(*this, serial, apks, progress);
    run.StartPushes();
    const std::string created = run.Create(internal);
    if (!run.HasSession()) return created;
    const std::string failure = run.WriteAll();
    if (!failure.empty()) {
        run.Abandon();
        return failure;
    }
    if (beforeCommit) beforeCommit();
    const std::string reply = run.Commit();
    if (reply.find("Success") == std::string::npos) run.Abandon();
    return reply;
}

// The session install of several APKs, and the push of one file.
#include <windows.h>

#include "adb_client.h"
#include "adb_helper.h"
#include "install_session_texts.h"
#include "sync_push.h"

namespace {

// The failing step's reply, or the commit's. `pushed` collects what went to the phone
// and is still there.
class SessionRun {
public:
    SessionRun(AdbHelper& adb, const std::string& serial) : adb_(adb), serial_(serial) {}

    std::string Create(uint64_t total, bool internal) {
        std::string reply =
            adb_.Shell(serial_, SessionCreateRequest(total, internal, true, adb_.installOptions()),
                       CommandTime::kQuery);
        if (RefusesLocationOption(reply, internal))
            reply = adb_.Shell(serial_,
                               SessionCreateRequest(total, internal, false, adb_.installOptions()),
                               CommandTime::kQuery);
        if (!ReadSessionId(reply, &id_)) id_.clear();
        return reply;
    }

    bool HasSession() const { return !id_.empty(); }

    // Pushes the n-th APK and writes it into the session; "" when both worked.
    std::string Write(const SessionApk& apk, unsigned n, const PushProgress& progress) {
        const std::string remote = SessionApkPath(tick_, n);
        pushed_.push_back(remote);
        if (!adb_.PushFile(serial_, apk.localPath, remote, progress))
            return "sync file failed:" + apk.localPath;
        // Names of our own making: nothing taken from the bundle reaches the shell.
        const std::string name = "split" + std::to_string(n) + ".apk";
        std::string reply = adb_.Shell(serial_, SessionWriteRequest(apk.size, id_, name, remote),
                                       CommandTime::kSessionWrite);
        // The command removed it too, unless the phone never answered.
        if (!reply.empty()) pushed_.pop_back();
        return reply.find("Success") == 0 ? "" : (reply.empty() ? "install-write failed" : reply);
    }

    std::string Commit() {
        return adb_.Shell(serial_, SessionCommitRequest(id_), CommandTime::kInstall);
    }
    void Abandon() { adb_.Shell(serial_, SessionAbandonRequest(id_), CommandTime::kCleanup); }

    ~SessionRun() {
        if (pushed_.empty()) return;
        std::string remove = "shell:rm -f";
        for (const std::string& path : pushed_) remove += " " + path;
        adb_.Shell(serial_, remove, CommandTime::kCleanup);
    }

private:
    AdbHelper& adb_;
    std::string serial_;
    std::string id_;
    uint32_t tick_ = GetTickCount();
    std::vector<std::string> pushed_;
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
    uint64_t total = 0;
    for (const SessionApk& apk : apks) total += apk.size;
    SessionRun run(*this, serial);
    const std::string created = run.Create(total, internal);
    if (!run.HasSession()) return created;

    uint64_t done = 0;
    for (unsigned n = 0; n < apks.size(); ++n) {
        const std::string failure = run.Write(apks[n], n, ProgressOfPart(progress, done, total));
        if (!failure.empty()) {
            run.Abandon();
            return failure;
        }
        done += apks[n].size;
    }
    if (beforeCommit) beforeCommit();
    const std::string reply = run.Commit();
    if (reply.find("Success") == std::string::npos) run.Abandon();
    return reply;
}

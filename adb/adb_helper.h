// The device operations: list the attached devices, run a command on one, install
// an APK (push, package manager with fallbacks, clean-up), uninstall, forward a
// port, make sure the server runs. Every call opens and closes its own
// connections, so two calls never share a socket.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "adb_helper_replies.h"
#include "sync_push.h"

// What a streamed install (or session write) came to.
struct StreamedReply {
    enum class Kind {
        kAnswered,  // the package manager's reply is in `reply`
        // The phone took none of it (the command refused as unknown, or the stream
        // stalled before its first bytes): the push path may still work.
        kNotTaken,
        kFailed,  // cut or stalled on the way, or the local file failed: `reply` says so
    };
    Kind kind = Kind::kFailed;
    std::string reply;
};

// One APK of an install session: the local file and its size in bytes.
struct SessionApk {
    std::string localPath;
    uint64_t size = 0;
};

class AdbHelper {
public:
    explicit AdbHelper(ShellTimeLimits limits = ShellTimeLimits()) : limits_(limits) {}

    // Runs (on a thread of its own) when an install or a session commit has had no
    // answer kPromptNoticeMs after it was sent: makers' phones hold it while they ask
    // their user to confirm on the phone. The wait itself goes on to its own limit.
    std::function<void()> onInstallWaits;
    static constexpr int kPromptNoticeMs = 3000;

    // Devices in state "device" first, then "offline"; empty when no server answers.
    virtual std::vector<DeviceEntry> ListDevices();
    // Whether a server answered the last ListDevices or EnsureServer (none may run,
    // nor start).
    bool ServerAnswered() const { return serverAnswered_; }
    // Whether this helper has asked for the server at all yet.
    bool ServerChecked() const { return serverChecked_; }
    // Every device of the last ListDevices with its state, those left out of the list
    // (unauthorized, …) too.
    const std::vector<DeviceState>& LastStates() const { return lastStates_; }
    // Everything the service sent back until it closed the stream (or the limit of
    // its kind of command ran out); empty on failure. An empty serial means the one
    // USB device.
    virtual std::string Shell(const std::string& serial, const std::string& service,
                              CommandTime time);
    virtual bool ForwardPort(const std::string& serial, int localPort, int devicePort);
    // True when the package manager answered "Success".
    virtual bool UninstallPackage(const std::string& serial, const std::string& package);
    // The last install reply, or "sync file failed:" and the local path when the
    // push failed. `internal` picks the phone's memory, else its SD card.
    virtual std::string Install(const std::string& serial, const std::string& localPath,
                                bool internal, const PushProgress& progress = nullptr);
    // Several APKs of one application in one package-manager session: each is pushed to
    // /data/local/tmp and written into the session, then the session is committed; on
    // any failure it is abandoned. The pushed files are removed in every case.
    // `progress` counts over all the APKs together. Returns the reply that decided: the
    // commit's, or the failing step's ("sync file failed:" and the local path when a
    // push failed). `beforeCommit` runs once every APK is written, before the commit
    // (the moment the package manager places the app).
    virtual std::string InstallSession(const std::string& serial,
                                       const std::vector<SessionApk>& apks, bool internal,
                                       const PushProgress& progress = nullptr,
                                       const std::function<void()>& beforeCommit = nullptr);
    // One file to a path on the phone (its folders are made); true when it arrived.
    virtual bool PushFile(const std::string& serial, const std::string& localPath,
                          const std::string& phonePath, const PushProgress& progress = nullptr);
    // The phone's features as its server lists them ("cmd,…", or empty for none);
    // false when the server did not answer.
    virtual bool Features(const std::string& serial, std::string* features);
    // One APK streamed into the package manager with the command `step` of the
    // install sequence; `progress` follows the bytes sent. Nothing lands in
    // /data/local/tmp. A stream that moves nothing for kPushStallLimitMs ends.
    virtual StreamedReply StreamInstall(const std::string& serial, const std::string& localPath,
                                        InstallStep step, bool internal,
                                        const PushProgress& progress = nullptr);
    // Several APKs in one session, each streamed into it: InstallSession without the
    // pushes and their removal.
    // `beforePhonePicks` runs before a session is created without a location option.
    virtual StreamedReply StreamSession(const std::string& serial,
                                        const std::vector<SessionApk>& apks, bool internal,
                                        const PushProgress& progress = nullptr,
                                        const std::function<void()>& beforePhonePicks = nullptr);

    // Options of every install command from now on (a remedy's second try).
    void SetInstallOptions(const InstallOptions& options) { installOptions_ = options; }
    const InstallOptions& installOptions() const { return installOptions_; }

    // 0 when a server answers or was started, -1 otherwise.
    virtual int EnsureServer();

    // The steps of Install, for a caller that runs other exchanges beside them.
    // The phone's temporary path for the APK, named by the tick count.
    std::string TemporaryPath(bool internal) const;
    // Push to `remote`: empty text on success, else the failure text Install returns,
    // after asking the phone to remove what part of the file arrived.
    std::string PushForInstall(const std::string& serial, const std::string& localPath,
                               const std::string& remote, const PushProgress& progress);
    // The package manager with its fallbacks, from `first` on; the last reply.
    std::string RunPackageManager(const std::string& serial, const std::string& remote,
                                  bool internal,
                                  InstallStep first = InstallStep::kWithMakerOption);
    void RemoveTemporary(const std::string& serial, const std::string& remote);

    virtual ~AdbHelper() = default;

private:
    // Streams the file on the command `requestFor` names for its size, and reads the
    // reply to its end. A file whose size is not `expected` (unless kAnySize) is not sent.
    static constexpr uint64_t kAnySize = ~uint64_t{0};
    StreamedReply StreamFile(const std::string& serial, const std::string& localPath,
                             uint64_t expected,
                             const std::function<std::string(uint64_t size)>& requestFor,
                             const PushProgress& progress, CommandTime answerTime);
    std::string ShellWithin(const std::string& serial, const std::string& service, int seconds);

    ShellTimeLimits limits_;
    bool serverAnswered_ = true;
    bool serverChecked_ = false;
    InstallOptions installOptions_;
    std::vector<DeviceState> lastStates_;
};

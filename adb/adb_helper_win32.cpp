#include <windows.h>

#include <cerrno>
#include <cstring>

#include "adb_client.h"
#include "adb_helper.h"
#include "adb_helper_exchange.h"
#include "answer_watch.h"
#include "install_remedy.h"
#include "timeline.h"

int AdbHelper::EnsureServer() {
    const int result = probe_server() == 0 ? 0 : probe_server();
    serverChecked_ = true;
    serverAnswered_ = result == 0;
    return result;
}

std::vector<DeviceEntry> AdbHelper::ListDevices() {
    // A server that answered before is asked at once (one connection less before an
    // install); only one that does not answer now is probed, and started if need be.
    std::optional<std::string> text;
    if (serverChecked_ && serverAnswered_) text = read_device_text();
    if (!text) {
        EnsureServer();
        text = read_device_text();
    }
    serverAnswered_ = text.has_value();
    lastStates_ = ParseDeviceStates(text.value_or(""));
    return ParseDeviceList(text.value_or(""));
}

std::string AdbHelper::Shell(const std::string& serial, const std::string& service,
                             CommandTime time) {
    const AnswerWatch watch(time == CommandTime::kInstall ? onInstallWaits : nullptr,
                            std::chrono::milliseconds(kPromptNoticeMs));
    return ShellWithin(serial, service, limits_.SecondsOf(time));
}

std::string AdbHelper::ShellWithin(const std::string& serial, const std::string& service,
                                   int seconds) {
    DirectExchange exchange(seconds);
    if (!exchange.Open(serial, service)) return "";
    return exchange.ReceiveText();
}

bool AdbHelper::ForwardPort(const std::string& serial, int localPort, int devicePort) {
    std::string request = "host-serial:" + serial + ":forward:tcp:" + std::to_string(localPort) +
                          ";tcp:" + std::to_string(devicePort);
    DirectExchange exchange(limits_.forwardSeconds);
    if (!exchange.Open(serial, request)) return false;
    char reply[4];
    return exchange.ReceiveExact(reply, 4) && memcmp(reply, "OKAY", 4) == 0;
}

bool AdbHelper::UninstallPackage(const std::string& serial, const std::string& package) {
    return Shell(serial, UninstallRequest(package), CommandTime::kUninstall).find("Success") !=
           std::string::npos;
}

std::string AdbHelper::Install(const std::string& serial, const std::string& localPath,
                               bool internal, const PushProgress& progress) {
    const std::string remote = TemporaryPath(internal);
    std::string failure = PushForInstall(serial, localPath, remote, progress);
    if (!failure.empty()) return failure;
    std::string reply = RunPackageManager(serial, remote, internal);
    RemoveTemporary(serial, remote);
    return reply;
}

std::string AdbHelper::TemporaryPath(bool internal) const {
    return TemporaryApkPath(GetTickCount(), internal);
}

std::string AdbHelper::PushForInstall(const std::string& serial, const std::string& localPath,
                                      const std::string& remote, const PushProgress& progress) {
    const std::string failure = "sync file failed:" + localPath;
    // Nothing to send: the phone is not disturbed.
    if (GetFileAttributesA(localPath.c_str()) == INVALID_FILE_ATTRIBUTES) return failure;
    TimelineMark("> push");
    const bool pushed = PushFile(serial, localPath, remote, progress);
    TimelineMark("< push");
    if (pushed) return "";
    // A phone that still answers must not keep a partial APK in its temporary
    // folder; one that does not answer costs only the short limit.
    Shell(serial, "shell:rm -f " + remote, CommandTime::kCleanup);
    return failure;
}

std::string AdbHelper::RunPackageManager(const std::string& serial, const std::string& remote,
                                         bool internal, InstallStep first) {
    std::string reply;
    for (InstallStep step = first; step != InstallStep::kDone;
         step = NextInstallStep(step, reply, internal)) {
        std::string request = InstallRequest(step, remote, internal, installOptions_);
        TimelineMark(("> " + request).c_str());
        reply = Shell(serial, request, CommandTime::kInstall);
        TimelineMark(("< " + request).c_str());
    }
    return reply;
}

void AdbHelper::RemoveTemporary(const std::string& serial, const std::string& remote) {
    TimelineMark(("> " + RemoveRequest(remote)).c_str());
    Shell(serial, RemoveRequest(remote), CommandTime::kCleanup);
    TimelineMark(("< " + RemoveRequest(remote)).c_str());
}

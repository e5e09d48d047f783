// The device operations: list the attached devices, run a command on one, install
// an APK (push, package manager with fallbacks, clean-up), uninstall, forward a
// port, make sure the server runs. Every call opens and closes its own
// connections, so two calls never share a socket.
#pragma once
#include <string>
#include <vector>

#include "adb_helper_replies.h"
#include "sync_push.h"

class AdbHelper {
public:
    explicit AdbHelper(ShellTimeLimits limits = ShellTimeLimits()) : limits_(limits) {}

    // Devices in state "device" first, then "offline"; empty when no server answers.
    virtual std::vector<DeviceEntry> ListDevices();
    // Everything the service sent back until it closed the stream (or its time
    // limit ran out); empty on failure. An empty serial means the one USB device.
    virtual std::string Shell(const std::string& serial, const std::string& service);
    virtual bool ForwardPort(const std::string& serial, int localPort, int devicePort);
    // True when the package manager answered "Success".
    virtual bool UninstallPackage(const std::string& serial, const std::string& package);
    // The last install reply, or "sync file failed:" and the local path when the
    // push failed. `internal` picks the phone's memory, else its SD card.
    virtual std::string Install(const std::string& serial, const std::string& localPath,
                                bool internal, const PushProgress& progress = nullptr);
    // 0 when a server answers or was started, -1 otherwise.
    virtual int EnsureServer();

    virtual ~AdbHelper() = default;

private:
    ShellTimeLimits limits_;
};

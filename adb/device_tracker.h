// Follows the server's "host:track-devices" stream on a thread of its own. The
// server reports there what no Windows device event shows: a phone whose user
// allowed USB debugging, phones attached over the network, phones gone offline.
#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>

class DeviceTracker {
public:
    // Runs on the tracker's thread with the server's new device text whenever it
    // differs from the one before (the first text after start is only remembered),
    // also when a restarted server lists other devices than the one before it.
    using Changed = std::function<void(const std::string& devices)>;

    explicit DeviceTracker(Changed changed);
    // Asks the thread to end; it does at its next wake-up, touching nothing of ours.
    ~DeviceTracker();
    DeviceTracker(const DeviceTracker&) = delete;
    DeviceTracker& operator=(const DeviceTracker&) = delete;

private:
    std::shared_ptr<std::atomic<bool>> stop_;
};

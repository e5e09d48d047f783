#include "device_tracker.h"

#include <windows.h>

#include <cstdio>
#include <cstring>

#include "adb_client.h"
#include "detached_thread.h"
#include "sysdeps.h"

namespace {

// Between tries to reach a server that is not (yet) there.
constexpr DWORD kRetryMs = 1000;
// A device text longer than this is no server's.
constexpr int kMaxDeviceText = 64 * 1024;

// The request and the server's OKAY, without the client's shared error text: this
// runs beside the program's other requests.
bool AskToTrack(int fd) {
    static const char kService[] = "host:track-devices";
    char request[64];
    const int length = snprintf(request, sizeof request, "%04x%s",
                                static_cast<unsigned>(strlen(kService)), kService);
    char status[4];
    return write_exact(fd, request, length) == 0 && read_exact(fd, status, 4) == 0 &&
           memcmp(status, "OKAY", 4) == 0;
}

// One "%04x"-framed device text; false when the link ended or spoke no frame.
bool ReadDeviceText(int fd, std::string* text) {
    char digits[5] = {};
    if (read_exact(fd, digits, 4) != 0) return false;
    char* end = nullptr;
    const long length = strtol(digits, &end, 16);
    if (end != digits + 4 || length < 0 || length > kMaxDeviceText) return false;
    text->assign(static_cast<size_t>(length), '\0');
    return length == 0 || read_exact(fd, &(*text)[0], static_cast<int>(length)) == 0;
}

void Follow(std::shared_ptr<std::atomic<bool>> stop, DeviceTracker::Changed changed) {
    bool known = false;
    std::string last;
    while (!*stop) {
        unique_fd link(socket_loopback_client());
        if (link.get() < 0 || !AskToTrack(link.get())) {
            Sleep(kRetryMs);
            continue;
        }
        std::string text;
        while (ReadDeviceText(link.get(), &text)) {
            if (*stop) return;
            if (known && text == last) continue;
            const bool first = !known;
            known = true;
            last = text;
            if (!first) changed(text);
        }
        // The server went away: its successor's first text is compared with this one's last.
        Sleep(kRetryMs / 2);
    }
}

}  // namespace

DeviceTracker::DeviceTracker(Changed changed) : stop_(std::make_shared<std::atomic<bool>>(false)) {
    // Detached: it may sit in a read until the server speaks; it owns what it uses.
    StartDetachedThread([stop = stop_, changed = std::move(changed)] { Follow(stop, changed); });
}

DeviceTracker::~DeviceTracker() { *stop_ = true; }

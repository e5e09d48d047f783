// One direct exchange with the server over a socket of its own: bind a device
// ("host:transport:SERIAL", or "host:transport-usb" for an empty serial), send one
// request, then read what follows, all within a time limit.
#pragma once
#include <cstdint>
#include <string>

class DirectExchange {
public:
    explicit DirectExchange(int timeLimitSeconds);
    ~DirectExchange();
    DirectExchange(const DirectExchange&) = delete;
    DirectExchange& operator=(const DirectExchange&) = delete;

    // Connects, binds the device and sends the request; true when both got "OKAY".
    bool Open(const std::string& serial, const std::string& request);
    // One receive: the byte count, 0 when the server closed the stream, -1 on a
    // failure (errno EINTR when it may be repeated) or when the time is up.
    int Receive(char* buffer, int size);
    // Exactly `size` bytes.
    bool ReceiveExact(char* buffer, int size);

private:
    bool Connect();
    bool SendAll(const std::string& bytes);
    bool ReadOkay();
    bool SendFramed(const std::string& text);

    uintptr_t socket_;
    uint64_t deadline_;  // GetTickCount64 milliseconds
    int limitSeconds_;
};

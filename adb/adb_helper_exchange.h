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
    // Connects and sends a request the server answers itself ("host-serial:…").
    bool OpenHost(const std::string& request);
    // One "%04x"-framed text of at most `maxLength` bytes, as host services answer.
    bool ReceiveFramed(std::string* text, int maxLength);

    // Sending a stream (an APK the phone reads from the command's input).
    enum class SendResult {
        kSent,      // all of it
        kAnswered,  // the other side answered (or closed) before taking it all
        kStalled,   // nothing moved for the stall limit
        kFailed,
    };
    // Sends `size` bytes, or stops early when an answer arrives; `*taken` says how many
    // the socket took. The socket is non-blocking from then on.
    SendResult SendOrAnswer(const char* data, int size, int stallLimitMs, int* taken);
    // Keeps what waits in our own socket small, so the bytes counted as sent are close
    // to those the phone has read.
    void LimitSendBuffer(int bytes);
    // The time limit counts again from now (the answer after a long upload).
    void RestartClock();
    // One receive: the byte count, 0 when the server closed the stream, -1 on a
    // failure (errno EINTR when it may be repeated) or when the time is up.
    int Receive(char* buffer, int size);
    // Exactly `size` bytes.
    bool ReceiveExact(char* buffer, int size);
    // Everything until the stream closes or the time is up; each chunk counts up to
    // its first zero byte, as the phone's text replies are read.
    std::string ReceiveText();

private:
    bool Connect();
    bool SendAll(const std::string& bytes);
    bool ReadOkay();
    bool SendFramed(const std::string& text);

    uintptr_t socket_;
    uint64_t deadline_;  // GetTickCount64 milliseconds
    int limitSeconds_;
};

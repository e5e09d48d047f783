// A scripted stand-in for the ADB server, for what the real server will not do
// on demand (garbled status words, oversized replies, a refused version request).
// It listens on a free loopback port and points ANDROID_ADB_SERVER_PORT at it.
#pragma once
#include <winsock2.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FakeConnection {
public:
    explicit FakeConnection(SOCKET s, std::vector<std::string>* log, std::mutex* lock)
        : s_(s), log_(log), lock_(lock) {}
    // Reads one "%04x"-framed request and records it; "" when the peer closed.
    std::string ReadRequest();
    // Exactly `count` unframed bytes (sync messages); fewer when the peer closed.
    std::string ReadRaw(size_t count);
    void Send(const std::string& bytes);

private:
    SOCKET s_;
    std::vector<std::string>* log_;
    std::mutex* lock_;
};

class FakeServer {
public:
    using Script = std::function<void(FakeConnection&)>;
    FakeServer();
    ~FakeServer();
    // Each accepted connection runs the next script in order; without one it is closed.
    void Then(Script script);
    std::vector<std::string> Requests();
    int port() const { return port_; }

private:
    void Serve();
    SOCKET listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
    std::mutex lock_;
    std::vector<Script> scripts_;
    size_t next_ = 0;
    std::vector<std::string> requests_;
    bool stopping_ = false;
};

// Replies to one request with OKAY (reading it first).
FakeServer::Script Okay();
// Reads one request and sends the given bytes.
FakeServer::Script Reply(const std::string& bytes);
// "%04x" + text.
std::string Framed(const std::string& text);

/*
 * Runs a scripted ADB-protocol server on a loopback port chosen by the system, and exports that
 * port in ANDROID_ADB_SERVER_PORT so client code in this process connects to it. A background
 * thread accepts connections one at a time and runs, on each, the next script queued with Then;
 * connections beyond the queue are closed unanswered. Every framed request a script reads is
 * appended to one log, guarded by the server's mutex, which Requests copies out. The destructor
 * closes the listener, which ends the accept loop.
 */
#include "fake_server.h"

#include <ws2tcpip.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sysdeps.h"

// recv may return fewer bytes than asked, so it loops; a close or error returns false.
static bool RecvAll(SOCKET s, char* p, int n) {
    while (n > 0) {
        int got = recv(s, p, n, 0);
        if (got <= 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

std::string FakeConnection::ReadRequest() {
    char digits[5] = {};
    if (!RecvAll(s_, digits, 4)) return "";
    // The header is hex, so "001a" gives 26 bytes; a zero length records an empty request.
    int length = static_cast<int>(strtol(digits, nullptr, 16));
    std::string text(length, '\0');
    if (length > 0 && !RecvAll(s_, &text[0], length)) return "";
    std::lock_guard<std::mutex> lock(*lock_);
    log_->push_back(text);
    return text;
}

std::string FakeConnection::ReadRaw(size_t count) {
    std::string bytes;
    char chunk[4096];
    while (bytes.size() < count) {
        size_t want = count - bytes.size();
        // Each recv asks for at most 4096 bytes and never past count, so bytes beyond count stay
        // for the next read.
        int got = recv(s_, chunk, static_cast<int>(want < sizeof chunk ? want : sizeof chunk), 0);
        if (got <= 0) break;
        bytes.append(chunk, got);
    }
    return bytes;
}

void FakeConnection::Send(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        int n = send(s_, bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        if (n <= 0) return;
        sent += n;
    }
}

FakeServer::FakeServer() {
    start_socket_library();
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is left zero so the system picks a free one, which getsockname reads back.
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 16);
    int size = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
    char setting[64];
    snprintf(setting, sizeof setting, "ANDROID_ADB_SERVER_PORT=%d", port_);
    _putenv(setting);
    thread_ = std::thread([this] { Serve(); });
}

FakeServer::~FakeServer() {
    {
        std::lock_guard<std::mutex> lock(lock_);
        stopping_ = true;
    }
    closesocket(listener_);
    thread_.join();
}

void FakeServer::Then(Script script) {
    std::lock_guard<std::mutex> lock(lock_);
    scripts_.push_back(std::move(script));
}

std::vector<std::string> FakeServer::Requests() {
    std::lock_guard<std::mutex> lock(lock_);
    return requests_;
}

void FakeServer::Serve() {
    for (;;) {
        SOCKET client = accept(listener_, nullptr, nullptr);
        if (client == INVALID_SOCKET) return;
        Script script;
        {
            std::lock_guard<std::mutex> lock(lock_);
            // Each script runs once, in queue order.
            if (next_ < scripts_.size()) script = scripts_[next_++];
        }
        if (script) {
            // The mutex is not held while the script runs, since ReadRequest locks it to log each
            // request.
            FakeConnection connection(client, &requests_, &lock_);
            script(connection);
        }
        // Shutting down the send side and draining until the peer closes lets the client read
        // every reply byte before the socket is closed.
        shutdown(client, SD_SEND);
        char drain[256];
        while (recv(client, drain, sizeof drain, 0) > 0) {
        }
        closesocket(client);
    }
}

FakeServer::Script Okay() { return Reply("OKAY"); }

FakeServer::Script Reply(const std::string& bytes) {
    // bytes is captured by value so the script keeps its own copy after the argument is gone.
    return [bytes](FakeConnection& c) {
        c.ReadRequest();
        c.Send(bytes);
    };
}

std::string Framed(const std::string& text) {
    char digits[5];
    snprintf(digits, sizeof digits, "%04x", static_cast<unsigned>(text.size()));
    return digits + text;
}

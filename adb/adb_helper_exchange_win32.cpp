/*
 * Carries out one direct exchange with the ADB server over a Winsock socket. Connect tries each
 * resolved loopback address, then Open binds a device transport and sends a request, each framed
 * with a "%04x" length and answered by "OKAY". All receives go through Receive, which waits with
 * select only until a deadline fixed at construction or by RestartClock, so every read shares one
 * time limit. SendOrAnswer streams a payload without blocking and stops as soon as the peer has
 * something to say. SlowStepMark records on the timeline any connect, transport or request step
 * that took two seconds or more.
 */
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "adb_client.h"
#include "adb_helper_exchange.h"
#include "private_socket_win32.h"
#include "sysdeps.h"
#include "timeline.h"

void _socket_set_errno();  // the descriptor layer's Winsock-to-errno mapping

namespace {

SOCKET as_socket(uintptr_t s) { return static_cast<SOCKET>(s); }

// A step of an exchange that took long is marked on the timeline: a wait that ends in
// a test's failure then says whether the server took the connection, bound the phone
// or answered the request.
class SlowStepMark {
public:
    explicit SlowStepMark(const char* step) : step_(step), start_(GetTickCount64()) {}
    ~SlowStepMark() {
        const uint64_t took = GetTickCount64() - start_;
        // Steps under 2000 ms leave no mark; one of 2500 ms writes "slow connect: 2500 ms".
        if (took < kSlowMs) return;
        char text[96];
        snprintf(text, sizeof text, "slow %s: %u ms", step_, static_cast<unsigned>(took));
        TimelineMark(text);
    }
    SlowStepMark(const SlowStepMark&) = delete;
    SlowStepMark& operator=(const SlowStepMark&) = delete;

private:
    static constexpr uint64_t kSlowMs = 2000;
    const char* step_;
    uint64_t start_;
};

void report_read_failure() {
    fprintf(stdout, "Fail to read from adb socket, %s", strerror(errno));
    fflush(stdout);
}

}  // namespace

// The deadline starts here, so time spent connecting and binding already counts against the limit
// of the first receive.
DirectExchange::DirectExchange(int timeLimitSeconds)
    : socket_(INVALID_SOCKET),
      deadline_(GetTickCount64() + static_cast<uint64_t>(timeLimitSeconds) * 1000),
      limitSeconds_(timeLimitSeconds) {}

DirectExchange::~DirectExchange() {
    // socket_ stays INVALID_SOCKET when Connect found no address, and then there is nothing to
    // close.
    if (as_socket(socket_) != INVALID_SOCKET) closesocket(as_socket(socket_));
}

// The loopback host name through the resolver; each address in turn, since the
// server may listen on IPv4 only while "localhost" resolves to IPv6 first.
bool DirectExchange::Connect() {
    const SlowStepMark mark("connect");
    start_socket_library();
    char port[8];
    snprintf(port, sizeof port, "%d", adb_server_port());
    addrinfo hints = {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // On a resolver failure nothing was allocated, so it returns before freeaddrinfo.
    if (getaddrinfo("localhost", port, &hints, &found) != 0) return false;
    for (addrinfo* address = found; address; address = address->ai_next) {
        SOCKET s = PrivateSocket(address->ai_family, address->ai_socktype, address->ai_protocol);
        if (s == INVALID_SOCKET) continue;
        if (connect(s, address->ai_addr, static_cast<int>(address->ai_addrlen)) == 0) {
            socket_ = s;
            break;
        }
        // A socket that failed to connect is closed before the next address is tried. If all fail,
        // socket_ keeps INVALID_SOCKET and the result is false.
        closesocket(s);
    }
    freeaddrinfo(found);
    return as_socket(socket_) != INVALID_SOCKET;
}

bool DirectExchange::SendAll(const std::string& bytes) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        int n =
            send(as_socket(socket_), bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
        // A 0 or SOCKET_ERROR result ends the whole send with false; no retry is made.
        if (n <= 0) return false;
        sent += n;
    }
    return true;
}

bool DirectExchange::SendFramed(const std::string& text) {
    // Uses the same 1 to kMaxServiceLength range as open_service; 1024 is 0x400, still four hex
    // digits.
    if (text.empty() || text.size() > static_cast<size_t>(kMaxServiceLength)) {
        fprintf(stderr, "adb request of %u bytes refused (1 to %d)\n",
                static_cast<unsigned>(text.size()), kMaxServiceLength);
        return false;
    }
    char length[5];
    snprintf(length, sizeof length, "%04x", static_cast<unsigned>(text.size()));
    // The prefix and the text go out as one buffer through a single SendAll.
    return SendAll(length + text);
}

int DirectExchange::Receive(char* buffer, int size) {
    // The difference is signed, so a passed deadline gives zero or less instead of a huge unsigned
    // wait.
    int64_t left = static_cast<int64_t>(deadline_) - static_cast<int64_t>(GetTickCount64());
    int ready = 0;
    if (left > 0) {
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(as_socket(socket_), &readable);
        // Splits milliseconds into seconds and microseconds: 2500 left gives {2, 500000}.
        timeval wait = {static_cast<long>(left / 1000), static_cast<long>(left % 1000 * 1000)};
        ready = select(0, &readable, nullptr, nullptr, &wait);
    }
    // Covers both a deadline already passed (select never called) and select timing out; either is
    // reported as ETIMEDOUT.
    if (ready == 0) {
        TimelineMark("answer abandoned at the limit");
        fprintf(stderr, "adb command still running after %d s: abandoned\n", limitSeconds_);
        errno = ETIMEDOUT;
        return -1;
    }
    // A select failure is handled like a failed recv, so errno comes from the Winsock error either
    // way. A recv result of 0 means the server closed.
    int n = ready < 0 ? SOCKET_ERROR : recv(as_socket(socket_), buffer, size, 0);
    if (n == SOCKET_ERROR) {
        _socket_set_errno();
        report_read_failure();
        return -1;
    }
    return n;
}

bool DirectExchange::ReceiveExact(char* buffer, int size) {
    while (size > 0) {
        int n = Receive(buffer, size);
        // Interrupted receives are repeated; a close (0) or any other failure before size bytes
        // arrive ends with false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        size -= n;
    }
    return true;
}

std::string DirectExchange::ReceiveText() {
    std::string output;
    char chunk[2048 + 1];
    for (;;) {
        // One byte less than the buffer is read, so the terminator always fits.
        int n = Receive(chunk, 2048);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        chunk[n] = '\0';
        // strlen stops at the first zero byte, so a chunk holding "ab\0cd" adds only "ab".
        output.append(chunk, strlen(chunk));
    }
    return output;
}

bool DirectExchange::ReadOkay() {
    char status[4];
    // Any four bytes other than OKAY, FAIL included, count as a refusal; a FAIL text is left
    // unread.
    return ReceiveExact(status, 4) && memcmp(status, "OKAY", 4) == 0;
}

bool DirectExchange::OpenHost(const std::string& request) {
    return Connect() && SendFramed(request) && ReadOkay();
}

bool DirectExchange::ReceiveFramed(std::string* text, int maxLength) {
    char length[5] = {};
    if (!ReceiveExact(length, 4)) return false;
    char* end = nullptr;
    const long count = strtol(length, &end, 16);
    // end must land after exactly four characters, so "00zz" (parsing stops after two) is refused.
    // Any length above maxLength is refused too.
    if (end != length + 4 || count < 0 || count > maxLength) return false;
    text->assign(static_cast<size_t>(count), '\0');
    // A zero length gives an empty text with nothing to receive.
    return count == 0 || ReceiveExact(&(*text)[0], static_cast<int>(count));
}

void DirectExchange::LimitSendBuffer(int bytes) {
    setsockopt(as_socket(socket_), SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&bytes),
               sizeof bytes);
}

void DirectExchange::RestartClock() {
    // Same formula as the constructor, so the full limit applies again from this moment.
    deadline_ = GetTickCount64() + static_cast<uint64_t>(limitSeconds_) * 1000;
}

DirectExchange::SendResult DirectExchange::SendOrAnswer(const char* data, int size,
                                                        int stallLimitMs, int* taken) {
    *taken = 0;
    const SOCKET s = as_socket(socket_);
    u_long nonBlocking = 1;
    // Nothing here switches the socket back, so it stays non-blocking after return.
    if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) return SendResult::kFailed;
    // The phone answers before it has read everything only when it refuses: looked for
    // before each piece and whenever the socket is full, not before every send, as each
    // look costs a trip through Wine's server.
    bool look = true;
    while (size > 0) {
        if (look) {
            fd_set readable, writable;
            FD_ZERO(&readable);
            FD_ZERO(&writable);
            FD_SET(s, &readable);
            FD_SET(s, &writable);
            // A stallLimitMs of 2500 waits {2, 500000}; no event in that time counts as a stall.
            timeval wait = {stallLimitMs / 1000, stallLimitMs % 1000 * 1000};
            const int ready = select(0, &readable, &writable, nullptr, &wait);
            if (ready == 0) return SendResult::kStalled;
            if (ready < 0) return SendResult::kFailed;
            // Readable is tested before writable. Data or a close from the phone stops the upload
            // even when the socket could take more.
            if (FD_ISSET(s, &readable)) return SendResult::kAnswered;
        }
        const int n = send(s, data, size, 0);
        if (n == SOCKET_ERROR) {
            // A full socket (WSAEWOULDBLOCK) hands control back to select, which waits for room or
            // an answer up to the stall limit.
            if (WSAGetLastError() != WSAEWOULDBLOCK) return SendResult::kFailed;
            look = true;
            continue;
        }
        // After a send that took bytes, the next piece goes out without a select, until the socket
        // fills again.
        look = false;
        *taken += n;
        data += n;
        size -= n;
    }
    return SendResult::kSent;
}

bool DirectExchange::Open(const std::string& serial, const std::string& request) {
    if (!Connect()) return false;
    // A serial is sent whole or not at all: a cut one could name another phone.
    std::string transport = serial.empty() ? "host:transport-usb" : "host:transport:" + serial;
    {
        // The block ends the transport mark before the request step starts, so each step is timed
        // on its own.
        const SlowStepMark mark("transport");
        if (!SendFramed(transport) || !ReadOkay()) return false;
    }
    const SlowStepMark mark("request");
    return SendFramed(request) && ReadOkay();
}

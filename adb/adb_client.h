// Client of the local ADB server's host protocol (smart sockets): one fresh
// connection per request, "%04x"-framed service texts, OKAY/FAIL status.
//
// Connection functions return a descriptor (100 or more) on success, -1 when
// the server refused or the exchange failed (reason in last_error_text()),
// -2 when no connection to the server could be made at all.
#pragma once

#include <optional>
#include <string>

constexpr int kMaxServiceLength = 1024;
constexpr int kMaxFailText = 255;
constexpr int kMaxVersionReply = 100;
constexpr int kMaxDeviceListReply = 1024;
// How long the server may take to answer a request (its status, a short reply).
constexpr int kServerAnswerLimitMs = 10000;
// The transport request is built in a 64-byte buffer: serials up to 48 characters fit.
constexpr int kMaxTransportSerial = 48;

int read_exact(int fd, void* buffer, int count);
int write_exact(int fd, const void* buffer, int count);
int read_status(int fd);
int bind_transport(int fd);
// `answerLimitMs`: how long the server may keep us waiting for its status and replies.
int open_service(const char* service, int answerLimitMs = kServerAnswerLimitMs);
int start_server();
int server_request(const char* service);
int probe_server();
// One "%04x"-framed text of at most `maxLength` bytes; nothing when it is longer or
// the stream ends early.
std::optional<std::string> read_framed_text(int fd, int maxLength);
// The reply of "host:devices", or nothing.
std::optional<std::string> read_device_text();

// The reason of the last failed request (process-wide, never cleared).
const char* last_error_text();
void set_last_error_text(const char* text);

// Non-host requests are bound to this serial once set (even when empty),
// to any device while unset.
void set_transport_serial(const std::string& serial);

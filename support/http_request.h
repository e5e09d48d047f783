// A small asynchronous HTTP client over WinINet, enough for one POST and its status.
#pragma once
#include <windows.h>
#include <wininet.h>

#include <atomic>
#include <string>

#include "win32_handle.h"

// Results of SendRequest.
constexpr int kRequestSucceeded = 0;   // the server answered 200
constexpr int kRequestFailed = 1;      // a step failed, a wait ran out, or another status
constexpr int kRequestNoCallback = 4;  // WinINet refused the status callback

// How long each asynchronous step (connect, open request, send) may take.
constexpr DWORD kRequestStepWaitMs = 20000;

// One request's handles and the signals through which WinINet's threads report
// progress. Serves one request; the handles live until the context is destroyed.
// While it lives the context is listed in a process-wide registry, and the status
// callback only touches listed contexts, so a late notification for a destroyed
// context is dropped.
class HttpRequestContext {
public:
    enum Phase { kIdle = 0, kConnecting = 1, kRequesting = 2 };

    HttpRequestContext();
    ~HttpRequestContext();
    HttpRequestContext(const HttpRequestContext&) = delete;
    HttpRequestContext& operator=(const HttpRequestContext&) = delete;

    // The value WinINet hands back to the status callback: a registry key that is
    // never reused, so a notification cannot reach a newer context at the same address.
    DWORD_PTR notificationValue() const { return key_; }

    // What the status callback does for this context (under the registry's lock).
    void OnStatus(DWORD status, const void* info);

    std::atomic<int> phase{kIdle};
    HINTERNET root = nullptr;
    std::atomic<HINTERNET> connection{nullptr};
    std::atomic<HINTERNET> request{nullptr};
    // Auto-reset, created unsignalled; closed last, after the WinINet handles.
    Win32Handle connectionCreated;
    Win32Handle requestCreated;
    Win32Handle requestComplete;

private:
    DWORD_PTR key_ = 0;
};

// POSTs body (sent as it is, without a terminating zero) to url over HTTP/1.0 with
// the form content type. kRequestSucceeded only for status 200; the reply body is
// not read.
int SendRequest(const std::string& url, const std::string& body, HttpRequestContext& context);

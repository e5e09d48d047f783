/*
 * Drives one asynchronous WinINet POST through three steps (connect, open request, send), each
 * waited on for at most kRequestStepWaitMs. WinINet's threads report progress through
 * StatusCallback, which finds the context by key in a process-wide registry and calls OnStatus.
 * OnStatus uses the context's phase to decide which handle a creation notice belongs to, and it
 * signals the matching event. SendRequest stores the handles in the context rather than closing
 * them, so the context's destructor closes them all after leaving the registry.
 */
#include "http_request.h"

#include <cstdio>
#include <map>
#include <mutex>

#include "http_url.h"

namespace {

// Ends in a blank line. It is passed with length -1, so WinINet measures it up to its terminating
// zero.
constexpr char kFormContentType[] =
    "Content-Type:application/x-www-form-urlencoded\r\n\r\n";

// The live contexts by key. The status callback looks a context up and acts on it
// with the lock held, and a context leaves the registry (under the same lock) before
// anything of it is torn down: a callback on WinINet's threads either finishes
// before the destructor goes on, or finds nothing.
struct Registry {
    // Guards both the map and the key counter, and is held across each OnStatus call.
    std::mutex lock;
    std::map<DWORD_PTR, HttpRequestContext*> live;
    // Keys are pre-incremented from here, so the first key is 1 and 0 is never handed out.
    DWORD_PTR lastKey = 0;
};

Registry& LiveContexts() {
    static Registry registry;
    return registry;
}

void CALLBACK StatusCallback(HINTERNET /*handle*/, DWORD_PTR value, DWORD status, LPVOID info,
                             DWORD /*infoLength*/) {
    // Zero is never a registry key, so such a notice cannot belong to any context.
    if (value == 0) return;
    Registry& registry = LiveContexts();
    std::lock_guard<std::mutex> hold(registry.lock);
    auto found = registry.live.find(value);
    if (found == registry.live.end()) return;
    found->second->OnStatus(status, info);
}

// Chosen by the port number alone: only 443 gets INTERNET_FLAG_SECURE, the cache flags and the
// certificate name leniency.
DWORD RequestFlags(unsigned port) {
    if (port == INTERNET_DEFAULT_HTTPS_PORT) {
        return INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_SECURE |
               INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT |
               INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
               INTERNET_FLAG_IGNORE_CERT_DATE_INVALID | INTERNET_FLAG_IGNORE_CERT_CN_INVALID;
    }
    return INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_NO_AUTO_REDIRECT |
           INTERNET_FLAG_NO_AUTH | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTP |
           INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS | INTERNET_FLAG_IGNORE_CERT_DATE_INVALID;
}

// A handle returned at once is kept; a pending one arrives through the callback,
// which sets `created`. Null when the call failed or the wait ran out.
HINTERNET AwaitHandle(HINTERNET returned, std::atomic<HINTERNET>& slot,
                      const Win32Handle& created) {
    // Stored in the slot here as well, so the destructor closes a handle that was returned at
    // once.
    if (returned) {
        slot = returned;
        return returned;
    }
    // Any other error means the call failed outright, and nothing will arrive through the
    // callback.
    if (GetLastError() != ERROR_IO_PENDING) return nullptr;
    if (WaitForSingleObject(created.Get(), kRequestStepWaitMs) != WAIT_OBJECT_0) return nullptr;
    // Read only after the event, which OnStatus sets right after it stores the handle.
    return slot;
}

}  // namespace

HttpRequestContext::HttpRequestContext() {
    // Auto-reset (FALSE) and unsignalled (FALSE), so each wait consumes exactly one SetEvent.
    connectionCreated.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    requestCreated.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    requestComplete.Reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Registry& registry = LiveContexts();
    std::lock_guard<std::mutex> hold(registry.lock);
    // A new key for each context, so a destroyed context's key never comes back: if keys 1 and 2
    // are live and 1 is destroyed, the next context gets 3.
    key_ = ++registry.lastKey;
    registry.live[key_] = this;
}

HttpRequestContext::~HttpRequestContext() {
    {
        Registry& registry = LiveContexts();
        std::lock_guard<std::mutex> hold(registry.lock);
        registry.live.erase(key_);
    }
    // The exchange leaves null behind, so each handle is closed once. The request is closed before
    // its connection, and the connection before the root.
    if (HINTERNET handle = request.exchange(nullptr)) InternetCloseHandle(handle);
    if (HINTERNET handle = connection.exchange(nullptr)) InternetCloseHandle(handle);
    if (root) {
        // The callback is detached before the root handle is closed.
        InternetSetStatusCallback(root, nullptr);
        InternetCloseHandle(root);
    }
}

void HttpRequestContext::OnStatus(DWORD status, const void* info) {
    // Read as an async result only for the two notices below; for a handle-creation notice,
    // dwResult carries the new handle.
    auto* result = static_cast<const INTERNET_ASYNC_RESULT*>(info);
    if (status == INTERNET_STATUS_HANDLE_CREATED && result) {
        auto created = reinterpret_cast<HINTERNET>(result->dwResult);
        // The phase tells which step the new handle belongs to; in kIdle it is ignored.
        if (phase == kConnecting) {
            connection = created;
            SetEvent(connectionCreated.Get());
        } else if (phase == kRequesting && created != connection) {
            // The connect call may announce its handle late; that one is not the request.
            request = created;
            SetEvent(requestCreated.Get());
        }
        return;
    }
    // Completion notices that come outside the send step are dropped.
    if (status == INTERNET_STATUS_REQUEST_COMPLETE && phase == kRequesting) {
        SetEvent(requestComplete.Get());
    }
}

int SendRequest(const std::string& url, const std::string& body, HttpRequestContext& context) {
    HttpUrl parts;
    if (!SplitUrl(url, &parts)) return kRequestFailed;

    char agent[32];
    // Seconds since boot, so a tick count of 125000 gives "Agent125"; 32 bytes hold any value a
    // 32-bit tick count gives.
    std::snprintf(agent, sizeof agent, "Agent%ld", static_cast<long>(GetTickCount() / 1000));
    context.root = InternetOpenA(agent, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr,
                                 INTERNET_FLAG_ASYNC);
    if (!context.root) return kRequestFailed;
    // The root stays in the context, so the destructor still closes it.
    if (InternetSetStatusCallback(context.root, StatusCallback) ==
        INTERNET_INVALID_STATUS_CALLBACK) {
        return kRequestNoCallback;
    }

    // Set before the call, because the creation notice can arrive before InternetConnectA returns.
    context.phase = HttpRequestContext::kConnecting;
    HINTERNET connection = AwaitHandle(
        InternetConnectA(context.root, parts.host.c_str(), static_cast<INTERNET_PORT>(parts.port),
                         nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, context.notificationValue()),
        context.connection, context.connectionCreated);
    if (!connection) return kRequestFailed;

    // From here on a creation notice is taken as the request, unless it carries the connection
    // handle already stored.
    context.phase = HttpRequestContext::kRequesting;
    HINTERNET request = AwaitHandle(
        HttpOpenRequestA(connection, "POST", parts.object.c_str(), "HTTP/1.0", nullptr, nullptr,
                         RequestFlags(parts.port), context.notificationValue()),
        context.request, context.requestCreated);
    if (!request) return kRequestFailed;

    // HTTP_ADDREQ_FLAG_REPLACE with HTTP_ADDREQ_FLAG_ADD sets the header whether or not it is
    // present.
    if (!HttpAddRequestHeadersA(request, kFormContentType, static_cast<DWORD>(-1),
                                HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) {
        return kRequestFailed;
    }
    // The const_cast is there because the API takes a non-const pointer; the body is passed with
    // its exact size and no terminator.
    BOOL sent = HttpSendRequestA(request, nullptr, 0, const_cast<char*>(body.data()),
                                 static_cast<DWORD>(body.size()));
    if (!sent && GetLastError() != ERROR_IO_PENDING) return kRequestFailed;
    // Both an immediate success and a pending send then wait for requestComplete.
    if (WaitForSingleObject(context.requestComplete.Get(), kRequestStepWaitMs) != WAIT_OBJECT_0) {
        return kRequestFailed;
    }

    DWORD status = 0;
    DWORD size = sizeof status;
    // HTTP_QUERY_FLAG_NUMBER writes the status as a DWORD into status rather than as text.
    if (!HttpQueryInfoA(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size,
                        nullptr)) {
        return kRequestFailed;
    }
    // Any other status, 204 or 302 included, counts as failure.
    return status == HTTP_STATUS_OK ? kRequestSucceeded : kRequestFailed;
}

/*
 * Moves the work into a heap-held function whose ownership passes to a new Win32 thread, which
 * deletes it after running. When no thread starts, the work is moved back into the caller's
 * argument.
 */
#include <windows.h>

#include <memory>

#include "detached_thread.h"

namespace {

DWORD WINAPI RunDetached(LPVOID argument) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
    (*work)();
    return 0;
}

}  // namespace

bool StartDetachedThread(std::function<void()>&& work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    HANDLE thread = CreateThread(nullptr, 0, RunDetached, owned.get(), 0, nullptr);
    if (!thread) {
        work = std::move(*owned);
        return false;
    }
    // Released only once the thread exists, so a failed start still frees the copy.
    owned.release();  // the thread's now
    CloseHandle(thread);
    return true;
}

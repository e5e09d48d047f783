#include "off_window.h"

#include <windows.h>

#include <memory>

namespace {

DWORD WINAPI RunWork(LPVOID argument) {
    std::unique_ptr<std::function<void()>> work(static_cast<std::function<void()>*>(argument));
    (*work)();
    return 0;
}

}  // namespace

void RunOffWindow(std::function<void()> work) {
    auto owned = std::make_unique<std::function<void()>>(std::move(work));
    HANDLE thread = CreateThread(nullptr, 0, RunWork, owned.get(), 0, nullptr);
    if (!thread) {
        (*owned)();  // no thread to be had: the window waits, as it used to
        return;
    }
    owned.release();  // the thread's now
    CloseHandle(thread);
}

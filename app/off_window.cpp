#include "off_window.h"

#include <windows.h>

namespace {

DWORD WINAPI RunWork(LPVOID argument) {
    (*static_cast<const std::function<void()>*>(argument))();
    return 0;
}

}  // namespace

void RunOffWindow(const std::function<void()>& work) {
    HANDLE thread =
        CreateThread(nullptr, 0, RunWork, const_cast<std::function<void()>*>(&work), 0, nullptr);
    if (!thread) {
        work();  // no thread to be had: the window waits, as it used to
        return;
    }
    bool quit = false;
    int quitCode = 0;
    for (;;) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = static_cast<int>(msg.wParam);
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        if (MsgWaitForMultipleObjectsEx(1, &thread, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE) ==
            WAIT_OBJECT_0) {
            break;
        }
    }
    CloseHandle(thread);
    if (quit) PostQuitMessage(quitCode);
}

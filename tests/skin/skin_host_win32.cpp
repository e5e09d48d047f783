#include "skin_host_win32.h"

#include "skin.h"

namespace {

const wchar_t kClass[] = L"QuomSkinTestHost";

void RegisterOnce() {
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.lpszClassName = kClass;
    RegisterClassW(&wc);  // fails harmlessly when already registered
}

}  // namespace

HostWindow::HostWindow(int x, int y) {
    RegisterOnce();
    hwnd_ = CreateWindowExW(0, kClass, L"host", WS_POPUP, x, y, 100, 100, nullptr, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Proc));
    ShowWindow(hwnd_, SW_SHOW);
    UpdateWindow(hwnd_);
}

HostWindow::~HostWindow() {
    if (IsWindow(hwnd_)) DestroyWindow(hwnd_);
    Pump();
}

void HostWindow::Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

LRESULT CALLBACK HostWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = reinterpret_cast<HostWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (self && (msg == UM_CONTROL_CLICKED || msg == UM_MENU_ITEM)) {
        self->received_.push_back(Notification{msg, wp});
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

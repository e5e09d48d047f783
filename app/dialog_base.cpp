/*
 * Builds a modal dialog from a template and runs its own message loop. Create installs a
 * thread-local CBT hook only for the length of CreateDialogParamA. When the dialog window is
 * created, the hook records its handle, stores the object as a window property and swaps in
 * HookedProc, so WindowProc sees the window's messages from creation on. HookedProc routes every
 * message to the virtual WindowProc, which hands unhandled ones to the saved procedure through
 * Default. At WM_NCDESTROY it undoes the swap. RunModal disables the owner and pumps messages
 * until EndModal clears running_, then restores the owner and destroys the window.
 */
#include "dialog_base.h"

#include "timeline.h"

namespace {

// The dialog whose window is being created on this thread (the hook has no other way in).
thread_local DialogBase* g_creating = nullptr;
thread_local HHOOK g_hook = nullptr;
const char kObjectProperty[] = "QuomDialogObject";

}  // namespace

bool IsDroppedDialogKey(const MSG& msg) {
    return msg.message == WM_KEYDOWN && (msg.wParam == VK_ESCAPE || msg.wParam == VK_RETURN);
}

LRESULT CALLBACK DialogBase::CreationHook(int code, WPARAM wParam, LPARAM lParam) {
    // The hook fires for every window created on this thread during the call, child controls
    // included; clearing g_creating at once means only the first window, the dialog itself, is
    // swapped.
    if (code == HCBT_CREATEWND && g_creating) {
        DialogBase* self = g_creating;
        g_creating = nullptr;
        HWND hwnd = reinterpret_cast<HWND>(wParam);
        self->hwnd_ = hwnd;
        SetPropA(hwnd, kObjectProperty, self);
        self->original_ = reinterpret_cast<WNDPROC>(
            SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(HookedProc)));
    }
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

LRESULT CALLBACK DialogBase::HookedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = static_cast<DialogBase*>(GetPropA(hwnd, kObjectProperty));
    if (!self) return DefWindowProcA(hwnd, message, wParam, lParam);
    // WM_NCDESTROY is the window's last message: the original procedure and the property are
    // restored first, so nothing after it reaches the object.
    if (message == WM_NCDESTROY) {
        WNDPROC original = self->original_;
        RemovePropA(hwnd, kObjectProperty);
        SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(original));
        self->hwnd_ = nullptr;
        return CallWindowProcA(original, hwnd, message, wParam, lParam);
    }
    return self->WindowProc(message, wParam, lParam);
}

INT_PTR CALLBACK DialogBase::DialogProc(HWND hwnd, UINT message, WPARAM, LPARAM) {
    // Returning FALSE for other messages leaves them to the dialog manager's default handling; by
    // WM_INITDIALOG the hook has already set the property.
    if (message != WM_INITDIALOG) return FALSE;
    auto* self = static_cast<DialogBase*>(GetPropA(hwnd, kObjectProperty));
    return self ? self->OnInitDialog() : TRUE;
}

LRESULT DialogBase::Default(UINT message, WPARAM wParam, LPARAM lParam) {
    return CallWindowProcA(original_, hwnd_, message, wParam, lParam);
}

LRESULT DialogBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            EndModal(IDCANCEL);
            return 0;
        case WM_COMMAND:
            // Only the keyboard produces these here, and the dialogs ignore it.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) return 0;
            break;
    }
    return Default(message, wParam, lParam);
}

void DialogBase::EndModal(INT_PTR result) {
    result_ = result;
    running_ = false;
    // GetMessageA blocks until something arrives; this message makes it return, so the loop
    // re-checks running_.
    PostMessageA(hwnd_, WM_NULL, 0, 0);  // wake the loop
}

HWND DialogBase::Create(HWND owner) {
    g_creating = this;
    g_hook = SetWindowsHookExA(WH_CBT, CreationHook, nullptr, GetCurrentThreadId());
    HWND hwnd = CreateDialogParamA(GetModuleHandleA(nullptr), MAKEINTRESOURCEA(templateId_),
                                   owner, DialogProc, 0);
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    g_creating = nullptr;
    running_ = hwnd != nullptr;
    return hwnd;
}

INT_PTR DialogBase::RunModal(HWND owner) {
    HWND hwnd = Create(owner);
    if (!hwnd) return -1;

    // The owner is re-enabled afterwards only if this call disabled it.
    bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    TimelineMark("created");
    ShowWindow(hwnd, SW_SHOW);
    TimelineMark("shown");
    MSG msg;
    while (running_ && GetMessageA(&msg, nullptr, 0, 0) > 0) {
        bool forUs = msg.hwnd == hwnd || IsChild(hwnd, msg.hwnd);
        // Dropped before IsDialogMessageA, which would otherwise turn these keys into IDCANCEL or
        // IDOK commands.
        if (forUs && IsDroppedDialogKey(msg)) continue;
        if (IsDialogMessageA(hwnd, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (owner) SetActiveWindow(owner);
    DestroyWindow(hwnd);
    return result_;
}

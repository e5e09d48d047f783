// A modal dialog made from a template, in place of the platform dialog
// framework: the window procedure is hooked in before WM_CREATE (so the
// creation steps run there), and the modal loop drops Escape and Enter
// before dialog handling.
#pragma once
#include <windows.h>

class DialogBase {
public:
    explicit DialogBase(int templateId) : templateId_(templateId) {}
    virtual ~DialogBase() = default;
    DialogBase(const DialogBase&) = delete;
    DialogBase& operator=(const DialogBase&) = delete;

    // Creates the window, runs it until EndModal, destroys it. Returns the result.
    INT_PTR RunModal(HWND owner);
    // Creates the window without running a loop (RunModal's first step; tests drive it).
    HWND Create(HWND owner);
    bool running() const { return running_; }
    void EndModal(INT_PTR result);
    HWND hwnd() const { return hwnd_; }

protected:
    // Every message of the window; call Default() for what is not handled.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnInitDialog() { return TRUE; }
    LRESULT Default(UINT message, WPARAM wParam, LPARAM lParam);

private:
    static LRESULT CALLBACK HookedProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CreationHook(int code, WPARAM wParam, LPARAM lParam);
    static INT_PTR CALLBACK DialogProc(HWND, UINT, WPARAM, LPARAM);

    int templateId_;
    HWND hwnd_ = nullptr;
    WNDPROC original_ = nullptr;
    bool running_ = false;
    INT_PTR result_ = 0;
};

// Whether a key-down message is Escape or Enter, which the dialogs drop.
bool IsDroppedDialogKey(const MSG& msg);

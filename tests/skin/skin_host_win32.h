// A plain top-level window for the skin tests: it records the notifications that
// the skin posts to it and nothing else.
#pragma once

#include <windows.h>

#include <vector>

struct Notification {
    UINT message;
    WPARAM wParam;
};

class HostWindow {
public:
    // A frameless window with its top-left corner at (x, y) on the screen.
    HostWindow(int x, int y);
    ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    // Handles every message waiting in this thread's queue.
    static void Pump();
    std::vector<Notification>& received() { return received_; }

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
    HWND hwnd_ = nullptr;
    std::vector<Notification> received_;
};

#include "skin_screen_win32.h"

#include <cstdlib>

#include "skin_host_win32.h"
#include "skin_paint_win32.h"

namespace screen {

namespace {

void Send(DWORD flags, LONG dx = 0, LONG dy = 0, DWORD data = 0) {
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = flags;
    in.mi.dx = dx;
    in.mi.dy = dy;
    in.mi.mouseData = data;
    SendInput(1, &in, sizeof(in));
}

}  // namespace

void MoveTo(int x, int y) {
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    Send(MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE, (x * 65535 + w / 2) / (w - 1),
         (y * 65535 + h / 2) / (h - 1));
    HostWindow::Pump();
}

void Click(int x, int y) {
    MoveTo(x, y);
    Send(MOUSEEVENTF_LEFTDOWN);
    Send(MOUSEEVENTF_LEFTUP);
}

void Wheel(int delta) { Send(MOUSEEVENTF_WHEEL, 0, 0, static_cast<DWORD>(delta)); }

bool PumpUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 500; ++i) {
        HostWindow::Pump();
        if (done()) return true;
        Sleep(10);
    }
    return false;
}

Shot::Shot(int x, int y, int w, int h) : w_(w), h_(h), pixels_(static_cast<size_t>(w) * h) {
    // Read the window's own surface: Wine's desktop may belong to a display that an
    // earlier test's Xvfb took with it, and then reads of the screen come back empty.
    HWND window = WindowFromPoint(POINT{x + w / 2, y + h / 2});
    POINT origin = {x, y};
    if (window) ScreenToClient(window, &origin);
    HDC screenDc = GetDC(window);
    HDC mem = CreateCompatibleDC(screenDc);
    void* bits = nullptr;
    HBITMAP dib = skin::CreateTopDownDib(screenDc, w, h, &bits);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, screenDc, origin.x, origin.y, SRCCOPY);
    GdiFlush();
    const auto* p = static_cast<const std::uint32_t*>(bits);
    for (size_t i = 0; i < pixels_.size(); ++i) pixels_[i] = p[i] & 0xFFFFFF;
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(window, screenDc);
}

std::uint32_t Shot::At(int x, int y) const {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return 0;
    return pixels_[static_cast<size_t>(y) * w_ + x];
}

int Shot::Count(int x, int y, int w, int h, std::uint32_t rgb, int tolerance) const {
    int n = 0;
    for (int j = y; j < y + h; ++j) {
        for (int i = x; i < x + w; ++i) {
            const std::uint32_t p = At(i, j);
            bool similar = true;
            for (int shift = 0; shift < 24; shift += 8) {
                const int a = (p >> shift) & 0xFF, b = (rgb >> shift) & 0xFF;
                if (std::abs(a - b) > tolerance) similar = false;
            }
            n += similar;
        }
    }
    return n;
}

}  // namespace screen

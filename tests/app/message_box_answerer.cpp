#include "message_box_answerer.h"

#include <cstring>

namespace {

// The static control that carries a message box's text.
constexpr int kMessageTextId = 0xFFFF;

struct Search {
    const std::string* caption;
    HWND found;
};

// Only this process's boxes: other test programs share the Wine desktop.
BOOL CALLBACK FindOwnBox(HWND window, LPARAM context) {
    auto* search = reinterpret_cast<Search*>(context);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = {};
    char caption[256] = {};
    GetClassNameA(window, className, sizeof className);
    GetWindowTextA(window, caption, sizeof caption);
    if (process == GetCurrentProcessId() && IsWindowVisible(window) &&
        strcmp(className, "#32770") == 0 && *search->caption == caption) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

}  // namespace

MessageBoxAnswerer::MessageBoxAnswerer(const std::string& caption, int button)
    : thread_(&MessageBoxAnswerer::Watch, this, caption, button) {}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    stop_ = true;
    thread_.join();
}

void MessageBoxAnswerer::Watch(std::string caption, int button) {
    for (int i = 0; i < 3000 && !answered_; ++i) {
        Search search = {&caption, nullptr};
        EnumWindows(FindOwnBox, reinterpret_cast<LPARAM>(&search));
        if (HWND box = search.found) {
            char text[1024] = {};
            GetDlgItemTextA(box, kMessageTextId, text, sizeof text);
            text_ = text;
            answered_ = true;
            PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(box, button)));
            return;
        }
        if (stop_) return;
        Sleep(20);
    }
}

#include "test_window.h"

void PumpMessages() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void TestWindow::Click(const std::string& name) {
    SendMessageA(dialog->hwnd(), UM_CONTROL_CLICKED, reinterpret_cast<WPARAM>(skin.Ref(name)), 0);
}

std::string TestWindow::LastText(const std::string& name, size_t from) const {
    const std::string prefix = "SetText " + name + " ";
    std::vector<std::string> texts = skin.Matching(prefix, from);
    return texts.empty() ? "" : texts.back().substr(prefix.size());
}

TestWindow& SharedWindow() {
    static TestWindow* window = [] {
        auto* w = new TestWindow;
        w->dialog = new CquomApkInstallerDlg(&w->skin);
        w->dialog->Create(nullptr);
        PumpMessages();
        return w;
    }();
    return *window;
}

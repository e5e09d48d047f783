#include "about_dialog.h"

#include "resource.h"

CAboutUsDlg::CAboutUsDlg(SkinSurface* skin) : DialogBase(IDD_ABOUTUS), skin_(skin) {}

LRESULT CAboutUsDlg::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CREATE: {
            if (Default(message, wParam, lParam) == -1) return -1;
            root_ = skin_ ? skin_->AttachWindow("DuiAboutUs", hwnd()) : nullptr;
            if (!root_) return 0;
            closeButton_ = skin_->FindControl(kSkinAnyKind, "btn_Close", root_, kSkinTrue);
            return 0;
        }
        case UM_CONTROL_CLICKED:
            if (closeButton_ && reinterpret_cast<SkinRef>(wParam) == closeButton_) {
                SendMessageA(hwnd(), WM_CLOSE, 0, 0);
            }
            return 0;
    }
    return DialogBase::WindowProc(message, wParam, lParam);
}

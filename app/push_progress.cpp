// The push's progress under the tip line: a thin bar, shown while an install
// pushes its APK.
//
// The skin has no bar control, so the bar is a picture ("ProgressPush") showing a
// drawn strip: the pushed part in the accent colour, the rest as a light track.
// The picture also carries the value as its text (per mille), which a picture
// does not draw but the skin's trace records. Without the control nothing shows.
#include <windows.h>

#include <string>

#include "main_window.h"

namespace {

constexpr int kColumns = 100;  // one column per percent; the skin stretches it
constexpr DWORD kDone = 0xFF2F7CF6;
constexpr DWORD kTrack = 0xFFE1E6EE;

HBITMAP StripBitmap(int perMille) {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kColumns;
    info.bmiHeader.biHeight = -1;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap) return nullptr;
    auto* pixels = static_cast<DWORD*>(bits);
    int done = perMille * kColumns / 1000;
    for (int x = 0; x < kColumns; ++x) pixels[x] = x < done ? kDone : kTrack;
    return bitmap;
}

}  // namespace

void CquomApkInstallerDlg::OnPushProgress(int perMille) {
    SkinRef bar = skin_->FindControl(kSkinAnyKind, "ProgressPush", root, kSkinTrue);
    if (!bar) return;
    if (perMille < 0 || perMille > 1000) {  // the push is over
        skin_->SetVisible(bar, kSkinFalse, kSkinTrue, kSkinFalse);
        return;
    }
    HBITMAP strip = StripBitmap(perMille);
    skin_->SetImage(bar, strip);  // the skin keeps its own copy
    if (strip) DeleteObject(strip);
    skin_->SetText(bar, std::to_string(perMille).c_str());
    skin_->SetVisible(bar, kSkinTrue, kSkinTrue, kSkinFalse);
}

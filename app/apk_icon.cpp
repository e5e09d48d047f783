// The APK's icon on the window: the extracted image scaled to 56 by 56.
#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <memory>
#include <string>

#include "main_window.h"

namespace {

constexpr int kIconSide = 56;

std::wstring AnsiToWide(const std::string& text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

}  // namespace

void CquomApkInstallerDlg::ShowIcon() {
    if (iconFile.empty()) return;
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromFile(AnsiToWide(iconFile).c_str()));
    Gdiplus::Bitmap scaled(kIconSide, kIconSide, PixelFormat32bppARGB);
    {
        Gdiplus::Graphics canvas(&scaled);
        // The icon sits on white whether or not the conversion below honours its
        // background colour (some GDI+ versions keep the alpha channel instead).
        canvas.Clear(Gdiplus::Color(0xFFFFFFFF));
        canvas.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBicubic);
        // An image that does not load leaves the square empty.
        if (image && image->GetLastStatus() == Gdiplus::Ok) {
            canvas.DrawImage(image.get(), 0, 0, kIconSide, kIconSide);
        }
    }
    HBITMAP bitmap = nullptr;
    if (scaled.GetHBITMAP(Gdiplus::Color(0xFFFFFFFF), &bitmap) != Gdiplus::Ok) return;
    skin_->SetImage(logoApkIco, bitmap);  // the skin keeps its own copy
    DeleteObject(bitmap);
}

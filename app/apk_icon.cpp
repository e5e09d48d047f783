#include <windows.h>

#include <objidl.h>  // gdiplus.h needs it under WIN32_LEAN_AND_MEAN
#include <gdiplus.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "apk_icon.h"
#include "icon_header.h"
#include "main_window.h"

namespace {

constexpr int kIconSide = 56;
// JPEG may put tens of KiB of metadata before its frame header.
constexpr size_t kHeadBytes = 128 * 1024;

std::wstring AnsiToWide(const std::string& text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, &wide[0], length);
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// The first bytes of the file, where every format we decode declares its size.
std::vector<uint8_t> FileHead(const std::string& file) {
    std::vector<uint8_t> head(kHeadBytes);
    HANDLE handle = CreateFileA(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {};
    DWORD read = 0;
    if (!ReadFile(handle, head.data(), static_cast<DWORD>(head.size()), &read, nullptr)) read = 0;
    CloseHandle(handle);
    head.resize(read);
    return head;
}

}  // namespace

void WarmIconDecoder() {
    // The smallest PNG: one transparent pixel.
    static const uint8_t kPixel[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
        0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78,
        0x9c, 0x63, 0x60, 0x00, 0x02, 0x00, 0x00, 0x05, 0x00, 0x01, 0x7a, 0x5e, 0xab, 0x3f,
        0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof kPixel);
    if (!memory) return;
    void* bytes = GlobalLock(memory);
    if (!bytes) {
        GlobalFree(memory);
        return;
    }
    memcpy(bytes, kPixel, sizeof kPixel);
    GlobalUnlock(memory);
    IStream* stream = nullptr;
    if (CreateStreamOnHGlobal(memory, TRUE, &stream) != S_OK) {
        GlobalFree(memory);
        return;
    }
    delete Gdiplus::Bitmap::FromStream(stream);
    stream->Release();  // frees the memory too
}

HBITMAP DecodeIconPicture(const std::string& file) {
    const std::vector<uint8_t> head = FileHead(file);
    if (!IconMayBeDecoded(head.data(), head.size())) return nullptr;
    std::unique_ptr<Gdiplus::Bitmap> image(Gdiplus::Bitmap::FromFile(AnsiToWide(file).c_str()));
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
    if (scaled.GetHBITMAP(Gdiplus::Color(0xFFFFFFFF), &bitmap) != Gdiplus::Ok) return nullptr;
    return bitmap;
}

void CquomApkInstallerDlg::ShowIcon(HBITMAP picture) {
    if (picture) skin_->SetImage(logoApkIco, picture);  // the skin keeps its own copy
}

// Draws an element tree with GDI+ into an off-screen buffer, then onto the window.
#pragma once

#include <windows.h>

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "skin_tree.h"

namespace Gdiplus {
class Graphics;
class Font;
class FontFamily;
}  // namespace Gdiplus

namespace skin {

// A 32-bit, top-down DIB section of w by h pixels (0x00RRGGBB words); *bits points
// at its pixels. The caller deletes it.
HBITMAP CreateTopDownDib(HDC like, int w, int h, void** bits);

class Painter {
public:
    explicit Painter(const SkinDoc& doc);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // Starts making every font of the skin on a thread of its own: a window that
    // has other start-up work meanwhile finds them ready at its first paint (the
    // first font look-ups are slow, tens of milliseconds under Wine).
    void PrepareFonts();

    // Paints `areas` of the client area (w by h) of the tree onto `target`; elements
    // outside them are not drawn.
    using Areas = std::vector<RECT>;
    void Paint(HDC target, SkinTree& tree, int w, int h, const Areas& areas);

    // Popup items, drawn by the skin: their size, and one item into a menu's DC.
    SIZE MeasureMenuItem(const std::u16string& text);
    void DrawMenuItem(HDC dc, const RECT& rc, const MenuItem& item, bool selected);

private:
    struct Buffer;
    void Draw(Gdiplus::Graphics& g, SkinTree& tree, const Element& e, const Areas& areas);
    void DrawContent(Gdiplus::Graphics& g, SkinTree& tree, const Element& e, const Rect& r,
                     State state);
    void DrawCheck(Gdiplus::Graphics& g, const Element& e, const Rect& r, State state);
    void DrawList(Gdiplus::Graphics& g, SkinTree& tree, const Element& list, const Rect& r,
                  const Areas& areas);
    void DrawText(Gdiplus::Graphics& g, const Element& e, const Rect& r, State state, int left);
    static std::u16string Fitted(Gdiplus::Graphics& g, Gdiplus::Font& font,
                                 const std::u16string& text, float width);
    Gdiplus::Font& FontFor(const std::string& name);
    struct Fonts {
        std::map<std::string, std::unique_ptr<Gdiplus::FontFamily>> families;
        std::map<std::string, std::unique_ptr<Gdiplus::Font>> fonts;
    };
    // Makes the font the skin names `name` (its default when it names none) into `into`.
    static Gdiplus::Font& MakeFont(const SkinDoc& doc, const std::string& name, Fonts& into);
    void TakePreparedFonts();
    std::uint32_t ColorNamed(const char* name, std::uint32_t fallback) const;

    const SkinDoc& doc_;
    Fonts fonts_;
    std::future<Fonts> preparing_;
    std::unique_ptr<Buffer> buffer_;
};

// A copy of a bitmap's pixels (top-down ARGB); null for a null or unreadable bitmap.
std::shared_ptr<const PixelImage> CopyBitmap(HBITMAP bitmap);

}  // namespace skin

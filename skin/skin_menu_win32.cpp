// Popup items drawn by the skin: flat rows in the skin's menu colours and font
// ("menu", "menuHover", "menuInk", "menuInkDisabled" and the font "menu").
#include "skin_gdiplus_win32.h"
#include "skin_paint_win32.h"

namespace skin {

using namespace Gdiplus;

namespace {

constexpr int kRowHeight = 30;
constexpr int kSidePadding = 14;
constexpr int kMinWidth = 150;

}  // namespace

// Looks the name up among the skin's colours. A skin that does not define it gets the caller's
// fallback, so every menu colour has a value.
std::uint32_t Painter::ColorNamed(const char* name, std::uint32_t fallback) const {
    auto it = doc_.colors.find(name);
    return it == doc_.colors.end() ? fallback : it->second;
}

SIZE Painter::MeasureMenuItem(const std::u16string& text) {
    // Measures against the screen DC because no menu DC is at hand when the size is asked. The
    // inner scope destroys the Graphics before the DC is released.
    HDC screen = GetDC(nullptr);
    RectF bounds;
    {
        Graphics g(screen);
        g.MeasureString(reinterpret_cast<const wchar_t*>(text.c_str()), -1, &FontFor("menu"),
                        PointF(0, 0), &bounds);
    }
    ReleaseDC(nullptr, screen);
    // Menus add room for a check mark on the left by themselves.
    const int width = static_cast<int>(bounds.Width) + 2 * kSidePadding;
    // Every row has the same height. The width is the text plus padding on both sides, raised to
    // the minimum; for example, text measuring 80 px gives 108, shown as 150.
    return SIZE{width < kMinWidth ? kMinWidth : width, kRowHeight};
}

void Painter::DrawMenuItem(HDC dc, const RECT& rc, const MenuItem& item, bool selected) {
    Graphics g(dc);
    g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
    g.SetSmoothingMode(SmoothingModeAntiAlias);
    // A disabled item never shows the hover colour, even when selected.
    const std::uint32_t back = selected && !item.disabled ? ColorNamed("menuHover", 0xFFEAF2FE)
                                                          : ColorNamed("menu", 0xFFFFFFFF);
    SolidBrush fill(Color(static_cast<ARGB>(back)));
    g.FillRectangle(&fill, INT(rc.left), INT(rc.top), INT(rc.right - rc.left),
                    INT(rc.bottom - rc.top));
    const std::uint32_t ink = item.disabled ? ColorNamed("menuInkDisabled", 0xFF98A3B0)
                                            : ColorNamed("menuInk", 0xFF1F2933);
    SolidBrush brush(Color(static_cast<ARGB>(ink)));
    int left = rc.left + kSidePadding;
    // A checked item gets a tick of two strokes in the accent colour, and its text moves 16 px
    // right.
    if (item.checked) {
        Pen mark(Color(static_cast<ARGB>(ColorNamed("accent", 0xFF2F7BF5))), 1.8f);
        const REAL y = (rc.top + rc.bottom) / 2.0f;
        const PointF points[] = {PointF(left + 0.0f, y), PointF(left + 3.5f, y + 3.5f),
                                 PointF(left + 9.5f, y - 3.5f)};
        g.DrawLines(&mark, points, 3);
        left += 16;
    }
    StringFormat format(StringFormatFlagsNoWrap);
    format.SetLineAlignment(StringAlignmentCenter);
    const RectF box(REAL(left), REAL(rc.top), REAL(rc.right - kSidePadding - left),
                    REAL(rc.bottom - rc.top));
    Font& font = FontFor("menu");
    // Shortens the text with an ellipsis so it fits between the two paddings on one line.
    const std::u16string shown = Fitted(g, font, item.text, box.Width);
    g.DrawString(reinterpret_cast<const wchar_t*>(shown.c_str()), -1, &font, box, &format, &brush);
}

}  // namespace skin

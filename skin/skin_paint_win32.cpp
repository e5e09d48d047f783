/*
 * Paints the runtime element tree with GDI+ into an off-screen DIB that is kept between paints,
 * then copies only the requested areas onto the window. Paint clips to the union of the areas and
 * lays white underneath unless the root's own background covers them. Draw then walks the tree in
 * order: background, content (check square, bitmap, vector image, text), children, list items and
 * border. Fonts come from a cache that PrepareFonts can fill on a worker thread and FontFor takes
 * over at first use. Fitted shortens texts with an ellipsis, and CopyBitmap turns a GDI bitmap
 * into the pixel image that pictures draw.
 */
#include "skin_paint_win32.h"

#include <algorithm>

#include "skin_gdiplus_win32.h"
#include "skin_shapes_win32.h"
#include "skin_text.h"

namespace skin {

using namespace Gdiplus;

namespace {

constexpr int kCheckBox = 14;  // checkbox square
constexpr int kCheckGap = 6;   // between the square and the text
constexpr int kImageGap = 6;   // between an image and the text after it

const wchar_t* W(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

// The top byte is alpha. Visible means there is anything to draw; Opaque means nothing below shows
// through.
bool Visible(std::uint32_t argb) { return (argb >> 24) != 0; }
bool Opaque(std::uint32_t argb) { return (argb >> 24) == 0xFF; }

// True when the rectangle contains the whole area; used to decide whether the white underlay can
// be skipped.
bool Covers(const Rect& r, const RECT& area) {
    return r.x <= area.left && r.y <= area.top && r.x + r.w >= area.right &&
           r.y + r.h >= area.bottom;
}

// A square box's background, filled only where the paint's areas meet it: GDI+ under
// Wine fills the whole box before it clips, so the window's own background would
// cost milliseconds for every small change. Rounded boxes keep their path.
void FillBack(Graphics& g, const Rect& r, REAL radius, std::uint32_t argb,
              const Painter::Areas& areas) {
    // Rounded backgrounds are filled whole through their path; only square ones are cut to the
    // areas.
    if (radius > 0.5f) {
        FillRounded(g, r, radius, argb);
        return;
    }
    SolidBrush brush(Argb(argb));
    const RECT box = {r.x, r.y, r.x + r.w, r.y + r.h};
    // Fills one rectangle per area that overlaps the box, so a box apart from every area fills
    // nothing.
    for (const RECT& area : areas) {
        RECT part;
        if (IntersectRect(&part, &box, &area)) {
            g.FillRectangle(&brush, Gdiplus::Rect(part.left, part.top, part.right - part.left,
                                                  part.bottom - part.top));
        }
    }
}

}  // namespace

// A negative height makes rows run top-down, so row 0 is the top of the window. bits receives the
// pixel pointer, which Buffer checks for null.
HBITMAP CreateTopDownDib(HDC like, int w, int h, void** bits) {
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    return CreateDIBSection(like, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
}

// The off-screen buffer: a DIB section selected into a memory DC, kept between paints.
struct Painter::Buffer {
    // Selects the DIB into a memory DC of its own, used for the final BitBlt. It also wraps the
    // same pixels in a GDI+ Bitmap with a stride of 4 bytes per pixel, so both APIs share one
    // copy.
    Buffer(HDC like, int width, int height) : w(width), h(height) {
        dc = CreateCompatibleDC(like);
        bitmap = CreateTopDownDib(like, width, height, &bits);
        old = SelectObject(dc, bitmap);
        // GDI+ draws straight into the DIB's pixels: a Graphics made on the DC would
        // copy the whole buffer in and out for every paint.
        if (bits) {
            // PixelFormat32bppRGB ignores the top byte, matching the DIB's 0x00RRGGBB words.
            canvas = std::make_unique<Bitmap>(width, height, width * 4, PixelFormat32bppRGB,
                                              static_cast<BYTE*>(bits));
        }
    }
    // Releases in reverse order: the GDI+ wrapper first, then the DIB is deselected so it can be
    // deleted, then the DC.
    ~Buffer() {
        canvas.reset();  // before the pixels it draws into
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    int w, h;
    HDC dc;
    HBITMAP bitmap;
    HGDIOBJ old;
    void* bits = nullptr;
    std::unique_ptr<Bitmap> canvas;
};

Painter::Painter(const SkinDoc& doc) : doc_(doc) {}
Painter::~Painter() = default;

void Painter::Paint(HDC target, SkinTree& tree, int w, int h, const Areas& wanted) {
    // An empty client area draws nothing. The wanted areas are cut to the client rectangle, and
    // those wholly outside it are dropped.
    if (w <= 0 || h <= 0) return;
    const RECT all = {0, 0, w, h};
    Areas areas;
    for (const RECT& area : wanted) {
        RECT clip;
        if (IntersectRect(&clip, &area, &all)) areas.push_back(clip);
    }
    if (areas.empty()) return;
    // The buffer is made again only when the client size changes. A failed DIB leaves no canvas,
    // and the paint is skipped.
    if (!buffer_ || buffer_->w != w || buffer_->h != h) {
        buffer_.reset();
        buffer_ = std::make_unique<Buffer>(target, w, h);
    }
    if (!buffer_->canvas) return;
    GdiFlush();  // GDI must be done with the pixels before GDI+ writes them
    {
        Graphics g(buffer_->canvas.get());
        g.SetSmoothingMode(SmoothingModeAntiAlias);
        g.SetPixelOffsetMode(PixelOffsetModeHalf);
        g.SetTextRenderingHint(TextRenderingHintAntiAliasGridFit);
        g.SetInterpolationMode(InterpolationModeHighQualityBicubic);
        // The clip is the union of all areas, so one pass over the tree draws them all and nothing
        // outside them changes in the buffer.
        Region clip;
        clip.MakeEmpty();
        SolidBrush white(Color(255, 255, 255, 255));
        for (const RECT& area : areas) {
            const Gdiplus::Rect within(area.left, area.top, area.right - area.left,
                                       area.bottom - area.top);
            clip.Union(within);
        }
        g.SetClip(&clip);
        // Under a window whose own background covers every area, white would be
        // painted over at once.
        const Element& root = tree.Root();
        const Rect rootRect = tree.Absolute(root);
        // White is skipped only when the root is visible, square, opaque in its current state and
        // spans every area. For example, a rounded root always gets white beneath its corners.
        const bool rootCovers = root.visible && root.def->radius <= 0.5f &&
                                Opaque(root.def->back.Get(tree.StateOf(root))) &&
                                std::all_of(areas.begin(), areas.end(), [&](const RECT& area) {
                                    return Covers(rootRect, area);
                                });
        if (!rootCovers) g.FillRegion(&white, &clip);
        Draw(g, tree, tree.Root(), areas);
    }
    // Copies only the painted areas; the buffer keeps earlier pixels elsewhere for later partial
    // paints.
    for (const RECT& area : areas) {
        BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top,
               buffer_->dc, area.left, area.top, SRCCOPY);
    }
}

namespace {

// Whether an element drawn in `r` (its border a little beyond) touches one of `areas`.
bool Touches(const Rect& r, const Painter::Areas& areas) {
    // Widens the element by 2 px on each side for its border stroke. For example, an element whose
    // right edge is x=100 still touches an area starting at x=101, but not one starting at x=102.
    constexpr int kEdge = 2;
    for (const RECT& clip : areas) {
        if (r.x - kEdge < clip.right && r.x + r.w + kEdge > clip.left &&
            r.y - kEdge < clip.bottom && r.y + r.h + kEdge > clip.top)
            return true;
    }
    return false;
}

}  // namespace

void Painter::Draw(Graphics& g, SkinTree& tree, const Element& e, const Areas& areas) {
    if (!e.visible) return;
    // A template or popup is drawn only when it carries an item index. With a negative one, it and
    // its children are skipped.
    if (e.itemIndex < 0 && (e.kind() == Kind::kTemplate || e.kind() == Kind::kPopup)) return;
    const Rect r = tree.Absolute(e);
    // Its children may lie outside it: they decide for themselves.
    if (!Touches(r, areas)) {
        for (const auto& child : e.children) Draw(g, tree, *child, areas);
        return;
    }
    const State state = tree.StateOf(e);
    const ElementDef& def = *e.def;
    // A checkbox's state colours belong to its square, drawn by DrawCheck. So its own background
    // uses normal, and its border is left out below.
    const std::uint32_t back = def.back.Get(e.kind() == Kind::kCheck ? kNormal : state);
    if (Visible(back)) FillBack(g, r, def.radius, back, areas);
    DrawContent(g, tree, e, r, state);
    for (const auto& child : e.children) Draw(g, tree, *child, areas);
    // List items are drawn after the ordinary children, so they lie over them, clipped to the
    // list.
    if (e.kind() == Kind::kList) DrawList(g, tree, e, r, areas);
    const std::uint32_t border = def.border.Get(state);
    if (Visible(border) && e.kind() != Kind::kCheck) {
        StrokeRounded(g, r, def.radius, border, def.borderWidth, def.dashed);
    }
}

void Painter::DrawContent(Graphics& g, SkinTree&, const Element& e, const Rect& r, State state) {
    const ElementDef& def = *e.def;
    // The text starts past the square and the gap: padding + 14 + 6 from the left edge.
    if (e.kind() == Kind::kCheck) {
        DrawCheck(g, e, r, state);
        DrawText(g, e, r, state, r.x + def.padding + kCheckBox + kCheckGap);
        return;
    }
    // A picture with a bitmap stretches it over the whole rectangle and shows no text. The Bitmap
    // borrows the image's pixels only for this call.
    if (e.kind() == Kind::kPicture && e.image) {
        const PixelImage& img = *e.image;
        Bitmap bitmap(img.w, img.h, img.w * 4, PixelFormat32bppARGB,
                      reinterpret_cast<BYTE*>(const_cast<std::uint32_t*>(img.argb.data())));
        g.DrawImage(&bitmap, RectF(REAL(r.x), REAL(r.y), REAL(r.w), REAL(r.h)), 0, 0, REAL(img.w),
                    REAL(img.h), UnitPixel);
        return;
    }
    int textLeft = r.x + def.padding;
    auto image = doc_.images.find(def.image);
    if (image != doc_.images.end()) {
        const ImageDef& img = image->second;
        // The vector image is centred vertically. On its own it is centred horizontally too;
        // otherwise it sits at the padding and the text starts img.w + 6 px further right.
        const REAL y = r.y + (r.h - img.h) / 2;
        const bool alone = e.text.empty();
        const REAL x = alone ? r.x + (r.w - img.w) / 2 : REAL(textLeft);
        DrawVectorImage(g, img, x, y, def.fore.Get(state));
        if (!alone) textLeft += static_cast<int>(img.w) + kImageGap;
    }
    DrawText(g, e, r, state, textLeft);
}

void Painter::DrawCheck(Graphics& g, const Element& e, const Rect& r, State state) {
    const ElementDef& def = *e.def;
    const Rect box{r.x + def.padding, r.y + (r.h - kCheckBox) / 2, kCheckBox, kCheckBox};
    // Disabled wins over checked. Otherwise a checked box uses the checked colours and an
    // unchecked one uses the element's own state, such as hover.
    const State boxState = state == kDisabled ? kDisabled : e.checked ? kChecked : state;
    const std::uint32_t fill = def.back.Get(boxState);
    if (Visible(fill)) FillRounded(g, box, 3, fill);
    const std::uint32_t line = def.border.Get(boxState);
    if (Visible(line)) StrokeRounded(g, box, 3, line, 1, false);
    if (!e.checked) return;
    Pen mark(Color(255, 255, 255, 255), 1.8f);
    mark.SetLineJoin(LineJoinRound);
    mark.SetStartCap(LineCapRound);
    mark.SetEndCap(LineCapRound);
    // The tick points are fixed offsets inside the 14 px square, drawn in white over the square's
    // fill.
    const PointF points[] = {PointF(box.x + 3.5f, box.y + 7.0f), PointF(box.x + 6.0f, box.y + 9.8f),
                             PointF(box.x + 10.8f, box.y + 4.2f)};
    g.DrawLines(&mark, points, 3);
}

void Painter::DrawList(Graphics& g, SkinTree& tree, const Element& list, const Rect& r,
                       const Areas& areas) {
    Region saved;
    g.GetClip(&saved);
    // Intersects the list rectangle with the paint clip so partly scrolled items are cut at the
    // list's edges. The saved clip is restored afterwards.
    g.SetClip(RectF(REAL(r.x), REAL(r.y), REAL(r.w), REAL(r.h)), CombineModeIntersect);
    const int h = tree.ItemHeight(list);
    for (const auto& item : list.items) {
        // For example, with h=30 and scroll=45, item 0 spans r.y-45 to r.y-15 and is skipped,
        // while item 1 starts at r.y-15 and is drawn, clipped.
        const int top = r.y + item->itemIndex * h - list.scroll;
        if (top + h <= r.y || top >= r.y + r.h) continue;
        Draw(g, tree, *item, areas);
    }
    g.SetClip(&saved);
    Rect thumb;
    // The thumb is drawn after the clip is restored, with corners of half its width so its ends
    // are round. When ThumbRect returns false, no thumb is drawn.
    if (tree.ThumbRect(list, thumb)) FillRounded(g, thumb, thumb.w / 2.0f, list.def->thumb);
}

void Painter::DrawText(Graphics& g, const Element& e, const Rect& r, State state, int left) {
    if (e.text.empty()) return;
    const ElementDef& def = *e.def;
    const std::uint32_t fore = def.fore.Get(state);
    // A fore colour with alpha 0 falls back to opaque black, so text whose colour is unset still
    // shows.
    SolidBrush brush(Visible(fore) ? Argb(fore) : Color(255, 0, 0, 0));
    StringFormat format(StringFormatFlagsNoWrap);
    format.SetTrimming(StringTrimmingEllipsisCharacter);
    format.SetLineAlignment(StringAlignmentCenter);
    format.SetAlignment(def.align == Align::kCenter  ? StringAlignmentCenter
                        : def.align == Align::kRight ? StringAlignmentFar
                                                     : StringAlignmentNear);
    const REAL right = REAL(r.x + r.w - def.padding);
    // The box runs from left to the right padding. A left past that point gives width 0 rather
    // than a negative width.
    const RectF box(REAL(left), REAL(r.y), std::max(0.0f, right - left), REAL(r.h));
    Font& font = FontFor(def.font);
    const std::u16string shown = Fitted(g, font, e.text, box.Width);
    g.DrawString(W(shown), -1, &font, box, &format, &brush);
}

// The text, or its longest start followed by an ellipsis that fits in `width`
// (GDI+ under Wine cuts long texts without the ellipsis it was asked for).
std::u16string Painter::Fitted(Graphics& g, Font& font, const std::u16string& text, REAL width) {
    // Measures a candidate unwrapped from the origin and compares its width with the space
    // available.
    auto fits = [&](const std::u16string& candidate) {
        RectF bounds;
        g.MeasureString(W(candidate), -1, &font, PointF(0, 0), &bounds);
        return bounds.Width <= width;
    };
    if (fits(text)) return text;
    // Binary search over prefix lengths. For 10 characters it tries 5, then 7 or 2, and so on
    // until hi = lo + 1, measuring about log2 of the length times. If no prefix fits, lo stays 0
    // and only the ellipsis is returned.
    size_t lo = 0, hi = text.size();  // text[0..lo) + ellipsis fits; [0..hi) does not
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (fits(text.substr(0, mid) + u"\u2026")) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // Keep a surrogate pair whole.
    if (lo > 0 && text[lo - 1] >= 0xD800 && text[lo - 1] <= 0xDBFF) --lo;
    return text.substr(0, lo) + u"\u2026";
}

void Painter::PrepareFonts() {
    // Starts only once: not while a preparation is pending, and not once the cache holds fonts.
    // The worker gets a pointer to the document and builds into its own Fonts, sharing nothing
    // with fonts_ until TakePreparedFonts.
    if (preparing_.valid() || !fonts_.fonts.empty()) return;
    const SkinDoc* doc = &doc_;
    preparing_ = std::async(std::launch::async, [doc] {
        Fonts made;
        for (const auto& named : doc->fonts) MakeFont(*doc, named.first, made);
        return made;
    });
}

void Painter::TakePreparedFonts() {
    if (!preparing_.valid()) return;
    // get() waits for the worker if it is still running and leaves the future invalid, so the
    // merge happens once. insert keeps any entry already cached.
    Fonts made = preparing_.get();
    for (auto& family : made.families) fonts_.families.insert(std::move(family));
    for (auto& font : made.fonts) fonts_.fonts.insert(std::move(font));
}

Font& Painter::FontFor(const std::string& requested) {
    TakePreparedFonts();
    // An empty name means the skin's default font. A cache miss makes and keeps the font, so each
    // name is built once.
    const std::string name = requested.empty() ? "default" : requested;
    auto cached = fonts_.fonts.find(name);
    if (cached != fonts_.fonts.end()) return *cached->second;
    return MakeFont(doc_, name, fonts_);
}

Font& Painter::MakeFont(const SkinDoc& doc, const std::string& name, Fonts& into) {
    auto def = doc.fonts.find(name);
    // An unknown name gets the default font's definition but is cached under its own name.
    if (def == doc.fonts.end()) def = doc.fonts.find("default");
    const FontDef& f = def->second;
    // The first face that this system has; else its generic sans serif.
    std::unique_ptr<FontFamily> family;
    for (const std::string& face : f.faces) {
        auto candidate = std::make_unique<FontFamily>(W(Utf8ToUtf16(face)));
        // A face this system lacks leaves the family with a failed status. The first face that
        // loads is used.
        if (candidate->GetLastStatus() == Ok) {
            family = std::move(candidate);
            break;
        }
    }
    if (!family) family.reset(FontFamily::GenericSansSerif()->Clone());
    int style = f.bold ? FontStyleBold : FontStyleRegular;
    if (f.underline) style |= FontStyleUnderline;
    auto font = std::make_unique<Font>(family.get(), f.size, style, UnitPixel);
    Font& out = *font;
    // The family is kept beside its font under the same name, in the same cache.
    into.families[name] = std::move(family);
    into.fonts[name] = std::move(font);
    return out;
}

std::shared_ptr<const PixelImage> CopyBitmap(HBITMAP bitmap) {
    BITMAP info;
    // A null, unreadable, zero-width or zero-height bitmap gives null.
    if (!bitmap || !GetObjectW(bitmap, sizeof(info), &info) || info.bmWidth <= 0 ||
        info.bmHeight == 0) {
        return nullptr;
    }
    auto image = std::make_shared<PixelImage>();
    image->w = info.bmWidth;
    // A negative height marks a top-down source. The copy is top-down either way, because the
    // negative biHeight below asks GetDIBits for that.
    image->h = info.bmHeight < 0 ? -info.bmHeight : info.bmHeight;
    image->argb.resize(static_cast<size_t>(image->w) * image->h);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = image->w;
    bi.bmiHeader.biHeight = -image->h;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC dc = GetDC(nullptr);
    const int rows = GetDIBits(dc, bitmap, 0, image->h, image->argb.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, dc);
    // Any row count short of the full height counts as a failure.
    if (rows != image->h) return nullptr;
    // Bitmaps without an alpha channel read back with alpha 0: they are opaque.
    const bool anyAlpha = std::any_of(image->argb.begin(), image->argb.end(),
                                      [](std::uint32_t p) { return (p >> 24) != 0; });
    // Only when every top byte is 0 are all pixels made opaque. A bitmap with any nonzero alpha is
    // kept as read.
    if (!anyAlpha) {
        for (std::uint32_t& p : image->argb) p |= 0xFF000000u;
    }
    return image;
}

}  // namespace skin

/*
 * RealSkin serves the skin surface calls against the windows it is attached to. Each call turns an
 * opaque SkinRef into an element and its window through Resolve, changes the element through that
 * window's tree, and usually invalidates the element so it repaints. Windows join through
 * AttachWindow and leave through Forget. GDI+ is started in the constructor and shut down in the
 * destructor, after every window has been detached. Caller text arrives in the system ANSI code
 * page and is converted to UTF-16 before it reaches the tree.
 */
#include "skin_surface_win32.h"

#include <algorithm>

#include "skin_gdiplus_win32.h"
#include "skin_window_win32.h"

namespace skin {

// The first call asks for the length; with -1 that length counts the terminating NUL, which the
// final resize drops. For "abc", n is 4 and the result holds 3 characters. Null, empty or
// unconvertible text gives an empty string.
std::u16string AnsiToUtf16(const char* text) {
    if (!text || !*text) return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (n <= 1) return {};
    std::u16string out(n, u'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, reinterpret_cast<wchar_t*>(&out[0]), n);
    out.resize(n - 1);
    return out;
}

RealSkin::RealSkin(std::shared_ptr<const SkinDoc> doc, std::string tracePath)
    : doc_(std::move(doc)), trace_(std::move(tracePath)) {
    // Counted by GDI+ itself, so the program may start it too.
    Gdiplus::GdiplusStartupInput input;
    Gdiplus::GdiplusStartup(&gdiplusToken_, &input, nullptr);
}

RealSkin::~RealSkin() {
    while (!windows_.empty()) windows_.back()->Detach();
    // GDI+ is shut down only when the token is nonzero.
    if (gdiplusToken_) Gdiplus::GdiplusShutdown(gdiplusToken_);
}

void RealSkin::Forget(SkinWindow* window) {
    // Erase-remove drops every copy of the pointer; a pointer that is not in the list changes
    // nothing.
    windows_.erase(std::remove(windows_.begin(), windows_.end(), window), windows_.end());
}

// A reference is an element id, so each window's tree is searched in attach order and the first
// hit wins. Null or stale references give two nulls, which is why every caller checks the element
// before using the window.
std::pair<Element*, SkinWindow*> RealSkin::Resolve(SkinRef ref) const {
    if (!ref) return {nullptr, nullptr};
    const auto id = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(ref));
    for (SkinWindow* w : windows_) {
        if (Element* e = w->Tree().Lookup(id)) return {e, w};
    }
    return {nullptr, nullptr};
}

// A null name is looked up as the empty name. An existing attachment for the same HWND is detached
// first, so there is one SkinWindow per HWND. The root's rectangle is traced.
SkinRef RealSkin::AttachWindow(const char* windowName, HWND hwnd) {
    const ElementDef* def = doc_->WindowNamed(windowName ? windowName : "");
    if (!def || !IsWindow(hwnd)) return nullptr;
    for (SkinWindow* w : windows_) {
        if (w->Hwnd() == hwnd) {
            w->Detach();
            break;
        }
    }
    SkinWindow* window = SkinWindow::Attach(*this, hwnd, doc_, *def, &trace_, ids_);
    if (!window) return nullptr;
    windows_.push_back(window);
    window->Tree().NoteRect(window->Tree().Root());
    return RefOf(&window->Tree().Root());
}

SkinRef RealSkin::FindControl(int kind, const char* name, SkinRef parent, SkinBool searchBelow) {
    auto [e, w] = Resolve(parent);
    // Only kSkinAnyKind is served; any other kind, or a null name, finds nothing.
    if (!e || kind != kSkinAnyKind || !name) return nullptr;
    Element* found = w->Tree().Find(*e, name, searchBelow != 0);
    if (found) w->Tree().NoteRect(*found);
    return RefOf(found);
}

void RealSkin::SetText(SkinRef control, const char* text) {
    auto [e, w] = Resolve(control);
    if (!e) return;
    w->Tree().SetText(*e, AnsiToUtf16(text));
    w->Invalidate(*e);
}

void RealSkin::SetEnabled(SkinRef control, SkinBool enabled, SkinBool) {
    auto [e, w] = Resolve(control);
    if (!e) return;
    w->Tree().SetEnabled(*e, enabled != 0);
    w->Invalidate(*e);
}

void RealSkin::SetVisible(SkinRef control, SkinBool visible, SkinBool, SkinBool) {
    auto [e, w] = Resolve(control);
    if (!e) return;
    w->Tree().SetVisible(*e, visible != 0);
    w->Invalidate(*e);
}

void RealSkin::SetImage(SkinRef picture, HBITMAP bitmap) {
    auto [e, w] = Resolve(picture);
    if (!e) return;
    w->Tree().SetImage(*e, CopyBitmap(bitmap));
    w->Invalidate(*e);
}

int RealSkin::GetChecked(SkinRef checkbox) {
    auto [e, w] = Resolve(checkbox);
    return e && e->checked ? 1 : 0;
}

void RealSkin::SetChecked(SkinRef checkbox, int state) {
    auto [e, w] = Resolve(checkbox);
    if (!e) return;
    w->Tree().SetChecked(*e, state != 0);
    w->Invalidate(*e);
}

SkinPoint RealSkin::GetPosition(SkinRef control) {
    auto [e, w] = Resolve(control);
    if (!e) return SkinPoint{0, 0};
    const Rect r = w->Tree().Absolute(*e);
    // Gives the bottom-left corner of the rectangle from Absolute: a rectangle at 10,20 sized
    // 80×24 gives (10, 44).
    return SkinPoint{r.x, r.y + r.h};
}

void RealSkin::Refresh(SkinRef rootOrPopup) {
    auto [e, w] = Resolve(rootOrPopup);
    // Popups are never redrawn here; other elements are repainted at once.
    if (e && e->kind() != Kind::kPopup) w->RedrawNow();
}

void RealSkin::ClearItems(SkinRef list) {
    auto [e, w] = Resolve(list);
    if (!e) return;
    w->Tree().ClearItems(*e);
    w->Invalidate(*e);
}

void RealSkin::SetItemTemplate(SkinRef list, SkinRef itemTemplate) {
    auto [e, w] = Resolve(list);
    auto [t, tw] = Resolve(itemTemplate);
    // The template has to live in the same window as the list.
    if (!e || !t || tw != w) return;
    w->Tree().SetItemTemplate(*e, *t);
}

std::int16_t RealSkin::GetItemCount(SkinRef list) {
    auto [e, w] = Resolve(list);
    if (!e) return 0;
    // Clamped so that more than 32767 items report 32767 instead of wrapping negative.
    return static_cast<std::int16_t>(std::min<size_t>(e->items.size(), INT16_MAX));
}

int RealSkin::InsertItem(SkinRef list, int position, const char* text, SkinBool visible) {
    auto [e, w] = Resolve(list);
    // -1 marks a stale list; otherwise the tree's result is passed on.
    if (!e) return -1;
    const int at = w->Tree().InsertItem(*e, position, AnsiToUtf16(text), visible != 0);
    w->Invalidate(*e);
    return at;
}

SkinRef RealSkin::GetListItem(SkinRef list, int position) {
    auto [e, w] = Resolve(list);
    return e ? RefOf(w->Tree().ListItem(*e, position)) : nullptr;
}

SkinRef RealSkin::GetChild(SkinRef item, int position) {
    auto [e, w] = Resolve(item);
    return e ? RefOf(SkinTree::Child(*e, position)) : nullptr;
}

void RealSkin::EndUpdate(SkinRef list) {
    auto [e, w] = Resolve(list);
    if (!e) return;
    w->Tree().EndUpdate(*e);
    w->Invalidate(*e);
}

void RealSkin::AttachPopup(SkinRef popup, SkinRef ownerRoot) {
    auto [e, w] = Resolve(popup);
    auto [owner, ow] = Resolve(ownerRoot);
    if (e && owner) w->Tree().AttachPopup(*e, *owner);
}

int RealSkin::GetMenuItemCount(SkinRef popup) {
    auto [e, w] = Resolve(popup);
    return e ? static_cast<int>(e->menu.size()) : 0;
}

void RealSkin::AddMenuItem(SkinRef popup, int id, const char* text, const char* secondText, int,
                           int, SkinBool checked, SkinBool disabled) {
    auto [e, w] = Resolve(popup);
    if (!e) return;
    std::u16string first = AnsiToUtf16(text);
    const std::u16string second = AnsiToUtf16(secondText);
    // "Copy" with "Ctrl+C" becomes "Copy\tCtrl+C". When the first text is empty, the second is
    // used alone.
    if (first.empty()) {
        first = second;
    } else if (!second.empty()) {
        first += u'\t' + second;
    }
    w->Tree().AddMenuItem(*e, MenuItem{id, first, checked != 0, disabled != 0});
}

void RealSkin::RemoveMenuItem(SkinRef popup, int position, SkinBool) {
    auto [e, w] = Resolve(popup);
    if (e) w->Tree().RemoveMenuItem(*e, position);
}

}  // namespace skin

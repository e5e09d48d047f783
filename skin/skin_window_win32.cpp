/*
 * Attaches the skin to an existing window through comctl32 subclassing and routes the window's
 * messages. Paint messages go to the Painter, which draws over the rectangles of the update
 * region. Mouse messages go to the SkinTree, and the pointer marks taken before and after each
 * event decide what is invalidated. A SkinWindow is made only by Attach and deletes itself in
 * Detach, which runs on WM_NCDESTROY; the subclass reference data carries the object's pointer to
 * Proc. Clicks are posted back to the window as UM_CONTROL_CLICKED, and owner-drawn menu items are
 * measured and drawn from the list set by SetOpenMenu.
 */
#include "skin_window_win32.h"

#include <shellapi.h>
#include <windowsx.h>

#include "skin.h"
#include "skin_surface_win32.h"
#include "skin_text.h"
#include "subclass_win32.h"
#include "timeline.h"

namespace skin {

namespace {

// Installing again under the same procedure and id replaces an earlier skin's reference data
// instead of stacking a second subclass.
constexpr UINT_PTR kSubclassId = 0x536B6E;  // "Skn"

}  // namespace

SkinWindow::SkinWindow(RealSkin& owner, HWND hwnd, std::shared_ptr<const SkinDoc> doc,
                       const ElementDef& window, const Trace* trace, IdSource& ids)
    : owner_(owner), hwnd_(hwnd), tree_(doc, window, trace, ids), painter_(*doc) {}

SkinWindow* SkinWindow::Attach(RealSkin& owner, HWND hwnd, std::shared_ptr<const SkinDoc> doc,
                               const ElementDef& window, const Trace* trace, IdSource& ids) {
    // The object must exist before subclassing, because its pointer is the reference data; when
    // comctl32 is not loaded or SetWindowSubclass fails, it is deleted and null is returned.
    auto* w = new SkinWindow(owner, hwnd, std::move(doc), window, trace, ids);
    const Subclassing& subclassing = Comctl32Subclassing();
    if (!subclassing.set ||
        !subclassing.set(hwnd, Proc, kSubclassId, reinterpret_cast<DWORD_PTR>(w))) {
        delete w;
        return nullptr;
    }
    // The skin decides the client size; the frame (if any) stays as the window has it.
    RECT r = {0, 0, window.rect.w, window.rect.h};
    // Turns the skin's client size into an outer size for the window's current styles (no menu
    // bar), so only the size changes, not the position, z-order or activation.
    AdjustWindowRectEx(&r, GetWindowLongW(hwnd, GWL_STYLE), FALSE,
                       GetWindowLongW(hwnd, GWL_EXSTYLE));
    SetWindowPos(hwnd, nullptr, 0, 0, r.right - r.left, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Fonts are prepared only once the window has its size, and the whole client is then
    // invalidated for the first paint.
    w->painter_.PrepareFonts();
    w->Invalidate();
    return w;
}

// The subclass is removed first so that no further message reaches this object; the full
// invalidation lets the window's own procedure repaint without the skin. After delete this, no
// member may be touched and no caller may keep the pointer.
void SkinWindow::Detach() {
    Comctl32Subclassing().remove(hwnd_, Proc, kSubclassId);
    owner_.Forget(this);
    InvalidateRect(hwnd_, nullptr, TRUE);
    delete this;
}

// Walking up, a popup ancestor means the whole window; otherwise the outermost list ancestor
// becomes the area to repaint, since its items move with its scroll. The root itself also means
// the whole window.
void SkinWindow::Invalidate(const Element& e) const {
    // A list item moves with its list's scroll, and a popup is not drawn here.
    const Element* covering = &e;
    for (const Element* p = e.parent; p; p = p->parent) {
        if (p->kind() == Kind::kPopup) return Invalidate();
        if (p->kind() == Kind::kList) covering = p;
    }
    if (!covering->parent) return Invalidate();
    const Rect r = tree_.Absolute(*covering);
    // Borders are stroked across the edge: a little beyond it too.
    constexpr int kEdge = 2;
    RECT area = {r.x - kEdge, r.y - kEdge, r.x + r.w + kEdge, r.y + r.h + kEdge};
    InvalidateRect(hwnd_, &area, FALSE);
}

// Repaints up to four elements, those hovered and pressed before and after the event, or the whole
// window when a list scrolled.
void SkinWindow::InvalidatePointer(const PointerMarks& before, bool scrolled) const {
    if (scrolled) return Invalidate();
    for (const Element* e : {before.hover, before.pressed, tree_.Hovered(), tree_.PressedElement()})
        if (e) Invalidate(*e);
}

// Paints at once, before returning, instead of waiting for the next WM_PAINT.
void SkinWindow::RedrawNow() const {
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

LRESULT CALLBACK SkinWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR,
                                  DWORD_PTR self) {
    auto* w = reinterpret_cast<SkinWindow*>(self);
    // Detach deletes w, so the message is passed on through the static subclass function and never
    // through w.
    if (msg == WM_NCDESTROY) {
        w->Detach();
        return Comctl32Subclassing().call_next(hwnd, msg, wp, lp);
    }
    return w->Handle(msg, wp, lp);
}

// The flag prevents a new request on every move. It is reset when WM_MOUSELEAVE arrives, and if
// TrackMouseEvent fails it stays false, so the next move tries again.
void SkinWindow::TrackLeave() {
    if (trackingLeave_) return;
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE, hwnd_, 0};
    trackingLeave_ = TrackMouseEvent(&tme) != FALSE;
}

// Paints the whole client area, used for WM_PRINTCLIENT.
void SkinWindow::Paint(HDC dc) {
    RECT client;
    GetClientRect(hwnd_, &client);
    painter_.Paint(dc, tree_, client.right, client.bottom, {client});
}

void SkinWindow::Paint(HDC dc, const RECT& area) { PaintAreas(dc, {area}); }

// One look at the client's size per paint.
void SkinWindow::PaintAreas(HDC dc, const Painter::Areas& areas) {
    RECT client;
    GetClientRect(hwnd_, &client);
    painter_.Paint(dc, tree_, client.right, client.bottom, areas);
}

// Must run before BeginPaint, which validates the update region. Returns no rectangles on any
// failure or when there are more than 8, and WM_PAINT then paints the bounding rectangle instead.
Painter::Areas SkinWindow::UpdateAreas() const {
    // More pieces than this cost more paints' worth of set-up than they save.
    constexpr DWORD kMostAreas = 8;
    Painter::Areas areas;
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    if (!region) return areas;
    // Only SIMPLEREGION and COMPLEXREGION lie above NULLREGION; ERROR and an empty region leave
    // the list empty.
    if (GetUpdateRgn(hwnd_, region, FALSE) > NULLREGION) {
        // The first call, given no buffer, returns the size needed for the whole region data.
        const DWORD size = GetRegionData(region, 0, nullptr);
        std::vector<char> bytes(size);
        auto* data = reinterpret_cast<RGNDATA*>(bytes.data());
        if (size >= sizeof(RGNDATAHEADER) && GetRegionData(region, size, data) == size &&
            data->rdh.nCount <= kMostAreas) {
            const auto* rects = reinterpret_cast<const RECT*>(data->Buffer);
            areas.assign(rects, rects + data->rdh.nCount);
        }
    }
    DeleteObject(region);
    return areas;
}

void SkinWindow::OnClick(Element& e) {
    // A link with a URL is opened through the shell; the cast relies on wchar_t being 16 bits on
    // Windows.
    if (e.kind() == Kind::kLink && !e.def->url.empty()) {
        const std::u16string url = Utf8ToUtf16(e.def->url);
        ShellExecuteW(hwnd_, L"open", reinterpret_cast<const wchar_t*>(url.c_str()), nullptr,
                      nullptr, SW_SHOWNORMAL);
    }
    // Posted, not sent: the handler may close this window or run a modal loop.
    PostMessageW(hwnd_, UM_CONTROL_CLICKED, reinterpret_cast<WPARAM>(RefOf(&e)), 0);
}

LRESULT SkinWindow::Handle(UINT msg, WPARAM wp, LPARAM lp) {
    // These coordinates are in client pixels for the button and move messages but in screen pixels
    // for WM_MOUSEWHEEL and WM_NCHITTEST, which convert them.
    const int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
    switch (msg) {
        case WM_ERASEBKGND:
            if (IsIconic(hwnd_)) break;  // the window draws its icon itself
            // Returning nonzero reports the background as erased, because every paint covers its
            // whole area anyway.
            return 1;
        case WM_PAINT: {
            if (IsIconic(hwnd_)) break;
            PAINTSTRUCT ps;
            TimelineMark("paint begin");
            // The rectangles of the update region, not their bounding box: a tip at the
            // bottom and a button at the top need not repaint the list between them.
            Painter::Areas areas = UpdateAreas();
            HDC dc = BeginPaint(hwnd_, &ps);
            // Falls back to the bounding rectangle of the update region when UpdateAreas gave no
            // pieces.
            if (areas.empty()) areas.push_back(ps.rcPaint);
            PaintAreas(dc, areas);
            EndPaint(hwnd_, &ps);
            TimelineMark("paint");
            return 0;
        }
        case WM_PRINTCLIENT:
            Paint(reinterpret_cast<HDC>(wp));
            return 0;
        case WM_MOUSEMOVE: {
            TrackLeave();
            const PointerMarks before = Marks();
            // Sampled before the move, which drags the thumb and scrolls the list, so the whole
            // window repaints.
            const bool dragging = tree_.DraggingThumb();
            if (tree_.MouseMove(x, y)) InvalidatePointer(before, dragging);
            break;
        }
        case WM_MOUSELEAVE: {
            // Windows sends one leave message per request, so the next move must ask again.
            trackingLeave_ = false;
            const PointerMarks before = Marks();
            if (tree_.MouseLeave()) InvalidatePointer(before, false);
            break;
        }
        case WM_LBUTTONDOWN:
        case WM_LBUTTONDBLCLK: {
            // With capture held, the release still arrives when the pointer has left the window; a
            // double click acts as one more press.
            SetCapture(hwnd_);
            const PointerMarks before = Marks();
            const bool onList = tree_.OverList(x, y);  // a press on its track scrolls it
            if (tree_.MouseDown(x, y)) InvalidatePointer(before, onList);
            return 0;
        }
        case WM_LBUTTONUP: {
            const PointerMarks before = Marks();
            const bool dragging = tree_.DraggingThumb();
            bool redraw = false;
            Element* clicked = tree_.MouseUp(x, y, redraw);
            // ReleaseCapture sends WM_CAPTURECHANGED, so the CaptureLost it triggers runs only
            // after MouseUp has seen the release; the click is handled last, after the repaint is
            // queued.
            if (GetCapture() == hwnd_) ReleaseCapture();
            InvalidatePointer(before, dragging);
            if (clicked) OnClick(*clicked);
            return 0;
        }
        case WM_CAPTURECHANGED: {
            const PointerMarks before = Marks();
            const bool dragging = tree_.DraggingThumb();
            if (tree_.CaptureLost()) InvalidatePointer(before, dragging);
            break;
        }
        case WM_MOUSEWHEEL: {
            POINT pt = {x, y};
            ScreenToClient(hwnd_, &pt);
            // Any scroll moves every item, so the whole window is invalidated.
            if (tree_.Wheel(pt.x, pt.y, GET_WHEEL_DELTA_WPARAM(wp))) Invalidate();
            return 0;
        }
        case WM_SETCURSOR: {
            // Outside the client area, or over nothing enabled and clickable, the default handling
            // sets the cursor.
            if (LOWORD(lp) != HTCLIENT) break;
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(hwnd_, &pt);
            Element* target = tree_.ClickableAt(pt.x, pt.y);
            if (!target || !tree_.IsEnabled(*target)) break;
            SetCursor(LoadCursor(nullptr, IDC_HAND));
            return TRUE;
        }
        case WM_NCHITTEST: {
            const LRESULT hit = Comctl32Subclassing().call_next(hwnd_, msg, wp, lp);
            POINT pt = {x, y};
            ScreenToClient(hwnd_, &pt);
            // A client point inside a drag area is reported as caption, so dragging there moves
            // the window.
            return hit == HTCLIENT && tree_.InDragArea(pt.x, pt.y) ? HTCAPTION : hit;
        }
        case WM_MEASUREITEM: {
            auto* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
            // Handles only menu items whose item data is an index into the open popup's items;
            // anything else goes to the default handling.
            if (m->CtlType != ODT_MENU || !openMenu_ || m->itemData >= openMenu_->size()) break;
            const SIZE size = painter_.MeasureMenuItem((*openMenu_)[m->itemData].text);
            m->itemWidth = size.cx;
            m->itemHeight = size.cy;
            return TRUE;
        }
        case WM_DRAWITEM: {
            auto* d = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            if (d->CtlType != ODT_MENU || !openMenu_ || d->itemData >= openMenu_->size()) break;
            painter_.DrawMenuItem(d->hDC, d->rcItem, (*openMenu_)[d->itemData],
                                  (d->itemState & ODS_SELECTED) != 0);
            return TRUE;
        }
        case WM_ENTERIDLE:
            // Tells the owner when a menu loop goes idle, passing the handle of the window that
            // owns the menu.
            if (wp == MSGF_MENU) owner_.MenuIdle(reinterpret_cast<HWND>(lp));
            break;
        default:
            break;
    }
    // Every message not answered above still reaches the window's own procedure.
    return Comctl32Subclassing().call_next(hwnd_, msg, wp, lp);
}

}  // namespace skin

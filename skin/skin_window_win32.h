// One skinned window: a subclass of the program's window that paints the element
// tree double-buffered and turns mouse input into clicks.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "skin_paint_win32.h"
#include "skin_tree.h"

namespace skin {

class RealSkin;

class SkinWindow {
public:
    // Subclasses `hwnd` (replacing an earlier skin on it) and sizes its client area.
    static SkinWindow* Attach(RealSkin& owner, HWND hwnd, std::shared_ptr<const SkinDoc> doc,
                              const ElementDef& window, const Trace* trace, IdSource& ids);
    // Leaves the window to its own procedure and frees the tree.
    void Detach();

    SkinTree& Tree() { return tree_; }
    HWND Hwnd() const { return hwnd_; }
    void Invalidate() const { InvalidateRect(hwnd_, nullptr, FALSE); }
    // Only what `e` covers: a new tip or a progress step repaints its own line, not
    // the whole window (every paint redraws what it covers with anti-aliasing).
    void Invalidate(const Element& e) const;
    // The elements a mouse event may have changed: those hovered and pressed before it
    // and after it. A list's scroll repaints the whole window.
    struct PointerMarks {
        Element* hover;
        Element* pressed;
    };
    PointerMarks Marks() const { return {tree_.Hovered(), tree_.PressedElement()}; }
    void InvalidatePointer(const PointerMarks& before, bool scrolled) const;
    void RedrawNow() const;
    // The items of the popup that this window owns while it is open (null: none);
    // the window measures and draws them.
    void SetOpenMenu(const std::vector<MenuItem>* items) { openMenu_ = items; }

private:
    SkinWindow(RealSkin& owner, HWND hwnd, std::shared_ptr<const SkinDoc> doc,
               const ElementDef& window, const Trace* trace, IdSource& ids);
    ~SkinWindow() = default;

    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id,
                                 DWORD_PTR self);
    LRESULT Handle(UINT msg, WPARAM wp, LPARAM lp);
    void Paint(HDC dc);
    void Paint(HDC dc, const RECT& area);
    void PaintAreas(HDC dc, const Painter::Areas& areas);
    // The update region as rectangles; none when it has too many to be worth it.
    Painter::Areas UpdateAreas() const;
    void OnClick(Element& e);
    void TrackLeave();

    RealSkin& owner_;
    HWND hwnd_;
    SkinTree tree_;
    Painter painter_;
    bool trackingLeave_ = false;
    const std::vector<MenuItem>* openMenu_ = nullptr;
};

}  // namespace skin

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

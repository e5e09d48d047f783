// Mouse handling of SkinTree: hover, press, click, wheel and scrollbar dragging.
#include <algorithm>

#include "skin_tree.h"

namespace skin {

namespace {

constexpr int kWheelDelta = 120;  // one notch
constexpr int kRowsPerNotch = 3;

bool Drawn(const Element& e) {
    // Templates and popups live in the tree only to be found; items of a list are drawn.
    if (e.itemIndex >= 0) return e.visible;
    return e.visible && e.kind() != Kind::kTemplate && e.kind() != Kind::kPopup;
}

}  // namespace

Element* SkinTree::Hit(Element& e, int x, int y) {
    if (!Drawn(e)) return nullptr;
    const Rect r = Absolute(e);
    if (!r.Contains(x, y)) return nullptr;
    // Later children lie on top; a list's items come after its own children.
    for (auto it = e.items.rbegin(); it != e.items.rend(); ++it) {
        if (Element* hit = Hit(**it, x, y)) return hit;
    }
    for (auto it = e.children.rbegin(); it != e.children.rend(); ++it) {
        if (Element* hit = Hit(**it, x, y)) return hit;
    }
    return &e;
}

Element* SkinTree::ClickableAt(int x, int y) {
    Element* e = Hit(*root_, x, y);
    while (e && !e->Clickable()) e = e->parent;
    return e;
}

Element* SkinTree::ListAt(int x, int y) {
    Element* e = Hit(*root_, x, y);
    while (e && e->kind() != Kind::kList) e = e->parent;
    return e;
}

bool SkinTree::InDragArea(int x, int y) {
    if (ClickableAt(x, y)) return false;
    for (Element* e = Hit(*root_, x, y); e; e = e->parent) {
        if (e->def->drag) return true;
    }
    return false;
}

bool SkinTree::MouseMove(int x, int y) {
    if (thumbList_) {
        Rect thumb;
        if (!ThumbRect(*thumbList_, thumb)) return false;
        const Rect r = Absolute(*thumbList_);
        const int travel = std::max(1, r.h - 4 - thumb.h);
        const int scroll = thumbGrabScroll_ + (y - thumbGrabY_) * MaxScroll(*thumbList_) / travel;
        return ScrollTo(*thumbList_, scroll);
    }
    Element* over = ClickableAt(x, y);
    if (over == hover_) return false;
    hover_ = over;
    return true;
}

bool SkinTree::MouseDown(int x, int y) {
    if (Element* list = ListAt(x, y)) {
        Rect thumb;
        if (ThumbRect(*list, thumb) && x >= thumb.x - 2) {
            if (y >= thumb.y && y < thumb.y + thumb.h) {
                thumbList_ = list;
                thumbGrabY_ = y;
                thumbGrabScroll_ = list->scroll;
                return false;
            }
            // A press on the track pages towards it.
            const int page = Absolute(*list).h;
            return ScrollTo(*list, list->scroll + (y < thumb.y ? -page : page));
        }
    }
    Element* target = ClickableAt(x, y);
    hover_ = target;
    pressed_ = target && IsEnabled(*target) ? target : nullptr;
    return true;
}

Element* SkinTree::MouseUp(int x, int y, bool& redraw) {
    redraw = pressed_ != nullptr;
    thumbList_ = nullptr;
    Element* pressed = pressed_;
    pressed_ = nullptr;
    if (!pressed || ClickableAt(x, y) != pressed) return nullptr;
    if (!IsEnabled(*pressed) || !IsShown(*pressed)) return nullptr;
    if (pressed->kind() == Kind::kCheck) SetChecked(*pressed, !pressed->checked);
    return pressed;
}

bool SkinTree::MouseLeave() {
    if (!hover_ || Pressing()) return false;
    hover_ = nullptr;
    return true;
}

bool SkinTree::CaptureLost() {
    const bool had = Pressing();
    pressed_ = nullptr;
    thumbList_ = nullptr;
    return had;
}

bool SkinTree::Wheel(int x, int y, int delta) {
    Element* list = ListAt(x, y);
    if (!list) return false;
    const int rows = delta * kRowsPerNotch / kWheelDelta;
    return ScrollTo(*list, list->scroll - rows * ItemHeight(*list));
}

}  // namespace skin

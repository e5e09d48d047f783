// The live element tree of one skinned window: the operations the program calls,
// the geometry (client pixels), and the mouse handling that turns presses and
// releases into clicks. Portable: the window layer paints it and feeds it input.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "skin_element.h"
#include "skin_trace.h"

namespace skin {

// Hands out element ids that are never used twice, so that a reference kept past
// its element's end can never name another element.
class IdSource {
public:
    std::uint32_t Next() { return next_ == 0 ? (next_ = 2, 1) : next_++; }

private:
    std::uint32_t next_ = 1;
};

class SkinTree {
public:
    // `doc` must hold `window`; `trace` (may be null) and `ids` must outlive the tree.
    SkinTree(std::shared_ptr<const SkinDoc> doc, const ElementDef& window, const Trace* trace,
             IdSource& ids);
    ~SkinTree();

    Element& Root() { return *root_; }
    const SkinDoc& Doc() const { return *doc_; }
    // The live element with this id, or null.
    Element* Lookup(std::uint32_t id) const;

    Element* Find(Element& parent, std::string_view name, bool searchBelow);
    Rect Absolute(const Element& e) const;   // client pixels
    bool IsShown(const Element& e) const;    // visible, and so are its ancestors
    bool IsEnabled(const Element& e) const;  // enabled, and so are its ancestors
    State StateOf(const Element& e) const;   // as drawn now

    // The program's operations; each one traces what it changed.
    void SetText(Element& e, std::u16string text);
    void SetEnabled(Element& e, bool on);
    void SetVisible(Element& e, bool on);
    void SetChecked(Element& e, bool on);
    void SetImage(Element& e, std::shared_ptr<const PixelImage> image);
    void ClearItems(Element& list);
    void SetItemTemplate(Element& list, const Element& itemTemplate);
    int InsertItem(Element& list, int position, const std::u16string& text, bool visible);
    Element* ListItem(Element& list, int position);
    static Element* Child(Element& item, int position);
    void EndUpdate(Element& list);
    void AttachPopup(Element& popup, const Element& owner);
    void AddMenuItem(Element& popup, MenuItem item);
    void RemoveMenuItem(Element& popup, int position);

    // Mouse input in client pixels. Each returns true when the window must be redrawn.
    bool MouseMove(int x, int y);
    bool MouseDown(int x, int y);
    // Returns the clicked element (pressed and released over the same enabled
    // control), or null. A checkbox toggles before it is reported.
    Element* MouseUp(int x, int y, bool& redraw);
    bool MouseLeave();
    bool CaptureLost();
    bool Wheel(int x, int y, int delta);
    bool InDragArea(int x, int y);
    Element* ClickableAt(int x, int y);
    bool Pressing() const { return pressed_ != nullptr || thumbList_ != nullptr; }
    // What the pointer marks, so a window repaints only what an event changed.
    Element* Hovered() const { return hover_; }
    Element* PressedElement() const { return pressed_; }
    bool DraggingThumb() const { return thumbList_ != nullptr; }
    bool OverList(int x, int y) { return ListAt(x, y) != nullptr; }

    // Lists: geometry of items and of the scrollbar thumb (client pixels).
    int ItemHeight(const Element& list) const;
    int MaxScroll(const Element& list) const;
    bool ThumbRect(const Element& list, Rect& thumb) const;

    // Trace lines for the window layer.
    std::string TraceName(const Element& e) const;
    void Note(const Element& e, std::string_view operation, std::string_view value) const;
    void NoteRect(const Element& e) const;

    // Bookkeeping of Element's constructor and destructor.
    std::uint32_t Register(Element* e);
    void Forget(Element* e);

private:
    std::unique_ptr<Element> Build(const ElementDef& def, Element* parent);
    std::unique_ptr<Element> Clone(const Element& source, Element* parent);
    Element* Hit(Element& e, int x, int y);
    Element* ListAt(int x, int y);
    bool ScrollTo(Element& list, int scroll);
    void Renumber(Element& list);

    std::shared_ptr<const SkinDoc> doc_;
    const Trace* trace_;
    std::unique_ptr<ElementDef> plainItem_;  // items of a list that has no template
    IdSource& ids_;
    std::unordered_map<std::uint32_t, Element*> live_;
    std::unique_ptr<Element> root_;
    Element* hover_ = nullptr;
    Element* pressed_ = nullptr;
    Element* thumbList_ = nullptr;  // a list whose thumb is being dragged
    int thumbGrabY_ = 0;
    int thumbGrabScroll_ = 0;
};

}  // namespace skin

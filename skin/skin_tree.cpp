/*
 * Builds and keeps the live element tree of one skinned window from its definitions, and answers
 * what the painter and input code ask of it: absolute position, effective visibility and enabled
 * state, drawn state, and a name for trace lines. Each Element registers itself with its SkinTree
 * when constructed, taking an id from the shared IdSource, and forgets itself when destroyed. So
 * Lookup finds only live elements, and the hover, pressed and thumb-drag pointers are cleared
 * before their element goes. The Set operations change one field, then write a trace line when a
 * trace is on.
 */
#include "skin_tree.h"

#include <algorithm>

#include "skin_text.h"

namespace skin {

namespace {

constexpr int kPlainItemHeight = 24;

std::string Flag(bool on) { return on ? "1" : "0"; }

}  // namespace

// The id comes from owner.Register, which also records this element in the tree's live map; text,
// flags and popup items start from the definition, with UTF-8 text converted to UTF-16 and both
// trailing menu-item flags false.
Element::Element(SkinTree& owner, const ElementDef& definition, Element* up)
    : tree(owner), id(owner.Register(this)), def(&definition), parent(up) {
    text = Utf8ToUtf16(definition.text);
    visible = !definition.hidden;
    enabled = !definition.disabled;
    checked = definition.checked;
    for (const PopupItemDef& item : definition.items) {
        menu.push_back(MenuItem{item.id, Utf8ToUtf16(item.text), false, false});
    }
}

Element::~Element() {
    // Children first, so that the tree forgets every one of them.
    items.clear();
    children.clear();
    // Runs after every descendant has already forgotten itself, and clears any hover, pressed or
    // thumb pointer that still names this element.
    tree.Forget(this);
}

// Buttons, links and checkboxes are always clickable; any other kind is clickable only when its
// definition says so.
bool Element::Clickable() const {
    return def->kind == Kind::kButton || def->kind == Kind::kLink || def->kind == Kind::kCheck ||
           def->clickable;
}

SkinTree::SkinTree(std::shared_ptr<const SkinDoc> doc, const ElementDef& window, const Trace* trace,
                   IdSource& ids)
    : doc_(std::move(doc)), trace_(trace), plainItem_(std::make_unique<ElementDef>()), ids_(ids) {
    plainItem_->kind = Kind::kTemplate;
    plainItem_->rect = Rect{0, 0, 0, kPlainItemHeight};
    plainItem_->children.emplace_back();
    plainItem_->children[0].kind = Kind::kText;
    plainItem_->children[0].padding = 8;
    // Building registers every element through ids_ and live_, so those members must already be
    // initialised, which the member list does before this body runs.
    root_ = Build(window, nullptr);
}

// Releasing the root here tears down every element, each calling Forget, while all of the tree's
// own members still exist.
SkinTree::~SkinTree() { root_.reset(); }

std::uint32_t SkinTree::Register(Element* e) {
    const std::uint32_t id = ids_.Next();
    live_[id] = e;
    return id;
}

Element* SkinTree::Lookup(std::uint32_t id) const {
    auto it = live_.find(id);
    return it == live_.end() ? nullptr : it->second;
}

void SkinTree::Forget(Element* e) {
    live_.erase(e->id);
    if (hover_ == e) hover_ = nullptr;
    if (pressed_ == e) pressed_ = nullptr;
    if (thumbList_ == e) thumbList_ = nullptr;
}

// Depth first: a parent is constructed and registered before its children, and each child gets a
// pointer to it.
std::unique_ptr<Element> SkinTree::Build(const ElementDef& def, Element* parent) {
    auto e = std::make_unique<Element>(*this, def, parent);
    for (const ElementDef& child : def.children) e->children.push_back(Build(child, e.get()));
    return e;
}

// Copies the current text, flags and image of the source and its whole subtree, but shares its
// definitions; each copy gets a new id, and its popup items are rebuilt from the definition, not
// copied.
std::unique_ptr<Element> SkinTree::Clone(const Element& source, Element* parent) {
    auto e = std::make_unique<Element>(*this, *source.def, parent);
    e->text = source.text;
    e->visible = source.visible;
    e->enabled = source.enabled;
    e->checked = source.checked;
    e->image = source.image;
    for (const auto& child : source.children) e->children.push_back(Clone(*child, e.get()));
    return e;
}

// All direct children are checked before any grandchild, so a direct child wins over a deeper
// element with the same name; below that, the search goes depth first in child order.
Element* SkinTree::Find(Element& parent, std::string_view name, bool searchBelow) {
    for (const auto& child : parent.children) {
        if (child->def->name == name) return child.get();
    }
    if (!searchBelow) return nullptr;
    for (const auto& child : parent.children) {
        if (Element* found = Find(*child, name, true)) return found;
    }
    return nullptr;
}

// A list item sits below its list's top at its index times the item height, less the list's
// scroll, and takes the list's full width. For example, a list at y 40 with 24-pixel items,
// scrolled by 30, puts item 3 at y 40 + 72 - 30 = 82.
Rect SkinTree::Absolute(const Element& e) const {
    if (!e.parent) return Rect{0, 0, e.def->rect.w, e.def->rect.h};
    const Rect up = Absolute(*e.parent);
    if (e.itemIndex >= 0) {
        const int h = ItemHeight(*e.parent);
        return Rect{up.x, up.y + e.itemIndex * h - e.parent->scroll, up.w, h};
    }
    const Rect& r = e.def->rect;
    return Rect{up.x + r.x, up.y + r.y, r.w, r.h};
}

bool SkinTree::IsShown(const Element& e) const {
    for (const Element* p = &e; p; p = p->parent) {
        if (!p->visible) return false;
    }
    return true;
}

bool SkinTree::IsEnabled(const Element& e) const {
    for (const Element* p = &e; p; p = p->parent) {
        if (!p->enabled) return false;
    }
    return true;
}

// The order is disabled, pressed, hover, checked, normal. Pressed needs the pointer both pressed
// on and still over the control, so dragging off a pressed button draws it as checked or normal.
// Only the enabled test and the checked test use the element itself.
State SkinTree::StateOf(const Element& e) const {
    // Parts of a control (a label inside a button) take the control's state.
    const Element* control = &e;
    while (control && !control->Clickable()) control = control->parent;
    if (!IsEnabled(e)) return kDisabled;
    if (control && control == pressed_ && control == hover_) return kPressed;
    if (control && control == hover_) return kHover;
    if (e.checked) return kChecked;
    return kNormal;
}

// Climbs through unnamed ancestors, prefixing each one's index among its siblings, and stops at
// the first named element, at a list item or at the root. For example, an unnamed child 0 of item
// 2 of a list named songs becomes "songs[2].0", and an unnamed element with no named ancestor
// becomes something like "(root).1.0".
std::string SkinTree::TraceName(const Element& e) const {
    std::string path;
    const Element* p = &e;
    while (p->parent && p->itemIndex < 0) {
        if (!p->def->name.empty()) return p->def->name + path;
        const auto& siblings = p->parent->children;
        for (size_t i = 0; i < siblings.size(); ++i) {
            if (siblings[i].get() == p) path = "." + std::to_string(i) + path;
        }
        p = p->parent;
    }
    if (p->itemIndex >= 0) {
        return TraceName(*p->parent) + "[" + std::to_string(p->itemIndex) + "]" + path;
    }
    return (p->def->name.empty() ? std::string("(root)") : p->def->name) + path;
}

// The name is only built when a trace is present and on.
void SkinTree::Note(const Element& e, std::string_view operation, std::string_view value) const {
    if (trace_ && trace_->On()) trace_->Write(TraceName(e), operation, value);
}

// Checks the trace first, so the rectangle is not computed for nothing.
void SkinTree::NoteRect(const Element& e) const {
    if (!trace_ || !trace_->On()) return;
    const Rect r = Absolute(e);
    Note(e, "Rect",
         std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.w) + "," +
             std::to_string(r.h));
}

void SkinTree::SetText(Element& e, std::u16string text) {
    e.text = std::move(text);
    Note(e, "SetText", Utf16ToUtf8(e.text));
}

// Disabling an element that is hovered or pressed clears both marks; disabling one of its
// ancestors leaves them as they are.
void SkinTree::SetEnabled(Element& e, bool on) {
    e.enabled = on;
    if (!on && (pressed_ == &e || hover_ == &e)) pressed_ = hover_ = nullptr;
    Note(e, "SetEnabled", Flag(on));
}

void SkinTree::SetVisible(Element& e, bool on) {
    e.visible = on;
    Note(e, "SetVisible", Flag(on));
}

void SkinTree::SetChecked(Element& e, bool on) {
    e.checked = on;
    Note(e, "SetChecked", Flag(on));
}

// The trace records the image size as width x height, or "none" when the image is null.
void SkinTree::SetImage(Element& e, std::shared_ptr<const PixelImage> image) {
    e.image = std::move(image);
    Note(e, "SetImage",
         e.image ? std::to_string(e.image->w) + "x" + std::to_string(e.image->h) : "none");
}

}  // namespace skin

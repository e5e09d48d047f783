// List and popup operations of SkinTree: item templates, items, scrolling, popup items.
#include <algorithm>

#include "skin_text.h"
#include "skin_tree.h"

namespace skin {

namespace {

constexpr int kThumbWidth = 6;
constexpr int kThumbMargin = 2;
constexpr int kMinThumb = 16;

}  // namespace

int SkinTree::ItemHeight(const Element& list) const {
    const int h = list.itemTemplate ? list.itemTemplate->def->rect.h : plainItem_->rect.h;
    return std::max(h, 1);
}

int SkinTree::MaxScroll(const Element& list) const {
    const int content = static_cast<int>(list.items.size()) * ItemHeight(list);
    return std::max(0, content - list.def->rect.h);
}

bool SkinTree::ThumbRect(const Element& list, Rect& thumb) const {
    const int maxScroll = MaxScroll(list);
    if (maxScroll == 0) return false;
    const Rect r = Absolute(list);
    const int track = r.h - 2 * kThumbMargin;
    const int content = r.h + maxScroll;
    const int length = std::max(kMinThumb, track * r.h / content);
    const int top = (track - length) * list.scroll / maxScroll;
    thumb =
        Rect{r.x + r.w - kThumbWidth - kThumbMargin, r.y + kThumbMargin + top, kThumbWidth, length};
    return true;
}

bool SkinTree::ScrollTo(Element& list, int scroll) {
    scroll = std::clamp(scroll, 0, MaxScroll(list));
    if (scroll == list.scroll) return false;
    list.scroll = scroll;
    return true;
}

void SkinTree::Renumber(Element& list) {
    for (size_t i = 0; i < list.items.size(); ++i) list.items[i]->itemIndex = static_cast<int>(i);
}

void SkinTree::ClearItems(Element& list) {
    if (list.kind() != Kind::kList) return;
    list.items.clear();
    list.scroll = 0;
    Note(list, "ClearItems", "");
}

void SkinTree::SetItemTemplate(Element& list, const Element& itemTemplate) {
    if (list.kind() != Kind::kList || itemTemplate.kind() != Kind::kTemplate) return;
    list.itemTemplate = &itemTemplate;
    Note(list, "SetItemTemplate", TraceName(itemTemplate));
}

int SkinTree::InsertItem(Element& list, int position, const std::u16string& text, bool visible) {
    if (list.kind() != Kind::kList) return -1;
    const int count = static_cast<int>(list.items.size());
    position = std::clamp(position, 0, count);
    std::unique_ptr<Element> item;
    if (list.itemTemplate) {
        item = Clone(*list.itemTemplate, &list);
    } else {
        item = std::make_unique<Element>(*this, *plainItem_, &list);
        item->children.push_back(
            std::make_unique<Element>(*this, plainItem_->children[0], item.get()));
    }
    item->visible = visible;
    Element* line = item->children.empty() ? nullptr : item->children[0].get();
    list.items.insert(list.items.begin() + position, std::move(item));
    Renumber(list);
    Note(list, "InsertItem", std::to_string(position));
    if (line) {
        if (text.empty()) {
            line->text.clear();
        } else {
            SetText(*line, text);
        }
    }
    return position;
}

Element* SkinTree::ListItem(Element& list, int position) {
    if (position < 0 || position >= static_cast<int>(list.items.size())) return nullptr;
    return list.items[position].get();
}

Element* SkinTree::Child(Element& item, int position) {
    if (position < 0 || position >= static_cast<int>(item.children.size())) return nullptr;
    return item.children[position].get();
}

void SkinTree::EndUpdate(Element& list) {
    if (list.kind() != Kind::kList) return;
    ScrollTo(list, list.scroll);
    Note(list, "EndUpdate", std::to_string(list.items.size()));
}

void SkinTree::AttachPopup(Element& popup, const Element& owner) {
    if (popup.kind() != Kind::kPopup) return;
    popup.popupOwner = &owner;
    Note(popup, "AttachPopup", TraceName(owner));
}

void SkinTree::AddMenuItem(Element& popup, MenuItem item) {
    if (popup.kind() != Kind::kPopup) return;
    Note(popup, "AddMenuItem", std::to_string(item.id) + " " + Utf16ToUtf8(item.text));
    popup.menu.push_back(std::move(item));
}

void SkinTree::RemoveMenuItem(Element& popup, int position) {
    if (popup.kind() != Kind::kPopup) return;
    if (position < 0 || position >= static_cast<int>(popup.menu.size())) return;
    popup.menu.erase(popup.menu.begin() + position);
    Note(popup, "RemoveMenuItem", std::to_string(position));
}

}  // namespace skin

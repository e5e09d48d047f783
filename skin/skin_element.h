// One live element of a skinned window: its definition from the skin file plus the
// state that the program changes (text, flags, image, list items, popup items).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "skin_model.h"

namespace skin {

class SkinTree;

// A picture's own copy of the pixels it shows, top-down ARGB.
struct PixelImage {
    int w = 0, h = 0;
    std::vector<std::uint32_t> argb;
};

struct MenuItem {
    int id = 0;
    std::u16string text;  // what the popup shows
    bool checked = false;
    bool disabled = false;
};

struct Element {
    Element(SkinTree& tree, const ElementDef& def, Element* parent);
    ~Element();
    Element(const Element&) = delete;
    Element& operator=(const Element&) = delete;

    Kind kind() const { return def->kind; }
    bool Clickable() const;

    SkinTree& tree;
    const std::uint32_t id;  // what the program holds as its reference
    const ElementDef* def;
    Element* parent;
    std::vector<std::unique_ptr<Element>> children;

    std::u16string text;
    bool visible = true;
    bool enabled = true;
    bool checked = false;
    std::shared_ptr<const PixelImage> image;

    // A list: the template that new items copy, the items and the scroll offset.
    const Element* itemTemplate = nullptr;
    std::vector<std::unique_ptr<Element>> items;
    int scroll = 0;
    int itemIndex = -1;  // a list item: its position in the list

    // A popup: its items and the root it belongs to.
    std::vector<MenuItem> menu;
    const Element* popupOwner = nullptr;
};

}  // namespace skin

// What the two skin files describe, once read: the resources of the .skn file
// (colours, fonts, images, styles) and the windows of the .dui file, each a tree of
// element definitions. Portable; the runtime tree and the painter read it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "skin_parse.h"

namespace skin {

enum class Kind {
    kWindow,
    kPanel,
    kText,
    kButton,
    kLink,
    kCheck,
    kPicture,
    kList,
    kTemplate,
    kPopup
};

enum State { kNormal, kHover, kPressed, kDisabled, kChecked, kStateCount };

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Contains(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

// A colour (ARGB, alpha 0 = none) for each state; an unset state falls back:
// pressed to hover, then every state to normal.
struct StateColor {
    std::uint32_t value[kStateCount] = {};
    bool set[kStateCount] = {};
    std::uint32_t Get(State s) const;
};

enum class Align { kLeft, kCenter, kRight };

struct PopupItemDef {
    int id = 0;
    std::string text;  // UTF-8
};

struct ElementDef {
    Kind kind = Kind::kPanel;
    std::string name;  // may be empty
    int line = 0;
    Rect rect;         // relative to the parent; a window's rect is its client size
    std::string text;  // UTF-8
    std::string font;  // a font of the .skn; empty: "default"
    StateColor back, fore, border;
    float borderWidth = 1;
    float radius = 0;
    bool dashed = false;
    std::string image;  // an image of the .skn, drawn centred; its "fore" strokes follow `fore`
    Align align = Align::kLeft;
    int padding = 0;  // text inset, left and right
    bool hidden = false, disabled = false, checked = false;
    bool drag = false;                 // dragging here moves the window (a title line)
    bool clickable = false;            // buttons, links and checkboxes always are
    std::string url;                   // a link opens it when clicked
    std::uint32_t thumb = 0xFFC0C6CF;  // list scrollbar
    std::vector<PopupItemDef> items;   // popup
    std::vector<ElementDef> children;
};

struct FontDef {
    std::vector<std::string> faces;  // tried in order
    float size = 12;                 // pixels
    bool bold = false;
    bool underline = false;
};

struct ImageOp {
    enum Op {
        kStroke,
        kFill,
        kNoStroke,
        kNoFill,
        kLine,
        kRect,
        kRoundRect,
        kEllipse,
        kPolygon,
        kPolyline,
        kArc
    };
    Op op = kLine;
    std::vector<float> v;
    std::uint32_t color = 0;
    bool useFore = false;  // colour "fore": the element's text colour in its state
    float width = 1;
};

// A small vector drawing in its own W by H coordinates.
struct ImageDef {
    float w = 0, h = 0;
    std::vector<ImageOp> ops;
};

struct SkinDoc {
    std::map<std::string, std::uint32_t> colors;
    std::map<std::string, FontDef> fonts;
    std::map<std::string, ImageDef> images;
    std::map<std::string, std::vector<Statement>> styles;  // attribute lines
    std::vector<ElementDef> windows;

    const ElementDef* WindowNamed(std::string_view name) const;
};

// Reads both files (UTF-8 texts). On failure returns false and says where, e.g.
// "quomApkInstaller.dui line 12: unknown attribute 'colr'".
bool LoadSkinDoc(std::string_view duiText, std::string_view sknText, SkinDoc& doc,
                 std::string& error);

// Parts of LoadSkinDoc, each reporting "line N: ...".
bool ReadResources(const std::vector<Statement>& statements, SkinDoc& doc, std::string& error);
bool ReadWindows(const std::vector<Statement>& statements, SkinDoc& doc, std::string& error);

// Helpers shared by the two readers.
bool ReadColor(const SkinDoc& doc, const Token& t, std::uint32_t& argb, bool& isFore);
std::string LineError(const Statement& s, const std::string& what);

}  // namespace skin

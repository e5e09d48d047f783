// The .dui file: windows as trees of elements.
//
//     window DuiAboutUs {
//         size 300 170
//         style windowFrame
//         button btn_Close {
//             rect 264 0 36 36
//             image close
//             back.hover #E5484D
//         }
//     }
//
// An element is KIND [NAME] with a block of attributes and child elements; later
// attributes win, so an element's own lines override its style's.
#include <cstddef>
#include <set>

#include "skin_model.h"

namespace skin {

namespace {

struct KindName {
    const char* keyword;
    Kind kind;
};
constexpr KindName kKinds[] = {
    {"panel", Kind::kPanel}, {"text", Kind::kText},         {"button", Kind::kButton},
    {"link", Kind::kLink},   {"check", Kind::kCheck},       {"picture", Kind::kPicture},
    {"list", Kind::kList},   {"template", Kind::kTemplate}, {"popup", Kind::kPopup},
};

bool KindOf(const std::string& keyword, Kind& kind) {
    for (const KindName& k : kKinds) {
        if (keyword == k.keyword) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

struct AttributeInput {
    const SkinDoc& doc;
    const Statement& s;
    const std::string& state;  // after the dot: back.hover
};

bool Number(const Statement& s, size_t i, double& out) {
    if (i >= s.args.size() || s.args[i].kind != Token::kNumber) return false;
    out = s.args[i].number;
    return true;
}

bool Numbers(const Statement& s, size_t n, int* out) {
    if (s.args.size() != n) return false;
    for (size_t i = 0; i < n; ++i) {
        double v;
        if (!Number(s, i, v)) return false;
        out[i] = static_cast<int>(v);
    }
    return true;
}

bool OneText(const Statement& s, std::string& out) {
    if (s.args.size() != 1 || s.args[0].kind != Token::kText) return false;
    out = s.args[0].text;
    return true;
}

bool OneWord(const Statement& s, std::string& out) {
    if (s.args.size() != 1 || s.args[0].kind != Token::kWord) return false;
    out = s.args[0].text;
    return true;
}

bool PlainColor(const AttributeInput& in, std::uint32_t& out) {
    bool isFore = false;
    return !in.s.args.empty() && ReadColor(in.doc, in.s.args[0], out, isFore) && !isFore;
}

// back, fore and border, with an optional state: back.hover, fore.disabled, ...
bool ReadStateColor(const AttributeInput& in, StateColor& target, size_t maxArgs) {
    static const char* const kStates[kStateCount] = {"", "hover", "pressed", "disabled", "checked"};
    for (int i = 0; i < kStateCount; ++i) {
        if (in.state != kStates[i]) continue;
        if (in.s.args.size() > maxArgs || !PlainColor(in, target.value[i])) return false;
        target.set[i] = true;
        return true;
    }
    return false;
}

template <bool ElementDef::*Member>
bool ReadFlag(const AttributeInput& in, ElementDef& e) {
    e.*Member = true;
    return in.s.args.empty();
}

struct AttributeSpec {
    const char* keyword;
    const char* usage;
    bool stateful;
    bool (*read)(const AttributeInput&, ElementDef&);
};

const AttributeSpec kAttributes[] = {
    {"rect", "rect X Y W H", false,
     [](const AttributeInput& in, ElementDef& e) {
         int n[4];
         if (!Numbers(in.s, 4, n) || n[2] < 0 || n[3] < 0) return false;
         e.rect = Rect{n[0], n[1], n[2], n[3]};
         return true;
     }},
    {"size", "size W H (windows only)", false,
     [](const AttributeInput& in, ElementDef& e) {
         int n[2];
         if (e.kind != Kind::kWindow || !Numbers(in.s, 2, n) || n[0] <= 0 || n[1] <= 0) {
             return false;
         }
         e.rect = Rect{0, 0, n[0], n[1]};
         return true;
     }},
    {"text", "text \"...\"", false,
     [](const AttributeInput& in, ElementDef& e) { return OneText(in.s, e.text); }},
    {"url", "url \"...\"", false,
     [](const AttributeInput& in, ElementDef& e) { return OneText(in.s, e.url); }},
    {"font", "font NAME (a font of the .skn)", false,
     [](const AttributeInput& in, ElementDef& e) {
         return OneWord(in.s, e.font) && in.doc.fonts.count(e.font) != 0;
     }},
    {"image", "image NAME (an image of the .skn)", false,
     [](const AttributeInput& in, ElementDef& e) {
         return OneWord(in.s, e.image) && in.doc.images.count(e.image) != 0;
     }},
    {"back", "back COLOR", true,
     [](const AttributeInput& in, ElementDef& e) { return ReadStateColor(in, e.back, 1); }},
    {"fore", "fore COLOR", true,
     [](const AttributeInput& in, ElementDef& e) { return ReadStateColor(in, e.fore, 1); }},
    {"border", "border COLOR [WIDTH]", true,
     [](const AttributeInput& in, ElementDef& e) {
         double width = e.borderWidth;
         if (in.s.args.size() == 2 && !Number(in.s, 1, width)) return false;
         e.borderWidth = static_cast<float>(width);
         return ReadStateColor(in, e.border, 2);
     }},
    {"align", "align left|center|right", false,
     [](const AttributeInput& in, ElementDef& e) {
         std::string w;
         if (!OneWord(in.s, w)) return false;
         e.align = w == "center" ? Align::kCenter : w == "right" ? Align::kRight : Align::kLeft;
         return w == "left" || w == "center" || w == "right";
     }},
    {"radius", "radius N", false,
     [](const AttributeInput& in, ElementDef& e) {
         double v;
         if (in.s.args.size() != 1 || !Number(in.s, 0, v) || v < 0) return false;
         e.radius = static_cast<float>(v);
         return true;
     }},
    {"padding", "padding N", false,
     [](const AttributeInput& in, ElementDef& e) {
         double v;
         if (in.s.args.size() != 1 || !Number(in.s, 0, v) || v < 0) return false;
         e.padding = static_cast<int>(v);
         return true;
     }},
    {"thumb", "thumb COLOR", false,
     [](const AttributeInput& in, ElementDef& e) {
         return in.s.args.size() == 1 && PlainColor(in, e.thumb);
     }},
    {"item", "item ID \"text\" (popups only)", false,
     [](const AttributeInput& in, ElementDef& e) {
         double id;
         if (e.kind != Kind::kPopup || in.s.args.size() != 2 || !Number(in.s, 0, id) ||
             in.s.args[1].kind != Token::kText) {
             return false;
         }
         e.items.push_back(PopupItemDef{static_cast<int>(id), in.s.args[1].text});
         return true;
     }},
    {"hidden", "hidden", false, ReadFlag<&ElementDef::hidden>},
    {"disabled", "disabled", false, ReadFlag<&ElementDef::disabled>},
    {"checked", "checked", false, ReadFlag<&ElementDef::checked>},
    {"drag", "drag", false, ReadFlag<&ElementDef::drag>},
    {"clickable", "clickable", false, ReadFlag<&ElementDef::clickable>},
    {"dashed", "dashed", false, ReadFlag<&ElementDef::dashed>},
};

// "text" names both a kind and an attribute: an element line has a block or at most
// a name, an attribute line has a quoted text.
bool IsElementLine(const Statement& s) {
    return s.hasBlock || s.args.empty() || (s.args.size() == 1 && s.args[0].kind == Token::kWord);
}

class ElementReader {
public:
    ElementReader(const SkinDoc& doc, std::string& error) : doc_(doc), error_(error) {}

    bool ReadWindow(const Statement& s, ElementDef& window) {
        if (s.args.size() != 1 || s.args[0].kind != Token::kWord || !s.hasBlock) {
            return Fail(s, "window NAME { ... }");
        }
        window.kind = Kind::kWindow;
        window.name = s.args[0].text;
        window.line = s.line;
        names_.clear();
        if (!ReadBody(s.children, window, 0)) return false;
        if (window.rect.w <= 0 || window.rect.h <= 0) return Fail(s, "a window needs a size");
        return true;
    }

private:
    bool Fail(const Statement& s, const std::string& what) {
        error_ = LineError(s, what);
        return false;
    }

    bool ReadElement(const Statement& s, Kind kind, ElementDef& e) {
        e.kind = kind;
        e.line = s.line;
        if (s.args.size() > 1 || (s.args.size() == 1 && s.args[0].kind != Token::kWord)) {
            return Fail(s, s.keyword + " [NAME] { ... }");
        }
        if (!s.args.empty()) {
            e.name = s.args[0].text;
            if (!names_.insert(e.name).second) return Fail(s, "'" + e.name + "' is named twice");
        }
        if (!ReadBody(s.children, e, 0)) return false;
        if (kind == Kind::kTemplate && (e.children.empty() || e.children[0].kind != Kind::kText)) {
            return Fail(s, "a template's first child is its text line");
        }
        return true;
    }

    bool ReadBody(const std::vector<Statement>& body, ElementDef& e, int styleDepth) {
        for (const Statement& s : body) {
            Kind kind;
            if (KindOf(s.keyword, kind) && IsElementLine(s)) {
                if (styleDepth > 0) return Fail(s, "a style holds attributes only");
                e.children.emplace_back();
                if (!ReadElement(s, kind, e.children.back())) return false;
                continue;
            }
            if (s.hasBlock) return Fail(s, "'" + s.keyword + "' takes no block");
            if (s.keyword == "style") {
                if (!ApplyStyle(s, e, styleDepth)) return false;
                continue;
            }
            if (!ReadAttribute(s, e)) return false;
        }
        return true;
    }

    bool ApplyStyle(const Statement& s, ElementDef& e, int depth) {
        if (s.args.size() != 1 || s.args[0].kind != Token::kWord) return Fail(s, "style NAME");
        auto it = doc_.styles.find(s.args[0].text);
        if (it == doc_.styles.end()) return Fail(s, "unknown style '" + s.args[0].text + "'");
        if (depth > 8) return Fail(s, "styles nest too deep");
        return ReadBody(it->second, e, depth + 1);
    }

    bool ReadAttribute(const Statement& s, ElementDef& e) {
        const std::string& k = s.keyword;
        const size_t dot = k.find('.');
        const std::string base = k.substr(0, dot);
        const std::string state = dot == std::string::npos ? "" : k.substr(dot + 1);
        for (const AttributeSpec& known : kAttributes) {
            if (base != known.keyword || (!state.empty() && !known.stateful)) continue;
            if (known.read(AttributeInput{doc_, s, state}, e)) return true;
            return Fail(s, std::string("bad value: ") + known.usage);
        }
        return Fail(s, "unknown attribute '" + k + "'");
    }

    const SkinDoc& doc_;
    std::string& error_;
    std::set<std::string> names_;  // per window: FindControl must not be ambiguous
};

}  // namespace

bool ReadWindows(const std::vector<Statement>& statements, SkinDoc& doc, std::string& error) {
    ElementReader reader(doc, error);
    for (const Statement& s : statements) {
        if (s.keyword != "window") {
            error = LineError(s, "expected a window, not '" + s.keyword + "'");
            return false;
        }
        if (doc.WindowNamed(s.args.empty() ? "" : s.args[0].text)) {
            error = LineError(s, "window named twice");
            return false;
        }
        ElementDef window;
        if (!reader.ReadWindow(s, window)) return false;
        doc.windows.push_back(std::move(window));
    }
    return true;
}

}  // namespace skin

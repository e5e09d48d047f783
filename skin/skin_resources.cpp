// The .skn file: colours, fonts, vector images and styles.
//
//     color accent #2F7BF5
//     font body "Microsoft YaHei,WenQuanYi Micro Hei" 13 [bold] [underline]
//     image close 16 16 {
//         stroke fore 1.6          // colour and width of the lines that follow
//         fill #FFFFFF | nofill | nostroke
//         line x1 y1 x2 y2 | rect x y w h | roundrect x y w h r | ellipse x y w h
//         polygon x y x y ... | polyline x y x y ... | arc x y w h start sweep
//     }
//     style button { attribute lines, as in the .dui }
#include <cstddef>

#include "skin_model.h"

namespace skin {

namespace {

// True only when the arguments from index `from` up to `from + count - 1` all exist and are
// numbers; a count of 0 checks only the size. For "font body "x" 13", AllNumbers(s, 2, 1) holds
// because args[2] is 13.
bool AllNumbers(const Statement& s, size_t from, size_t count) {
    if (s.args.size() < from + count) return false;
    for (size_t i = from; i < from + count; ++i) {
        if (s.args[i].kind != Token::kNumber) return false;
    }
    return true;
}

// Checks only that the first argument is a word. A later statement with the same name replaces the
// earlier one, because the callers store it by assignment into the doc's maps.
bool NamedOnce(const Statement& s, std::string& error) {
    if (s.args.empty() || s.args[0].kind != Token::kWord) {
        error = LineError(s, "'" + s.keyword + "' needs a name");
        return false;
    }
    return true;
}

// Needs exactly a name and one colour. A colour that ReadColor marks as the fore colour is
// refused, because a named colour has to hold a fixed ARGB value.
bool ReadColorStatement(const Statement& s, SkinDoc& doc, std::string& error) {
    bool isFore = false;
    std::uint32_t argb = 0;
    if (!NamedOnce(s, error)) return false;
    if (s.args.size() != 2 || !ReadColor(doc, s.args[1], argb, isFore) || isFore) {
        error = LineError(s, "color NAME #RRGGBB");
        return false;
    }
    doc.colors[s.args[0].text] = argb;
    return true;
}

// Splits on commas and trims spaces at both ends of each face, so "a, b c ," gives "a" and "b c".
// Empty pieces from ",," or a trailing comma are dropped. The loop runs while start <= size so
// that the text after the last comma is read, and an empty list ends with no faces.
std::vector<std::string> SplitFaces(const std::string& list) {
    std::vector<std::string> faces;
    size_t start = 0;
    while (start <= list.size()) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        std::string face = list.substr(start, comma - start);
        while (!face.empty() && face.front() == ' ') face.erase(face.begin());
        while (!face.empty() && face.back() == ' ') face.pop_back();
        if (!face.empty()) faces.push_back(face);
        start = comma + 1;
    }
    return faces;
}

// The size must be a positive number, and anything after the size must be one of the words bold or
// underline. Repeating one of them is harmless.
bool ReadFont(const Statement& s, SkinDoc& doc, std::string& error) {
    if (!NamedOnce(s, error)) return false;
    if (s.args.size() < 3 || s.args[1].kind != Token::kText || !AllNumbers(s, 2, 1) ||
        s.args[2].number <= 0) {
        error = LineError(s, "font NAME \"face,face\" SIZE [bold] [underline]");
        return false;
    }
    FontDef f;
    f.faces = SplitFaces(s.args[1].text);
    f.size = static_cast<float>(s.args[2].number);
    for (size_t i = 3; i < s.args.size(); ++i) {
        const Token& t = s.args[i];
        if (t.kind == Token::kWord && t.text == "bold") {
            f.bold = true;
        } else if (t.kind == Token::kWord && t.text == "underline") {
            f.underline = true;
        } else {
            error = LineError(s, "a font is bold or underline, nothing else");
            return false;
        }
    }
    // Checked after the options, so `font x "," 12` passes the argument checks and fails here,
    // because SplitFaces drops every empty piece.
    if (f.faces.empty()) {
        error = LineError(s, "a font needs a face");
        return false;
    }
    doc.fonts[s.args[0].text] = f;
    return true;
}

// `numbers` is the exact argument count for the shape; 0 means a list of x y pairs instead.
struct ShapeSpec {
    const char* keyword;
    ImageOp::Op op;
    size_t numbers;  // 0: a list of points, at least two
};
constexpr ShapeSpec kShapes[] = {
    {"line", ImageOp::kLine, 4},
    {"rect", ImageOp::kRect, 4},
    {"roundrect", ImageOp::kRoundRect, 5},
    {"ellipse", ImageOp::kEllipse, 4},
    {"arc", ImageOp::kArc, 6},
    {"polygon", ImageOp::kPolygon, 0},
    {"polyline", ImageOp::kPolyline, 0},
};

// Fills `op` from one statement in an image block. Style steps set only the colour and width;
// shapes copy their numbers into op.v.
bool ReadImageOp(const Statement& s, const SkinDoc& doc, ImageOp& op, std::string& error) {
    if (s.keyword == "nostroke" || s.keyword == "nofill") {
        op.op = s.keyword == "nostroke" ? ImageOp::kNoStroke : ImageOp::kNoFill;
        // The comma expression sets the error and yields false, so the result is true only when
        // the step has no arguments.
        return s.args.empty() || (error = LineError(s, "takes nothing"), false);
    }
    if (s.keyword == "stroke" || s.keyword == "fill") {
        op.op = s.keyword == "stroke" ? ImageOp::kStroke : ImageOp::kFill;
        // A stroke takes a colour and a width; a fill takes only a colour.
        const size_t want = op.op == ImageOp::kStroke ? 2 : 1;
        // ReadColor may set useFore. DrawVectorImage then uses the caller's fore colour instead of
        // op.color.
        if (s.args.size() != want || !ReadColor(doc, s.args[0], op.color, op.useFore) ||
            (want == 2 && !AllNumbers(s, 1, 1))) {
            error = LineError(s, op.op == ImageOp::kStroke ? "stroke COLOR WIDTH" : "fill COLOR");
            return false;
        }
        if (want == 2) op.width = static_cast<float>(s.args[1].number);
        return true;
    }
    for (const ShapeSpec& known : kShapes) {
        if (s.keyword != known.keyword) continue;
        op.op = known.op;
        const bool points = known.numbers == 0;
        const size_t n = points ? s.args.size() : known.numbers;
        // For point lists, n equals the argument count, so only the pair rules can fail. "polygon
        // 0 0 4 4" passes with two points; "polygon 0 0 4" fails because it has an odd count.
        if (s.args.size() != n || !AllNumbers(s, 0, n) || (points && (n < 4 || n % 2 != 0))) {
            error = LineError(s, std::string("wrong numbers for '") + known.keyword + "'");
            return false;
        }
        // The numbers keep their argument order, which is what DrawVectorImage indexes: rect gives
        // v = x, y, w, h.
        for (const Token& t : s.args) op.v.push_back(static_cast<float>(t.number));
        return true;
    }
    error = LineError(s, "unknown drawing step '" + s.keyword + "'");
    return false;
}

// Needs a name, two numbers for the size and a block. The first bad step aborts the statement, and
// nothing is stored for that image.
bool ReadImage(const Statement& s, SkinDoc& doc, std::string& error) {
    if (!NamedOnce(s, error)) return false;
    if (s.args.size() != 3 || !AllNumbers(s, 1, 2) || !s.hasBlock) {
        error = LineError(s, "image NAME W H { drawing }");
        return false;
    }
    ImageDef image;
    image.w = static_cast<float>(s.args[1].number);
    image.h = static_cast<float>(s.args[2].number);
    for (const Statement& step : s.children) {
        ImageOp op;
        if (!ReadImageOp(step, doc, op, error)) return false;
        image.ops.push_back(std::move(op));
    }
    doc.images[s.args[0].text] = std::move(image);
    return true;
}

// The attribute statements are kept unchecked, block and all.
bool ReadStyle(const Statement& s, SkinDoc& doc, std::string& error) {
    if (!NamedOnce(s, error)) return false;
    if (s.args.size() != 1 || !s.hasBlock) {
        error = LineError(s, "style NAME { attributes }");
        return false;
    }
    // Checked when an element uses it, where the element's kind is known.
    doc.styles[s.args[0].text] = s.children;
    return true;
}

}  // namespace

// Reads top-level statements in order and stops at the first error, leaving `error` set by the
// failing reader. Entries already read stay in `doc`.
bool ReadResources(const std::vector<Statement>& statements, SkinDoc& doc, std::string& error) {
    for (const Statement& s : statements) {
        bool ok = false;
        if (s.keyword == "color") {
            ok = ReadColorStatement(s, doc, error);
        } else if (s.keyword == "font") {
            ok = ReadFont(s, doc, error);
        } else if (s.keyword == "image") {
            ok = ReadImage(s, doc, error);
        } else if (s.keyword == "style") {
            ok = ReadStyle(s, doc, error);
        } else {
            // `ok` stays false here, so the loop returns with this error.
            error = LineError(s, "expected color, font, image or style, not '" + s.keyword + "'");
        }
        if (!ok) return false;
    }
    if (doc.fonts.count("default") == 0) {
        error = "line 1: the font 'default' is missing";
        return false;
    }
    return true;
}

}  // namespace skin

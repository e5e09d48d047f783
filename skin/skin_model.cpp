/*
 * Reads the parsed skin texts into a SkinDoc. Resources come from the .skn text first, then
 * windows from the .dui text. Shared helpers turn a token into a colour and prefix an error with
 * its line number.
 */
#include "skin_model.h"

namespace skin {

// For example, a pressed state that is unset, with hover set, returns the hover value. Any other
// unset state returns normal, which is 0 (no colour) if normal is unset too.
std::uint32_t StateColor::Get(State s) const {
    if (set[s]) return value[s];
    if (s == kPressed && set[kHover]) return value[kHover];
    return value[kNormal];
}

const ElementDef* SkinDoc::WindowNamed(std::string_view name) const {
    for (const ElementDef& w : windows) {
        if (w.name == name) return &w;
    }
    return nullptr;
}

std::string LineError(const Statement& s, const std::string& what) {
    return "line " + std::to_string(s.line) + ": " + what;
}

bool ReadColor(const SkinDoc& doc, const Token& t, std::uint32_t& argb, bool& isFore) {
    isFore = false;
    if (t.kind == Token::kColor) {
        argb = t.argb;
        return true;
    }
    if (t.kind != Token::kWord) return false;
    // "none" gives alpha 0, which painting treats as no colour. "fore" also stores 0 and leaves
    // the choice to the caller through isFore.
    if (t.text == "none") {
        argb = 0;
        return true;
    }
    if (t.text == "fore") {
        isFore = true;
        argb = 0;
        return true;
    }
    auto it = doc.colors.find(t.text);
    if (it == doc.colors.end()) return false;
    argb = it->second;
    return true;
}

bool LoadSkinDoc(std::string_view duiText, std::string_view sknText, SkinDoc& doc,
                 std::string& error) {
    // The doc is reset before reading, so on failure it holds only what was read up to the error.
    doc = SkinDoc();
    ParseResult skn = ParseSkinText(sknText);
    if (!skn.ok || !ReadResources(skn.statements, doc, skn.error)) {
        error = "quomApkInstaller.skn " + skn.error;
        return false;
    }
    ParseResult dui = ParseSkinText(duiText);
    if (!dui.ok || !ReadWindows(dui.statements, doc, dui.error)) {
        error = "quomApkInstaller.dui " + dui.error;
        return false;
    }
    return true;
}

}  // namespace skin

#include "code_page_win32.h"

namespace {

// Code pages for which WideCharToMultiByte fails with ERROR_INVALID_FLAGS unless its
// flags are 0 (UTF-8 and GB18030 also take WC_ERR_INVALID_CHARS).
bool RefusesFlags(UINT codePage) {
    return codePage == 42 || codePage == 54936 || codePage == CP_UTF7 || codePage == CP_UTF8 ||
           (codePage >= 50220 && codePage <= 50229) || (codePage >= 57002 && codePage <= 57011);
}

// Code pages for which it fails with ERROR_INVALID_PARAMETER when asked whether the
// default character was used.
bool RefusesUsedDefault(UINT codePage) { return codePage == CP_UTF7 || codePage == CP_UTF8; }

// Whether `text` reads back as `wide`: best-fit look-alikes, default characters and
// unpaired surrogates do not.
bool ReadsBackAs(const std::string& text, UINT codePage, const std::wstring& wide) {
    const int length = static_cast<int>(text.size());
    const int units = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (units != static_cast<int>(wide.size())) return false;
    std::wstring back(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, &back[0], units);
    return back == wide;
}

}  // namespace

bool SpellInCodePage(const std::wstring& wide, UINT codePage, std::string* text,
                     WideToMultiByteFn convert) {
    if (wide.empty()) {
        text->clear();
        return true;
    }
    const DWORD flags = RefusesFlags(codePage) ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL lost = FALSE;
    BOOL* lostOut = RefusesUsedDefault(codePage) ? nullptr : &lost;
    const int wideLength = static_cast<int>(wide.size());
    const int length =
        convert(codePage, flags, wide.data(), wideLength, nullptr, 0, nullptr, lostOut);
    if (length <= 0 || lost) return false;
    std::string spelt(static_cast<size_t>(length), '\0');
    if (convert(codePage, flags, wide.data(), wideLength, &spelt[0], length, nullptr, lostOut) !=
            length ||
        lost) {
        return false;
    }
    if (!ReadsBackAs(spelt, codePage, wide)) return false;
    *text = spelt;
    return true;
}

// Names spelt in the code page the system runs with, asking WideCharToMultiByte only
// in the ways Windows accepts. Wine takes any flags for UTF-8, so the calls go through
// a stand-in that refuses what Windows refuses.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "code_page_win32.h"

namespace {

// One call as the wrapper saw it. asksUsedDefault is true when a usedDefault pointer was passed,
// whatever defaultChar was.
struct Call {
    UINT codePage;
    DWORD flags;
    bool asksUsedDefault;
};

// A function-local static, since the wrapper is handed over as a plain function pointer and
// carries no state. Spell clears it first, so it holds only the calls of the latest spelling.
std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

bool WindowsRefusesFlags(UINT codePage, DWORD flags) {
    // The restricted code pages accept only flags 0. CP_UTF8 and 54936 also accept
    // WC_ERR_INVALID_CHARS on its own. So CP_UTF8 with WC_NO_BEST_FIT_CHARS is refused, while 936
    // with the same flag is not restricted and passes.
    const bool restricted = codePage == 42 || codePage == 54936 || codePage == CP_UTF7 ||
                            codePage == CP_UTF8 || (codePage >= 50220 && codePage <= 50229) ||
                            (codePage >= 57002 && codePage <= 57011);
    if (!restricted || flags == 0) return false;
    return !((codePage == CP_UTF8 || codePage == 54936) && flags == WC_ERR_INVALID_CHARS);
}

// WideCharToMultiByte as the documentation says Windows answers.
int WINAPI WindowsWideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength,
                                      LPSTR out, int outLength, LPCSTR defaultChar,
                                      LPBOOL usedDefault) {
    // Recorded before any check, so a refused call still shows in the log.
    Calls().push_back({codePage, flags, usedDefault != nullptr});
    if (WindowsRefusesFlags(codePage, flags)) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // For UTF-7 and UTF-8 a default character or usedDefault pointer is refused, which is why the
    // table below expects asksUsedDefault false for exactly those two.
    if ((codePage == CP_UTF7 || codePage == CP_UTF8) && (defaultChar || usedDefault)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return WideCharToMultiByte(codePage, flags, wide, wideLength, out, outLength, defaultChar,
                               usedDefault);
}

bool Spell(const std::wstring& wide, UINT codePage, std::string* text) {
    Calls().clear();
    return SpellInCodePage(wide, codePage, text, WindowsWideCharToMultiByte);
}

TEST(CodePage, Utf8_SpellsChineseAndEmojiPaths) {
    std::string text;
    ASSERT_TRUE(Spell(L"C:\\下载\\\U0001F642 应用.apk", CP_UTF8, &text));
    EXPECT_EQ(text, "C:\\\xE4\xB8\x8B\xE8\xBD\xBD\\\xF0\x9F\x99\x82 \xE5\xBA\x94\xE7\x94\xA8.apk");
}

// Every call made for a code page must carry exactly the listed flags and usedDefault request. The
// restricted pages other than UTF-7 and UTF-8 get flags 0 yet still ask for usedDefault.
TEST(CodePage, EachCodePage_IsAskedAsWindowsAccepts) {
    struct Case {
        UINT codePage;
        DWORD flags;
        bool asksUsedDefault;
    };
    const Case cases[] = {
        {936, WC_NO_BEST_FIT_CHARS, true},
        {1252, WC_NO_BEST_FIT_CHARS, true},
        {CP_UTF8, 0, false},
        {CP_UTF7, 0, false},
        {54936, 0, true},
        {42, 0, true},
        {50220, 0, true},
        {50229, 0, true},
        {57002, 0, true},
        {57011, 0, true},
    };
    for (const Case& c : cases) {
        std::string text;
        Spell(L"C:\\apk\\a.apk", c.codePage, &text);
        // Spell's result is not checked here, but at least one call must have been made for each
        // code page.
        ASSERT_FALSE(Calls().empty()) << c.codePage;
        for (const Call& call : Calls()) {
            EXPECT_EQ(call.flags, c.flags) << c.codePage;
            EXPECT_EQ(call.asksUsedDefault, c.asksUsedDefault) << c.codePage;
        }
    }
}

TEST(CodePage, NamesTheCodePageCannotSpell_AreRefused) {
    struct Case {
        UINT codePage;
        std::wstring name;
        bool spelt;
    };
    const Case cases[] = {
        {936, L"下载\\应用.apk", true},
        {936, L"\U0001F642.apk", false},
        {936, L"\uc571.apk", false},
        {1252, L"Caf\u00e9.apk", true},
        {1252, L"下载.apk", false},
        {1252, L"\u0101.apk", false},     // best fit would give "a.apk", another file
        {CP_UTF8, L"\xD83D.apk", false},  // an unpaired surrogate has no UTF-8 form
    };
    for (const Case& c : cases) {
        // The marker shows whether a refused name leaves the caller's string untouched.
        std::string text = "unchanged";
        EXPECT_EQ(Spell(c.name, c.codePage, &text), c.spelt) << c.codePage;
        if (!c.spelt) {
            EXPECT_EQ(text, "unchanged") << c.codePage;
        }
    }
    std::string gbk;
    // Checks the exact bytes produced in code page 936, not only that spelling succeeds.
    ASSERT_TRUE(Spell(L"下载", 936, &gbk));
    EXPECT_EQ(gbk, "\xCF\xC2\xD4\xD8");
}

}  // namespace

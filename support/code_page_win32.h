// UTF-16 text spelt in a Windows code page, refusing what would not come back intact.
#pragma once
#include <windows.h>

#include <string>

// WideCharToMultiByte's type: tests hand in a stand-in that records how it is asked.
using WideToMultiByteFn = decltype(&WideCharToMultiByte);

// `wide` in `codePage`. False when a character has no form there: a file name with
// a "?" or a look-alike in its place names another file, or none. The system is
// asked only in the ways it accepts for that code page (UTF-8 refuses the flags that
// report lost characters, so every code page is also checked by reading back).
bool SpellInCodePage(const std::wstring& wide, UINT codePage, std::string* text,
                     WideToMultiByteFn convert = WideCharToMultiByte);

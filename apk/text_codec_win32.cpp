#include <windows.h>

#include "text_codec.h"

std::string ConvertUtf8ToAnsi(const char* bytes, std::size_t length) {
    if (length == 0) return "";
    int count = static_cast<int>(length);
    int wide = MultiByteToWideChar(CP_UTF8, 0, bytes, count, nullptr, 0);
    if (wide <= 0) return "";
    std::wstring utf16(wide, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes, count, &utf16[0], wide);
    int narrow = WideCharToMultiByte(CP_ACP, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
    if (narrow <= 0) return "";
    std::string ansi(narrow, '\0');
    WideCharToMultiByte(CP_ACP, 0, utf16.data(), wide, &ansi[0], narrow, nullptr, nullptr);
    return ansi;
}

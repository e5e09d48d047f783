#include "size_text.h"

#include <cstdio>

std::string FormatSizeText(std::uint32_t bytes) {
    double value = bytes;
    const char* unit = "字节";
    if (bytes >= 1048576u) {
        value = value / 1024 / 1024;
        unit = "MB";
    } else if (bytes >= 1024u) {
        value = value / 1024;
        unit = "KB";
    }
    // Two decimals, trailing zeros of the fraction dropped ("1.5"), except that a
    // whole number keeps both ("2.00").
    char digits[32];
    std::snprintf(digits, sizeof digits, "%.2f", value);
    std::string text = digits;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text += "00";
    return text + unit;
}

#include "text_codec.h"

// Native build: the narrow text is UTF-8, so there is nothing to convert.
std::string ConvertUtf8ToAnsi(const char* bytes, std::size_t length) {
    if (length == 0) return "";
    return std::string(bytes, length);
}

// UTF-8 <-> UTF-16 for the skin's portable code (skin files are UTF-8, drawing is UTF-16).
#pragma once

#include <string>
#include <string_view>

namespace skin {

// Malformed input becomes U+FFFD, never a failure.
std::u16string Utf8ToUtf16(std::string_view text);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace skin

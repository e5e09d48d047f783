// What aapt and the phones print arrives as UTF-8; the program's narrow text is the
// ANSI code page. On Windows this converts; in the native build, whose narrow text
// is UTF-8 already, the bytes pass through unchanged.
#pragma once
#include <cstddef>
#include <string>

// Malformed sequences do not stop the conversion; characters the code page lacks
// become its default character. Empty input gives empty text.
std::string ConvertUtf8ToAnsi(const char* bytes, std::size_t length);

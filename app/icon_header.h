// What an icon file says of its size before anything decodes it: a small file may
// declare a picture of gigabytes, which the decoder would try to make.
#pragma once
#include <cstddef>
#include <cstdint>

// No launcher icon comes near this; a picture this large still decodes in a few MiB.
constexpr uint32_t kIconSideLimit = 2048;

// The width and height the header declares, for PNG, GIF, BMP and JPEG; false for
// anything else or a header cut short.
bool ReadIconDimensions(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height);

// Whether the picture may be decoded: a format whose size we can read, neither
// side zero nor above kIconSideLimit.
bool IconMayBeDecoded(const uint8_t* data, size_t size);

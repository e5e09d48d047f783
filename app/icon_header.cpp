/*
 * Reads the width and height a picture's header declares, without decoding it, for PNG, GIF, BMP
 * and JPEG. Each reader checks its format's signature and the byte count it needs, then reads
 * fixed offsets, except JPEG, which walks segments. ReadIconDimensions tries them in turn and the
 * first match wins. IconMayBeDecoded accepts only sides from 1 to kIconSideLimit.
 */
#include "icon_header.h"

#include <cstring>

namespace {

uint32_t BigEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[0] << 8 | p[1]); }
uint32_t BigEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint32_t LittleEndian16(const uint8_t* p) { return static_cast<uint32_t>(p[1] << 8 | p[0]); }
uint32_t LittleEndian32(const uint8_t* p) {
    return static_cast<uint32_t>(p[3]) << 24 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[1]) << 8 | p[0];
}

bool Png(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    static const uint8_t kSignature[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // PNG: 8-byte signature, chunk length, "IHDR" at 12, then big-endian width at 16 and height at
    // 20, so 24 bytes are needed.
    if (size < 24 || memcmp(data, kSignature, 8) != 0 || memcmp(data + 12, "IHDR", 4) != 0)
        return false;
    *width = BigEndian32(data + 16);
    *height = BigEndian32(data + 20);
    return true;
}

bool Gif(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    if (size < 10 || (memcmp(data, "GIF87a", 6) != 0 && memcmp(data, "GIF89a", 6) != 0))
        return false;
    *width = LittleEndian16(data + 6);
    *height = LittleEndian16(data + 8);
    return true;
}

bool Bmp(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    // Width at 18 and height at 22 are signed 32-bit little-endian values.
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return false;
    // Height is negative for a picture stored top-down.
    const int32_t w = static_cast<int32_t>(LittleEndian32(data + 18));
    const int32_t h = static_cast<int32_t>(LittleEndian32(data + 22));
    *width = w < 0 ? 0u - static_cast<uint32_t>(w) : static_cast<uint32_t>(w);
    *height = h < 0 ? 0u - static_cast<uint32_t>(h) : static_cast<uint32_t>(h);
    return true;
}

// The size sits in the first start-of-frame segment; the segments before it are skipped.
bool Jpeg(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return false;
    size_t at = 2;
    // Each segment is 0xFF, a marker byte and a 2-byte length counting itself but not the marker;
    // four bytes must remain to read them.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) return false;
        const uint8_t marker = data[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const uint32_t length = BigEndian16(data + at + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 &&
                           marker != 0xC8 && marker != 0xCC;
        if (frame) {
            // Frame layout: length at at+2, precision at at+4, height at at+5, width at at+7, so
            // nine bytes from at.
            if (at + 9 > size) return false;
            *height = BigEndian16(data + at + 5);
            *width = BigEndian16(data + at + 7);
            return true;
        }
        if (length < 2) return false;
        // Skips marker and segment: an APP0 at 2 with length 16 puts the next marker at 20.
        at += 2 + length;
    }
    return false;
}

}  // namespace

bool ReadIconDimensions(const uint8_t* data, size_t size, uint32_t* width, uint32_t* height) {
    return Png(data, size, width, height) || Gif(data, size, width, height) ||
           Bmp(data, size, width, height) || Jpeg(data, size, width, height);
}

bool IconMayBeDecoded(const uint8_t* data, size_t size) {
    uint32_t width = 0, height = 0;
    if (!ReadIconDimensions(data, size, &width, &height)) return false;
    // 2048 by 2048 passes; 2049 on either side, or zero, fails.
    return width > 0 && height > 0 && width <= kIconSideLimit && height <= kIconSideLimit;
}

// Shapes that the painter draws with GDI+: rounded boxes and the skin's vector images.
#pragma once

#include <cstdint>

#include "skin_gdiplus_win32.h"
#include "skin_model.h"

namespace skin {

Gdiplus::Color Argb(std::uint32_t argb);

// A rectangle with rounded corners (radius 0: a plain rectangle).
void RoundedPath(Gdiplus::GraphicsPath& path, Gdiplus::REAL x, Gdiplus::REAL y, Gdiplus::REAL w,
                 Gdiplus::REAL h, Gdiplus::REAL radius);
void FillRounded(Gdiplus::Graphics& g, const Rect& r, Gdiplus::REAL radius, std::uint32_t argb);
// The line lies inside the rectangle, on whole pixels.
void StrokeRounded(Gdiplus::Graphics& g, const Rect& r, Gdiplus::REAL radius, std::uint32_t argb,
                   Gdiplus::REAL width, bool dashed);
// Draws an image of the .skn with its top-left corner at (x, y); `fore` is the colour
// that its "fore" steps take.
void DrawVectorImage(Gdiplus::Graphics& g, const ImageDef& image, Gdiplus::REAL x, Gdiplus::REAL y,
                     std::uint32_t fore);

}  // namespace skin

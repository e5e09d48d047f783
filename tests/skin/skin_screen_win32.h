// What a person would do to a skinned window in the tests: move and click the real
// mouse (through the platform's input queue) and look at the screen.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace screen {

// Real input at a screen point: a move, then a press and a release of the left button.
void MoveTo(int x, int y);
void Click(int x, int y);
// One wheel notch or more (120 a notch, negative scrolls down) at the pointer.
void Wheel(int delta);

// Handles the queue until `done` holds, or about five seconds have passed.
bool PumpUntil(const std::function<bool()>& done);

// The screen's pixels (0xRRGGBB) under a rectangle.
class Shot {
public:
    Shot(int x, int y, int w, int h);
    std::uint32_t At(int x, int y) const;  // relative to the rectangle
    // How many pixels of a sub-rectangle are within `tolerance` of `rgb` in each channel.
    int Count(int x, int y, int w, int h, std::uint32_t rgb, int tolerance = 8) const;

private:
    int w_, h_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace screen

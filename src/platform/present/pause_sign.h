// The sign of a paused game over the picture in the window: the picture
// dimmed to half, with the two white bars of a pause symbol in its middle.
// Every backend draws it with its own means, over the window's picture only,
// never into the game's frame; the shape is this one.
#pragma once

#include <cstdint>

#include "base/pixels.h"

namespace platform {

// The two bars of the pause symbol over a picture.
struct PauseBars {
    PixelRect left;
    PixelRect right;
};

// The bars over a picture at the given place: each a twentieth of its height
// wide (at least 2 pixels), a fifth of it high (at least 6), a bar's width
// apart, centred on the picture.
PauseBars PauseBarsIn(const PixelRect& picture);

// Draws the sign into 32-bit pixels (rows pitchPixels apart) whose picture
// lies at `picture`: the picture's colours halved, the bars opaque white.
void DrawPauseSign(uint32_t* pixels, int pitchPixels, const PixelRect& picture);

}  // namespace platform

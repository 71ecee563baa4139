// The sign that what the window shows is a replay: a small white triangle
// pointing right (the symbol of playing) in the picture's top-right
// corner, clear of the game's status line. Every backend draws it with its
// own means over each picture in the window, never into the game's frame
// (screenshots stay the game's own); the shape is this one.
#pragma once

#include <vector>

#include "base/pixels.h"

namespace platform {

// The triangle over a picture at the given place, as one rectangle per
// row: a twenty-fourth of the picture's height high and wide (at least 8
// pixels), half of that from the top and right edges.
std::vector<PixelRect> ReplaySignIn(const PixelRect& picture);

}  // namespace platform

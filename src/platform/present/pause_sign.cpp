/*
 * Works out where a picture's two pause bars go and draws the pause sign into 32-bit window
 * pixels. Every picture pixel is dimmed first, then both bars are filled white over the dimmed
 * picture.
 */
#include "platform/present/pause_sign.h"

#include <algorithm>
#include <cstddef>

namespace platform {

PauseBars PauseBarsIn(const PixelRect& picture) {
    const int barWidth = std::max(picture.height / 20, 2);
    const int barHeight = std::max(picture.height / 5, 6);
    // For a 200-pixel-high picture the bars are 10 wide and 40 high. The left bar starts 15 left
    // of the centre column, the 10-pixel gap sits on the centre, and the right bar ends 15 right
    // of it.
    const int x = picture.x + picture.width / 2 - barWidth - barWidth / 2;
    const int y = picture.y + (picture.height - barHeight) / 2;
    return {{x, y, barWidth, barHeight}, {x + 2 * barWidth, y, barWidth, barHeight}};
}

void DrawPauseSign(uint32_t* pixels, int pitchPixels, const PixelRect& picture) {
    for (int y = picture.y; y < picture.Bottom(); ++y) {
        uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * pitchPixels;
        // Each channel halved; the alpha byte stays opaque.
        for (int x = picture.x; x < picture.Right(); ++x) row[x] = 0xFF000000u | ((row[x] >> 1) & 0x7F7F7Fu);
    }
    const PauseBars bars = PauseBarsIn(picture);
    for (const PixelRect& bar : {bars.left, bars.right}) {
        for (int y = bar.y; y < bar.Bottom(); ++y) {
            uint32_t* row = pixels + static_cast<ptrdiff_t>(y) * pitchPixels;
            std::fill(row + bar.x, row + bar.Right(), 0xFFFFFFFFu);
        }
    }
}

}  // namespace platform

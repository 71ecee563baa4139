// A frame of opaque noise for the tests of presentation: every pixel
// unlike its neighbours (the pixel hash of its index), so that a picture
// wrong anywhere shows. width x height pixels in rows pitch pixels apart;
// the pixels past the width hold noise too, which must never count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixel_hash.h"

struct NoiseFrame {
    int width = 0;
    int height = 0;
    int pitch = 0;
    std::vector<uint32_t> pixels;

    // Rows width pixels apart unless a pitch is given.
    NoiseFrame(int frameWidth, int frameHeight, int rowPitch = 0)
        : width(frameWidth),
          height(frameHeight),
          pitch(rowPitch > 0 ? rowPitch : frameWidth),
          pixels(static_cast<size_t>(pitch) * frameHeight) {
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | PixelHash(static_cast<uint32_t>(i));
    }

    uint32_t& At(int x, int y) { return pixels[static_cast<size_t>(y) * pitch + x]; }

    // Paints the area of w x h pixels at (x, y) in one colour.
    void Fill(int x, int y, int w, int h, uint32_t colour) {
        for (int row = y; row < y + h; ++row) {
            for (int column = x; column < x + w; ++column) At(column, row) = colour;
        }
    }
};

// The presentation tests' frames and what a screen must show of them: a
// frame of noise of the game's size, and how far a screen is from the
// frame's picture as the presenter lays it out (scaled by our scaler,
// centred between black bars).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "noise_frame.h"
#include "platform/present/frame_scaler.h"

namespace e2e {

constexpr int kFrameWidth = 1024;
constexpr int kFrameHeight = 768;

// A frame of the game's size, of noise.
struct Frame : NoiseFrame {
    Frame() : NoiseFrame(kFrameWidth, kFrameHeight) {}
};

// What a screen of width x height shows of the frame, 0xRRGGBB: its picture
// (scaled by our scaler) centred between black bars.
inline std::vector<uint32_t> ScreenPicture(const Frame& frame, int width, int height) {
    const PixelRect p = platform::FitPicture(kFrameWidth, kFrameHeight, width, height);
    platform::FrameScaler scaler;
    scaler.Configure(kFrameWidth, kFrameHeight, p.width, p.height);
    std::vector<uint32_t> picture(static_cast<size_t>(p.width) * p.height);
    scaler.Scale(frame.pixels.data(), kFrameWidth, picture.data(), p.width);
    std::vector<uint32_t> screen(static_cast<size_t>(width) * height, 0);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            screen[static_cast<size_t>(p.y + y) * width + p.x + x] =
                picture[static_cast<size_t>(y) * p.width + x] & 0xFFFFFFu;
        }
    }
    return screen;
}

// Picture pixels unlike the scaler's own (exactly), bar pixels not black;
// -1 for both when the screen could not be read or has another size.
struct PictureCheck {
    int wrongPicture = 0;
    int wrongBars = 0;
};

// Compares a screen of width x height, whose pixels at(x, y) gives as
// 0xRRGGBB, with the frame's picture.
template <class At>
PictureCheck ComparePicture(const Frame& frame, int width, int height, At at) {
    PictureCheck check;
    const PixelRect p = platform::FitPicture(kFrameWidth, kFrameHeight, width, height);
    const std::vector<uint32_t> expected = ScreenPicture(frame, width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t shown = at(x, y);
            if (x < p.x || x >= p.x + p.width || y < p.y || y >= p.y + p.height) {
                check.wrongBars += shown != 0;
            } else {
                check.wrongPicture += shown != expected[static_cast<size_t>(y) * width + x];
            }
        }
    }
    return check;
}

}  // namespace e2e

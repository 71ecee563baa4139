// The game's screenshots as the tests read them: 32-bit Windows bitmaps of
// the 1024x768 picture, a 54-byte header, then the rows bottom-up, each
// pixel as B, G, R, A bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int kShotWidth = 1024;
constexpr int kShotHeight = 768;
constexpr size_t kShotHeaderSize = 54;
// A whole screenshot in bytes: 3,145,782.
constexpr size_t kShotFileSize = kShotHeaderSize + static_cast<size_t>(kShotWidth) * kShotHeight * 4;

// Where the pixel at (x, y), counted from the top, begins in the file.
constexpr size_t ShotPixelOffset(int x, int y) {
    return kShotHeaderSize + (static_cast<size_t>(kShotHeight - 1 - y) * kShotWidth + x) * 4;
}

// The pixel at (x, y) of a screenshot's bytes (a string or bytes), as
// 0xAARRGGBB.
template <class Bytes>
uint32_t ShotPixel(const Bytes& file, int x, int y) {
    const size_t at = ShotPixelOffset(x, y);
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(file[at + i]);
    return value;
}

// Every pixel of a screenshot's bytes, top-down; none when they are not a
// whole screenshot.
template <class Bytes>
std::vector<uint32_t> ShotPixels(const Bytes& file) {
    std::vector<uint32_t> pixels;
    if (file.size() != kShotFileSize) return pixels;
    pixels.resize(static_cast<size_t>(kShotWidth) * kShotHeight);
    for (int y = 0; y < kShotHeight; ++y) {
        for (int x = 0; x < kShotWidth; ++x) pixels[static_cast<size_t>(y) * kShotWidth + x] = ShotPixel(file, x, y);
    }
    return pixels;
}

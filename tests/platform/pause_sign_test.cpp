/*
 * Checks the pause sign drawn over the game's picture: PauseBarsIn places two bars inside a
 * picture rectangle, and DrawPauseSign dims the picture and paints those bars white into a 32-bit
 * pixel buffer addressed by row width. The first test checks the geometry for pictures of many
 * shapes and sizes, the second checks every pixel of a buffer larger than its picture.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/present/pause_sign.h"

namespace {

using platform::DrawPauseSign;
using platform::PauseBars;
using platform::PauseBarsIn;

// The places a picture takes in windows of several shapes.
const PixelRect kPictures[] = {
    {0, 0, 1024, 768}, {240, 0, 1440, 1080}, {0, 32, 1280, 960}, {171, 0, 1024, 768}, {3, 5, 40, 30}, {0, 0, 8, 6},
};

TEST(PauseSign, TwoEqualBarsCentredInThePictureABarApart) {
    for (const PixelRect& picture : kPictures) {
        const PauseBars bars = PauseBarsIn(picture);
        SCOPED_TRACE(testing::Message() << picture.width << "x" << picture.height);
        EXPECT_EQ(bars.left.width, bars.right.width);
        EXPECT_EQ(bars.left.height, bars.right.height);
        EXPECT_EQ(bars.left.y, bars.right.y);
        EXPECT_EQ(bars.right.x - bars.left.Right(), bars.left.width);
        // The minimums hold even for the 8x6 picture, where a twentieth and a fifth of the height
        // would come to less.
        EXPECT_GE(bars.left.width, 2);
        EXPECT_GE(bars.left.height, 6);
        // Centred, to the pixel where the sizes are odd.
        EXPECT_LE(std::abs((bars.left.x - picture.x) - (picture.Right() - bars.right.Right())), 1);
        EXPECT_LE(std::abs((bars.left.y - picture.y) - (picture.Bottom() - bars.left.Bottom())), 1);
    }
    // A twentieth of the height wide, a fifth of it high.
    const PauseBars bars = PauseBarsIn({240, 0, 1440, 1080});
    // For a picture 1080 high: 1080 / 20 = 54 wide and 1080 / 5 = 216 high.
    EXPECT_EQ(bars.left.width, 54);
    EXPECT_EQ(bars.left.height, 216);
}

TEST(PauseSign, DimsOnlyThePictureAndDrawsWhiteBars) {
    constexpr int kWidth = 64;
    constexpr int kHeight = 40;
    constexpr uint32_t kColour = 0xFF80C0FEu;
    const PixelRect picture{8, 4, 48, 32};
    std::vector<uint32_t> pixels(kWidth * kHeight, kColour);
    DrawPauseSign(pixels.data(), kWidth, picture);
    const PauseBars bars = PauseBarsIn(picture);
    auto inside = [](const PixelRect& r, int x, int y) {
        return x >= r.x && x < r.Right() && y >= r.y && y < r.Bottom();
    };
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint32_t expected = kColour;  // the bars around the picture stay as they were
            if (inside(bars.left, x, y) || inside(bars.right, x, y)) {
                expected = 0xFFFFFFFFu;
            } else if (inside(picture, x, y)) {
                // Dimming halves each colour channel and keeps alpha: 0x80 becomes 0x40, 0xC0
                // becomes 0x60, 0xFE becomes 0x7F.
                expected = 0xFF40607Fu;
            }
            ASSERT_EQ(pixels[static_cast<size_t>(y) * kWidth + x], expected) << x << "," << y;
        }
    }
}

}  // namespace

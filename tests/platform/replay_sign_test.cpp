// The replay sign's shape: a triangle pointing right in the picture's
// top-right corner, inside the picture and clear of the game's status line
// texts, whatever the picture's place and size.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/present/replay_sign.h"

namespace {

using platform::ReplaySignIn;

TEST(ReplaySign, TriangleInThePicturesTopRightCorner) {
    for (const PixelRect& picture : {PixelRect{0, 0, 1024, 768}, PixelRect{240, 0, 1440, 1080},
                                     PixelRect{0, 60, 800, 600}, PixelRect{0, 0, 160, 120}}) {
        SCOPED_TRACE(testing::Message() << picture.x << "," << picture.y << " " << picture.width << "x"
                                        << picture.height);
        const std::vector<PixelRect> rows = ReplaySignIn(picture);
        const int size = std::max(picture.height / 24, 8);
        ASSERT_EQ(rows.size(), static_cast<size_t>(size));
        int widest = 0;
        for (size_t i = 0; i < rows.size(); ++i) {
            const PixelRect& row = rows[i];
            // One row each, all from the same left edge, inside the picture.
            EXPECT_EQ(row.height, 1);
            EXPECT_EQ(row.y, rows[0].y + static_cast<int>(i));
            EXPECT_EQ(row.x, rows[0].x);
            EXPECT_GE(row.x, picture.x);
            EXPECT_LE(row.Right(), picture.Right());
            EXPECT_GT(row.y, picture.y);
            // Symmetric: as wide as the row as far from the other end.
            EXPECT_EQ(row.width, rows[rows.size() - 1 - i].width);
            widest = std::max(widest, row.width);
        }
        EXPECT_EQ(widest, size);
        EXPECT_LT(rows.front().width, size / 2 + 1);
        // In the right eighth of the picture, half its size from the edges.
        EXPECT_EQ(picture.Right() - (rows[0].x + size), size / 2);
        EXPECT_EQ(rows[0].y - picture.y, size / 2);
        EXPECT_GT(rows[0].x, picture.x + picture.width * 7 / 8 - size);
    }
}

}  // namespace

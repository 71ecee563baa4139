#include "platform/present/replay_sign.h"

#include <algorithm>

namespace platform {

std::vector<PixelRect> ReplaySignIn(const PixelRect& picture) {
    const int size = std::max(picture.height / 24, 8);
    const int margin = size / 2;
    const int left = picture.Right() - margin - size;
    const int top = picture.y + margin;
    std::vector<PixelRect> rows;
    rows.reserve(static_cast<size_t>(size));
    for (int i = 0; i < size; ++i) {
        // From the tip at the top and bottom to the full width in the middle.
        const int width = std::min(2 * std::min(i, size - 1 - i) + 2, size);
        rows.push_back({left, top + i, width, 1});
    }
    return rows;
}

}  // namespace platform

// Images decoded by Windows' WIC come out as the desktop's libpng decodes
// them: every image of the game's art, and a PNG of every kind the format
// has (grey, RGB, palettes, with and without alpha or a transparent colour,
// 1 to 16 bits, interlaced, with gamma and sRGB chunks, palettes shorter
// than their indices reach), each compared texel by texel with what the
// native build decoded (reference_files.h).
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "reference_files.h"

namespace {

namespace fs = std::filesystem;

// The texels of a .bgra file.
std::vector<uint32_t> ReadTexels(const fs::path& path) {
    std::vector<uint32_t> texels;
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr) return texels;
    texels.resize(static_cast<size_t>(fs::file_size(path)) / 4);
    const size_t got = std::fread(texels.data(), 4, texels.size(), file);
    std::fclose(file);
    texels.resize(got);
    return texels;
}

// Decodes png here and compares it with the desktop's texels in expected.
void ExpectDesktopTexels(const fs::path& png, const fs::path& expected) {
    SCOPED_TRACE(png.string());
    UINT width = 0, height = 0;
    std::vector<uint32_t> texels;
    ASSERT_TRUE(reference::DecodeImage(png.string(), &width, &height, &texels));
    const std::vector<uint32_t> desktop = ReadTexels(expected);
    ASSERT_EQ(texels.size(), desktop.size()) << width << " x " << height << ", " << expected.string();
    for (size_t i = 0; i < texels.size(); ++i) {
        if (texels[i] != desktop[i]) {
            char values[64];
            std::snprintf(values, sizeof values, "%08X here, %08X on the desktop", static_cast<unsigned>(texels[i]),
                          static_cast<unsigned>(desktop[i]));
            ADD_FAILURE() << "first texel that differs: (" << i % width << ", " << i / width << "): " << values;
            return;
        }
    }
}

const fs::path kReference = V3_REFERENCE_DIR;

TEST(WicImages, EveryImageOfTheArtDecodesToTheDesktopsTexels) {
    const fs::path art = fs::path(V3_RUN_DIR) / V3_ART_FOLDER;
    int images = 0;
    for (const auto& entry : fs::recursive_directory_iterator(art)) {
        if (entry.path().extension() != ".png") continue;
        const fs::path relative = fs::relative(entry.path(), art);
        ExpectDesktopTexels(entry.path(),
                            kReference / reference::kArt / (relative.string() + reference::kTexelsExtension));
        ++images;
    }
    // Every image the desktop decoded was decoded here.
    int decodedThere = 0;
    for (const auto& entry : fs::recursive_directory_iterator(kReference / reference::kArt))
        decodedThere += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(images, decodedThere);
    EXPECT_GT(images, 100);
}

TEST(WicImages, EveryKindOfPngDecodesToTheDesktopsTexels) {
    int kinds = 0;
    for (const auto& entry : fs::directory_iterator(kReference / reference::kFormats)) {
        if (entry.path().extension() != ".png") continue;
        fs::path expected = entry.path();
        expected.replace_extension(reference::kTexelsExtension);
        ExpectDesktopTexels(entry.path(), expected);
        ++kinds;
    }
    EXPECT_GT(kinds, 20);
}

}  // namespace

// The Windows icon the art generator writes: a well-formed icon file whose
// pictures are the icon's own at each size (the same pixels as the PNG
// icons, the 256-pixel one the very PNG), bitmaps stored bottom-up with the
// transparency mask Windows reads beside the alpha.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, which the
// size checks below then reject.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The unsigned little-endian value of width bytes starting at at, built from the last byte down:
// bytes 20 00 give 32. bytes.at throws past the end, so a short file fails the test instead of
// reading garbage.
uint32_t Le(const std::string& bytes, size_t at, int width) {
    uint32_t value = 0;
    for (int i = width - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
    return value;
}

// A PNG as 8-bit RGBA rows, top row first.
std::vector<uint8_t> DecodePng(const std::string& bytes, int* width, int* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    // On an unreadable PNG the result is empty and width and height keep their callers' zeros, so
    // the size assertions catch it.
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return {};
    image.format = PNG_FORMAT_RGBA;
    // With RGBA set, the buffer is width * height * 4 bytes; the row stride of 0 below means rows
    // packed with no padding.
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) return {};
    *width = static_cast<int>(image.width);
    *height = static_cast<int>(image.height);
    return pixels;
}

class WindowsIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps concurrent runs of this test out of each other's directory.
        dir = fs::temp_directory_path() / ("vantora3-ico-" + std::to_string(getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    int Artgen(const std::string& arguments) const {
        const std::string command = std::string(V3_ARTGEN_EXE) + " " + arguments + " 2>/dev/null";
        const int status = std::system(command.c_str());
        // The artgen's exit code, or -1 when it did not exit normally (for example, when killed by
        // a signal).
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path dir;
};

TEST_F(WindowsIconTest, HoldsTheIconAtEachSizeAsWindowsReadsIt) {
    ASSERT_EQ(Artgen("--ico " + (dir / "vantora3.ico").string()), 0);
    // PNG icons at the same four sizes, to compare each picture of the icon file against.
    ASSERT_EQ(Artgen("--icons " + (dir / "png").string() + " 16 32 48 256"), 0);
    const std::string ico = ReadBytes(dir / "vantora3.ico");
    // The icon directory header: reserved 0, type 1 (icon), then the count of pictures.
    ASSERT_GE(ico.size(), 6u);
    EXPECT_EQ(Le(ico, 0, 2), 0u);
    EXPECT_EQ(Le(ico, 2, 2), 1u) << "not an icon";
    ASSERT_EQ(Le(ico, 4, 2), 4u);

    const int sizes[] = {16, 32, 48, 256};
    // The first picture starts right after the 6-byte header and four 16-byte entries, at 70.
    size_t expectedOffset = 6 + 16 * 4;
    for (int i = 0; i < 4; ++i) {
        const int size = sizes[i];
        SCOPED_TRACE("size " + std::to_string(size));
        const size_t entry = 6 + 16 * i;
        // Width and height are single bytes, so 256 is stored as 0.
        EXPECT_EQ(Le(ico, entry, 1), static_cast<uint32_t>(size % 256));
        EXPECT_EQ(Le(ico, entry + 1, 1), static_cast<uint32_t>(size % 256));
        EXPECT_EQ(Le(ico, entry + 4, 2), 1u);
        EXPECT_EQ(Le(ico, entry + 6, 2), 32u);
        const uint32_t length = Le(ico, entry + 8, 4);
        const uint32_t offset = Le(ico, entry + 12, 4);
        // One picture after the other, the last ending with the file.
        EXPECT_EQ(offset, expectedOffset);
        ASSERT_LE(static_cast<size_t>(offset) + length, ico.size());
        expectedOffset = static_cast<size_t>(offset) + length;
        const std::string image = ico.substr(offset, length);

        const std::string png =
            ReadBytes(dir / "png" / (std::to_string(size) + "x" + std::to_string(size)) / "vantora3.png");
        if (size == 256) {
            EXPECT_EQ(image, png) << "the 256-pixel picture is not the PNG icon";
            continue;
        }
        int width = 0, height = 0;
        const std::vector<uint8_t> rgba = DecodePng(png, &width, &height);
        ASSERT_EQ(width, size);
        ASSERT_EQ(height, size);
        // A BITMAPINFOHEADER: its size 40, width, doubled height, 1 plane, 32 bits per pixel,
        // compression 0.
        ASSERT_GE(image.size(), 40u);
        EXPECT_EQ(Le(image, 0, 4), 40u);
        EXPECT_EQ(Le(image, 4, 4), static_cast<uint32_t>(size));
        EXPECT_EQ(Le(image, 8, 4), static_cast<uint32_t>(2 * size)) << "the height counts colour and mask rows";
        EXPECT_EQ(Le(image, 12, 2), 1u);
        EXPECT_EQ(Le(image, 14, 2), 32u);
        EXPECT_EQ(Le(image, 16, 4), 0u);
        // Mask rows are 1 bit per pixel, padded to 4 bytes: 16 gives 4 bytes, 48 gives (79 / 32) *
        // 4 = 8.
        const size_t maskRow = static_cast<size_t>((size + 31) / 32) * 4;
        // Header, colour rows, then mask rows, nothing more: at 16 pixels, 40 + 1024 + 64 = 1128
        // bytes.
        ASSERT_EQ(image.size(), 40 + static_cast<size_t>(size) * size * 4 + maskRow * size);

        int wrongColour = 0, wrongMask = 0, transparent = 0;
        for (int y = 0; y < size; ++y) {
            // Rows bottom-up, as Windows bitmaps are.
            const size_t colourRow = 40 + static_cast<size_t>(size - 1 - y) * size * 4;
            const size_t maskAt = 40 + static_cast<size_t>(size) * size * 4 + (size - 1 - y) * maskRow;
            for (int x = 0; x < size; ++x) {
                const uint8_t* want = &rgba[(static_cast<size_t>(y) * size + x) * 4];
                const uint32_t bgra = Le(image, colourRow + 4 * x, 4);
                const uint32_t wanted =
                    uint32_t{want[3]} << 24 | uint32_t{want[0]} << 16 | uint32_t{want[1]} << 8 | want[2];
                wrongColour += bgra != wanted;
                // Mask bits go from the most significant bit of each byte; a set bit must mark
                // exactly the pixels whose alpha is 0.
                const bool masked = (static_cast<uint8_t>(image[maskAt + x / 8]) >> (7 - x % 8) & 1) != 0;
                wrongMask += masked != (want[3] == 0);
                transparent += want[3] == 0;
            }
        }
        EXPECT_EQ(wrongColour, 0);
        EXPECT_EQ(wrongMask, 0);
        // The badge is round: its corners are see-through.
        EXPECT_GT(transparent, 0);
    }
    // The last picture ends exactly at the end of the file, with no trailing bytes.
    EXPECT_EQ(expectedOffset, ico.size());
}

// A size an icon file cannot hold is refused before anything is written.
TEST_F(WindowsIconTest, RefusesSizesAnIconFileCannotHold) {
    // Exit code 2 for 512 and for 8; the 512 case must also leave no file behind.
    EXPECT_EQ(Artgen("--ico " + (dir / "big.ico").string() + " 16 512"), 2);
    EXPECT_FALSE(fs::exists(dir / "big.ico"));
    EXPECT_EQ(Artgen("--ico " + (dir / "small.ico").string() + " 8"), 2);
}

}  // namespace

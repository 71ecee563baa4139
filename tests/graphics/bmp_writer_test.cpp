/*
 * Tests the bitmap writer behind D3DXSaveSurfaceToFileA and its helpers BmpFileSize, EncodeBmp and
 * WriteFileReplacing. Surfaces are MemorySurface objects filled with a position-dependent pattern.
 * The written files are read back and their header fields decoded as little-endian with U32 and
 * U16. Each BmpFiles test runs in its own directory, so Entries can prove that no temporary or
 * partial file is left behind. The tests cover header layout and pixel order, replacing files,
 * failures that leave old contents alone, argument checks, source rectangles, opaque X8 output and
 * size limits.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bmp_memory_surface.h"
#include "graphics/bmp_writer.h"
#include "graphics/d3dx9.h"
#include "screenshot_file.h"

namespace {

std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
    // The top byte is widened to uint32_t before the shift by 24, so a byte of 0x80 or more is not
    // shifted into the sign bit of an int.
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t{b[at + 3]} << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// A pattern in which every pixel differs from its neighbours and from the
// mirrored rows, so a flipped, shifted or swizzled copy cannot pass.
uint32_t Pattern(int x, int y) {
    // Alpha is (7x + y) & 0xFF, red is x, green is y, and blue holds the bits of x and y above 8.
    // Pattern(1, 2): alpha 9, red 1, green 2, blue 0, giving 0x09010200.
    return (static_cast<uint32_t>(x * 7 + y) & 0xFF) << 24 | (static_cast<uint32_t>(x) & 0xFF) << 16 |
           (static_cast<uint32_t>(y) & 0xFF) << 8 | static_cast<uint32_t>((x >> 8) | (y >> 8) << 4);
}

// A fresh directory per test for the files it writes.
class BmpFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs and tests apart. remove_all clears what an
        // earlier run left, because create_directories returns true only when it actually creates
        // the directory.
        dir = ::testing::TempDir() + "bmp_test_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir);
        ASSERT_TRUE(std::filesystem::create_directories(dir)) << dir;
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload keeps teardown from throwing if removal fails.
        std::filesystem::remove_all(dir, ignored);
    }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        // If the directory cannot be opened the list is empty, and "." and ".." are skipped, so an
        // empty directory also yields an empty vector.
        if (DIR* d = opendir(dir.c_str())) {
            while (dirent* e = readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            closedir(d);
        }
        return names;
    }
    // Returns a new surface that the caller must Release.
    MemorySurface* PatternSurface(int w, int h, int pitch, D3DFORMAT format = D3DFMT_A8R8G8B8) {
        auto* s = new MemorySurface(w, h, pitch, format);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) s->At(x, y) = Pattern(x, y);
        return s;
    }

    std::string dir;
};

TEST_F(BmpFiles, ScreenIsWrittenAsABottomUp32BitBitmap) {
    // The pitch is wider than the width, so the writer has to step between rows by the pitch and
    // skip the padding.
    MemorySurface* surface = PatternSurface(1024, 768, 1024 + 8);
    const std::string path = dir + "/screen1500.bmp";
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr), D3D_OK);
    // Zero means every lock taken during the save was released.
    EXPECT_EQ(surface->locks, 0);
    surface->Release();

    const std::vector<uint8_t> file = ReadFile(path);
    // 3145782 bytes: a 54-byte header plus 1024 * 768 * 4 pixel bytes.
    ASSERT_EQ(file.size(), kShotFileSize);
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    EXPECT_EQ(U32(file, 2), kShotFileSize);  // file size
    EXPECT_EQ(U32(file, 6), 0u);             // reserved
    EXPECT_EQ(U32(file, 10), 54u);           // pixel offset
    EXPECT_EQ(U32(file, 14), 40u);           // BITMAPINFOHEADER
    EXPECT_EQ(static_cast<int32_t>(U32(file, 18)), 1024);
    EXPECT_EQ(static_cast<int32_t>(U32(file, 22)), 768);  // positive: bottom-up
    EXPECT_EQ(U16(file, 26), 1);                          // planes
    EXPECT_EQ(U16(file, 28), 32);                         // bits per pixel
    EXPECT_EQ(U32(file, 30), 0u);                         // BI_RGB
    EXPECT_EQ(U32(file, 34), 1024u * 768u * 4u);
    EXPECT_EQ(U32(file, 46), 0u);  // no palette
    for (int y = 0; y < 768; ++y) {
        for (int x = 0; x < 1024; ++x) {
            const size_t at = ShotPixelOffset(x, y);
            const uint32_t p = Pattern(x, y);
            // Each pixel is stored as B, G, R, A, the little-endian bytes of the ARGB value.
            ASSERT_EQ(file[at + 0], p & 0xFF) << x << "," << y;          // B
            ASSERT_EQ(file[at + 1], (p >> 8) & 0xFF) << x << "," << y;   // G
            ASSERT_EQ(file[at + 2], (p >> 16) & 0xFF) << x << "," << y;  // R
            ASSERT_EQ(file[at + 3], p >> 24) << x << "," << y;           // A
        }
    }
    EXPECT_EQ(Entries(), std::vector<std::string>{"screen1500.bmp"}) << "no temporary file left";
}

TEST_F(BmpFiles, SecondSaveToTheSamePathReplacesTheFile) {
    const std::string path = dir + "/screen0.bmp";
    {
        std::ofstream old(path, std::ios::binary);
        // At 5,000,000 bytes this is longer than the 3,145,782-byte screenshot. A writer that did
        // not truncate would leave the tail, and the size check below would fail.
        old << std::string(5000000, 'x');  // longer than a screenshot
    }
    auto* first = new MemorySurface(1024, 768, 1024);
    first->Fill(0xFF112233u);
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, first, nullptr, nullptr), D3D_OK);
    first->Release();
    std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), kShotFileSize);
    // Offset 54 is the first pixel after the header.
    EXPECT_EQ(U32(file, 54), 0xFF112233u);

    auto* second = new MemorySurface(1024, 768, 1024);
    second->Fill(0xFF445566u);
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, second, nullptr, nullptr), D3D_OK);
    second->Release();
    file = ReadFile(path);
    ASSERT_EQ(file.size(), kShotFileSize);
    EXPECT_EQ(U32(file, 54), 0xFF445566u);
    // The last four bytes must also be the second colour, so no byte of the first save or of the
    // old file survives.
    EXPECT_EQ(U32(file, file.size() - 4), 0xFF445566u);
    EXPECT_EQ(Entries(), std::vector<std::string>{"screen0.bmp"});
}

TEST_F(BmpFiles, MissingDirectoryFailsAndWritesNothing) {
    auto* surface = PatternSurface(64, 32, 64);
    // The SCREENSHOTS subdirectory is never created, so the writer must fail rather than create
    // it.
    const std::string path = dir + "/SCREENSHOTS/screen0.bmp";
    EXPECT_TRUE(FAILED(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr)));
    EXPECT_EQ(surface->locks, 0);
    surface->Release();
    EXPECT_TRUE(Entries().empty());
}

TEST_F(BmpFiles, FailedSaveLeavesTheExistingFileAsItWas) {
    const std::string path = dir + "/screen7.bmp";
    {
        std::ofstream old(path, std::ios::binary);
        old << "previous screenshot";
    }
    auto* surface = PatternSurface(64, 32, 64);
    // With the lock failing after a valid path is given, the existing file must keep its old
    // contents. This shows the target is not opened for writing before the pixels are read.
    surface->failLock = true;
    EXPECT_TRUE(FAILED(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr)));
    surface->Release();
    const std::vector<uint8_t> file = ReadFile(path);
    EXPECT_EQ(std::string(file.begin(), file.end()), "previous screenshot");
    EXPECT_EQ(Entries(), std::vector<std::string>{"screen7.bmp"});
}

TEST_F(BmpFiles, InvalidCallsAreRefused) {
    auto* surface = PatternSurface(16, 8, 16);
    auto* wrongFormat = new MemorySurface(16, 8, 16, D3DFMT_UNKNOWN);
    const std::string path = dir + "/shot.bmp";
    // Right edge 17 lies past the width of 16; the empty rect has left equal to right; the
    // negative one starts at x = -1.
    const RECT outside{0, 0, 17, 8};
    const RECT empty{4, 4, 4, 6};
    const RECT negative{-1, 0, 8, 8};
    struct Case {
        const char* name;
        const char* path;
        D3DXIMAGE_FILEFORMAT format;
        IDirect3DSurface9* surface;
        const RECT* rect;
    };
    const Case cases[] = {
        {"null surface", path.c_str(), D3DXIFF_BMP, nullptr, nullptr},
        {"png format", path.c_str(), D3DXIFF_PNG, surface, nullptr},
        {"unknown format", path.c_str(), static_cast<D3DXIMAGE_FILEFORMAT>(7), surface, nullptr},
        {"null path", nullptr, D3DXIFF_BMP, surface, nullptr},
        {"empty path", "", D3DXIFF_BMP, surface, nullptr},
        {"surface format", path.c_str(), D3DXIFF_BMP, wrongFormat, nullptr},
        {"rect outside", path.c_str(), D3DXIFF_BMP, surface, &outside},
        {"rect empty", path.c_str(), D3DXIFF_BMP, surface, &empty},
        {"rect negative", path.c_str(), D3DXIFF_BMP, surface, &negative},
    };
    // Each case has exactly one bad argument and all others valid, so the name identifies which
    // argument was refused.
    for (const Case& c : cases)
        EXPECT_EQ(D3DXSaveSurfaceToFileA(c.path, c.format, c.surface, nullptr, c.rect), D3DERR_INVALIDCALL) << c.name;
    EXPECT_EQ(surface->locks, 0);
    surface->Release();
    wrongFormat->Release();
    // None of the refused calls may create a file.
    EXPECT_TRUE(Entries().empty());
}

TEST_F(BmpFiles, SourceRectangleSelectsPartOfTheSurface) {
    auto* surface = PatternSurface(40, 30, 48);
    const RECT part{5, 7, 25, 17};
    const std::string path = dir + "/part.bmp";
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, &part), D3D_OK);
    surface->Release();
    const std::vector<uint8_t> file = ReadFile(path);
    // The rectangle {5, 7, 25, 17} is 20 wide and 10 high, so the file holds 54 + 20 * 10 * 4 =
    // 854 bytes.
    ASSERT_EQ(file.size(), 54u + 20 * 10 * 4);
    EXPECT_EQ(U32(file, 18), 20u);
    EXPECT_EQ(U32(file, 22), 10u);
    // Rows are stored bottom-up: file row 9 - y holds source row y + 7. For y = 0, source row 7
    // starts at byte 54 + 9 * 20 * 4 = 774.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(U32(file, 54 + ((9 - y) * 20 + x) * 4), Pattern(x + 5, y + 7)) << x << "," << y;
}

TEST_F(BmpFiles, X8SurfacesAreWrittenOpaque) {
    auto* surface = PatternSurface(8, 4, 8, D3DFMT_X8R8G8B8);
    const std::string path = dir + "/x8.bmp";
    ASSERT_EQ(D3DXSaveSurfaceToFileA(path.c_str(), D3DXIFF_BMP, surface, nullptr, nullptr), D3D_OK);
    surface->Release();
    const std::vector<uint8_t> file = ReadFile(path);
    ASSERT_EQ(file.size(), 54u + 8 * 4 * 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(U32(file, 54 + ((3 - y) * 8 + x) * 4), Pattern(x, y) | 0xFF000000u);
}

TEST(BmpEncode, SizesOutsideTheBitmapRangeAreRefused) {
    struct Case {
        int w, h;
        size_t size;
    };
    // Valid sizes are 54 plus four bytes per pixel, for example 1x1 gives 58. A zero, negative or
    // over-limit side gives 0.
    const Case cases[] = {{1024, 768, 3145782},
                          {1, 1, 58},
                          {kBmpMaxSide, 1, 54 + kBmpMaxSide * 4},
                          {0, 10, 0},
                          {10, 0, 0},
                          {-1, 10, 0},
                          {kBmpMaxSide + 1, 1, 0},
                          {1, kBmpMaxSide + 1, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(BmpFileSize(c.w, c.h), c.size) << c.w << "x" << c.h;
    }
    uint32_t pixel = 0;
    uint8_t out[64] = {};
    EXPECT_FALSE(EncodeBmp(&pixel, 1, 0, 1, out));
    EXPECT_FALSE(EncodeBmp(nullptr, 1, 1, 1, out));
    EXPECT_FALSE(EncodeBmp(&pixel, 0, 1, 1, out));  // pitch below width
    // A zero first byte shows that none of the refused calls wrote any output.
    EXPECT_EQ(out[0], 0);                           // nothing written
}

TEST(BmpWriteFile, WritesAndReplacesWholeFiles) {
    const std::string path = ::testing::TempDir() + "bmp_write_file_" + std::to_string(::getpid());
    const std::string a = "first contents, rather long";
    const std::string b = "second";
    // The shorter second write must replace the whole file, so the result is exactly "second" with
    // no tail of the first contents.
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), a.data(), a.size()));
    ASSERT_TRUE(WriteFileReplacing(path.c_str(), b.data(), b.size()));
    const std::vector<uint8_t> file = ReadFile(path);
    EXPECT_EQ(std::string(file.begin(), file.end()), b);
    std::remove(path.c_str());
    // A missing directory, a null path and an empty path all return false.
    EXPECT_FALSE(WriteFileReplacing("/nonexistent_dir_4711/x.bmp", a.data(), a.size()));
    EXPECT_FALSE(WriteFileReplacing(nullptr, a.data(), a.size()));
    EXPECT_FALSE(WriteFileReplacing("", a.data(), a.size()));
}

}  // namespace

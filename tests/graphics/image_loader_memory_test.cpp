// PNG bytes in memory (image_loader.h), and PNG files whose extra chunks
// are broken or lie about their length: the files are put together byte
// by byte here, with stored (uncompressed) image data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/d3dx9.h"
#include "graphics/image_loader.h"
#include "peak_memory.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Bitwise CRC-32 as PNG chunks carry it, run over the chunk type and data; no table is built, and
// each input byte takes eight shift-and-mask rounds.
uint32_t Crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return ~c;
}

void Put32(Bytes& out, uint32_t v) {
    // Appends v big-endian, most significant byte first, which is how PNG stores lengths, sizes
    // and CRCs.
    for (int i = 3; i >= 0; --i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// One chunk; claimedLength, if given, is written instead of the true one.
Bytes Chunk(const char* type, const Bytes& data, int64_t claimedLength = -1) {
    Bytes out;
    // A negative claimedLength writes the true size, and any other value is written as given. A
    // chunk can therefore claim 1 << 30 bytes while holding 49, and its CRC still covers only the
    // bytes actually stored.
    Put32(out, claimedLength < 0 ? static_cast<uint32_t>(data.size()) : static_cast<uint32_t>(claimedLength));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32(out, Crc32(typed.data(), typed.size()));
    return out;
}

// A zlib stream of one stored block holding raw.
Bytes StoredZlib(const Bytes& raw) {
    // A two-byte zlib header comes first. The third byte marks a final, stored deflate block,
    // which then carries LEN and its complement NLEN, low byte first.
    Bytes out{0x78, 0x01, 0x01};
    // LEN has 16 bits, so raw must be at most 65535 bytes long; the image data here is eight
    // bytes.
    const uint16_t n = static_cast<uint16_t>(raw.size());
    out.push_back(static_cast<uint8_t>(n));
    out.push_back(static_cast<uint8_t>(n >> 8));
    out.push_back(static_cast<uint8_t>(~n));
    out.push_back(static_cast<uint8_t>(~n >> 8));
    out.insert(out.end(), raw.begin(), raw.end());
    // Adler-32 of the uncompressed bytes, which zlib requires big-endian at the end of the stream.
    uint32_t a = 1, b = 0;
    for (uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(out, (b << 16) | a);
    return out;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// A 3 x 2 palette image, index (x + y) % 3 of red, green and blue, with
// alphas 0 and 128 for the first two; extra chunks before the palette,
// between the palette and the data, and after the data.
struct PaletteImage {
    std::vector<Bytes> beforePalette, beforeData, afterData;

    Bytes Build() const {
        Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        auto add = [&](const Bytes& b) { png.insert(png.end(), b.begin(), b.end()); };
        Bytes ihdr;
        // IHDR data: width 3 and height 2, then depth 8, colour type 3 (palette), and zero
        // compression, filter and interlace methods.
        Put32(ihdr, 3);
        Put32(ihdr, 2);
        ihdr.insert(ihdr.end(), {8, 3, 0, 0, 0});
        add(Chunk("IHDR", ihdr));
        for (const Bytes& c : beforePalette) add(c);
        add(Chunk("PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255}));
        // Only two alphas are given for three entries. An entry without one is opaque, so index 2
        // (blue) has alpha 255.
        add(Chunk("tRNS", {0, 128}));
        for (const Bytes& c : beforeData) add(c);
        // Each row is a filter byte 0 followed by three indexes: row 0 is 0,1,2 and row 1 is
        // 1,2,0, which is (x + y) % 3.
        add(Chunk("IDAT", StoredZlib({0, 0, 1, 2, 0, 1, 2, 0})));
        for (const Bytes& c : afterData) add(c);
        add(Chunk("IEND", {}));
        return png;
    }
};

uint32_t ExpectedPixel(int x, int y) {
    // Each palette entry as A8R8G8B8 with its tRNS alpha: red 0, green 0x80, blue 0xFF. For
    // example, x = 2 and y = 1 gives (2 + 1) % 3 = 0, which is 0x00FF0000.
    const uint32_t colours[3] = {0x00FF0000u, 0x8000FF00u, 0xFF0000FFu};
    return colours[(x + y) % 3];
}

// The texels of a texture, row by row.
std::vector<uint32_t> Texels(IDirect3DTexture9* texture) {
    // Returns an empty vector if the level cannot be described or locked; the size check in
    // ExpectThePaletteImage then reports that.
    D3DSURFACE_DESC desc{};
    D3DLOCKED_RECT locked{};
    std::vector<uint32_t> texels;
    if (FAILED(texture->GetLevelDesc(0, &desc)) || FAILED(texture->LockRect(0, &locked, nullptr, 0))) return texels;
    for (UINT y = 0; y < desc.Height; ++y) {
        // Rows start Pitch bytes apart, and Pitch may exceed Width * 4, so each row is located
        // from the locked base.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                            static_cast<size_t>(y) * locked.Pitch);
        texels.insert(texels.end(), row, row + desc.Width);
    }
    texture->UnlockRect(0);
    return texels;
}

void ExpectThePaletteImage(IDirect3DTexture9* texture) {
    ASSERT_NE(texture, nullptr);
    const std::vector<uint32_t> texels = Texels(texture);
    // ASSERT rather than EXPECT, so a wrong size stops the test before the indexing below reads
    // past the vector.
    ASSERT_EQ(texels.size(), 6u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(texels[y * 3 + x], ExpectedPixel(x, y)) << x << "," << y;
}

class ImageLoaderMemory : public ::testing::Test {
protected:
    void SetUp() override {
        // The directory name includes the process id and test name, so tests running side by side
        // never share or delete each other's files.
        dir_ = fs::temp_directory_path() / ("v3_image_memory_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const Bytes& bytes) const {
        const std::string path = (dir_ / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    static HRESULT LoadFile(const std::string& path, UINT w, UINT h, IDirect3DTexture9** texture) {
        return D3DXCreateTextureFromFileExA(nullptr, path.c_str(), w, h, 1, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED,
                                            D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr, texture);
    }

    fs::path dir_;
};

TEST_F(ImageLoaderMemory, DecodesBytesAsTheFileLoaderDoesTheFile) {
    const Bytes png = PaletteImage{}.Build();
    D3DXIMAGE_INFO info{};
    // This query reads only the header, and it already reports A8R8G8B8, the format the decoder
    // produces, even for a palette source.
    ASSERT_EQ(GetImageInfoFromPngMemory(png.data(), png.size(), &info), D3D_OK);
    EXPECT_EQ(info.Width, 3u);
    EXPECT_EQ(info.Height, 2u);
    EXPECT_EQ(info.Format, D3DFMT_A8R8G8B8);
    EXPECT_EQ(info.ImageFileFormat, D3DXIFF_PNG);

    D3DXIMAGE_INFO source{};
    IDirect3DTexture9* fromMemory = nullptr;
    ASSERT_EQ(DecodePngMemory(png.data(), png.size(), 3, 2, &source, &fromMemory), D3D_OK);
    ExpectThePaletteImage(fromMemory);
    EXPECT_EQ(source.Width, 3u);
    EXPECT_EQ(source.Height, 2u);

    IDirect3DTexture9* fromFile = nullptr;
    ASSERT_EQ(LoadFile(Write("palette.png", png), 3, 2, &fromFile), D3D_OK);
    // Decoding from memory and loading from the file must produce identical texels.
    EXPECT_EQ(Texels(fromFile), Texels(fromMemory));
    fromFile->Release();
    // A Release result of 0 shows the decoder kept no extra reference to the texture.
    EXPECT_EQ(fromMemory->Release(), 0u);
}

TEST_F(ImageLoaderMemory, ShortWrongOrMissingBytesFailWithNoTexture) {
    const Bytes png = PaletteImage{}.Build();
    struct Case {
        const char* name;
        const uint8_t* data;
        size_t size;
        UINT w, h;
    };
    // IDAT is 31 bytes (8 of header, 19 of zlib, 4 of CRC) and IEND is 12. Dropping 30 bytes
    // therefore ends 18 bytes into IDAT, and dropping 12 removes exactly IEND. The 2 x 3 request
    // has the right pixel count but the wrong shape.
    const Case cases[] = {
        {"no bytes", nullptr, 0, 3, 2},
        {"null with a size", nullptr, png.size(), 3, 2},
        {"signature only", png.data(), 8, 3, 2},
        {"seven bytes", png.data(), 7, 3, 2},
        {"cut in the data", png.data(), png.size() - 30, 3, 2},
        {"cut before the end chunk", png.data(), png.size() - 12, 3, 2},
        {"another size asked for", png.data(), png.size(), 2, 3},
    };
    // marker only supplies a non-null address that is never a texture; every failing call must
    // overwrite the pointer with nullptr.
    int marker = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(&marker);  // must be cleared
        EXPECT_TRUE(FAILED(DecodePngMemory(c.data, c.size, c.w, c.h, nullptr, &texture)));
        EXPECT_EQ(texture, nullptr);
    }
    D3DXIMAGE_INFO info{};
    // Twenty bytes reach only into the IHDR data: 8 for the signature, 8 for the chunk length and
    // type, then the width.
    EXPECT_TRUE(FAILED(GetImageInfoFromPngMemory(png.data(), 20, &info)));
    EXPECT_TRUE(FAILED(GetImageInfoFromPngMemory(nullptr, png.size(), &info)));
    EXPECT_TRUE(FAILED(GetImageInfoFromPngMemory(png.data(), png.size(), nullptr)));
    // A null output pointer must be refused even when the bytes are valid.
    EXPECT_TRUE(FAILED(DecodePngMemory(png.data(), png.size(), 3, 2, nullptr, nullptr)));
}

// Texts, a colour profile, gamma and chunks of no known kind around the
// image change nothing, broken ones included: only the pixels are read.
TEST_F(ImageLoaderMemory, ExtraChunksAroundTheImageAreSkipped) {
    Bytes badCrc = Chunk("tEXt", Text("Comment\0x"));
    // The last byte belongs to the CRC, so the stored CRC no longer matches the chunk's type and
    // data.
    badCrc[badCrc.size() - 1] ^= 0xFF;
    PaletteImage image;
    // The iCCP and zTXt payloads are a name, a NUL and method 0, followed by bytes that are not a
    // zlib stream. abCd's lowercase first letter marks it as ancillary, and its type is unknown.
    // sPLT and tIME each hold a single byte, too short for their kinds.
    image.beforePalette = {Chunk("gAMA", {0, 0, 0xB1, 0x8F}), Chunk("tEXt", Text(std::string("Title\0Bild", 10))),
                           Chunk("iCCP", Text(std::string("profile\0\0not deflate", 20))), badCrc};
    image.beforeData = {Chunk("zTXt", Text(std::string("Comment\0\0garbage", 16))), Chunk("abCd", {1, 2, 3}),
                        Chunk("sPLT", {1})};
    image.afterData = {Chunk("iTXt", Text(std::string("Author\0\0\0\0\0V3", 14))), Chunk("tIME", {7})};
    const Bytes png = image.Build();

    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(DecodePngMemory(png.data(), png.size(), 3, 2, nullptr, &texture), D3D_OK);
    ExpectThePaletteImage(texture);
    texture->Release();
    ASSERT_EQ(LoadFile(Write("extras.png", png), 3, 2, &texture), D3D_OK);
    ExpectThePaletteImage(texture);
    texture->Release();
}

// A chunk that claims a gigabyte in a file of a hundred bytes: the read
// fails at the end of the bytes, and no buffer of the claimed size is made
// on the way (measured as the peak memory of a child process).
TEST_F(ImageLoaderMemory, AChunkClaimingAGigabyteCostsNoGigabyte) {
    // In this style the child re-runs the test binary, so it starts without the parent's earlier
    // allocations counting toward its peak.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* type : {"tEXt", "zTXt", "iTXt", "sPLT", "iCCP", "eXIf", "abCd"}) {
        SCOPED_TRACE(type);
        PaletteImage image;
        image.beforePalette = {
            Chunk(type, Text(std::string("Comment\0\0", 9) + std::string(40, 'x')), int64_t{1} << 30)};
        const Bytes png = image.Build();
        const std::string path = Write("claims.png", png);
        // The child exits 0 only if all four loads fail, the texture stays null, and peak memory
        // grew by less than 128 * 1024 kilobytes. Any buffer near the claimed gigabyte therefore
        // fails the case.
        EXPECT_EXIT(
            {
                const int64_t before = PeakMemoryKilobytes();
                D3DXIMAGE_INFO info{};
                IDirect3DTexture9* texture = nullptr;
                const bool allFailed = FAILED(GetImageInfoFromPngMemory(png.data(), png.size(), &info)) &&
                                       FAILED(DecodePngMemory(png.data(), png.size(), 3, 2, nullptr, &texture)) &&
                                       FAILED(D3DXGetImageInfoFromFileA(path.c_str(), &info)) &&
                                       FAILED(LoadFile(path, 3, 2, &texture)) && texture == nullptr;
                const int64_t grownKilobytes = PeakMemoryKilobytes() - before;
                std::exit(allFailed && grownKilobytes < 128 * 1024 ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace

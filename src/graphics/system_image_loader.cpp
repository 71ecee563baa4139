// PNG files into textures where the system decodes the pixels (the browser,
// Windows' WIC; system_png_decoder.h). The file is read here, and its header
// and chunks are checked here as the desktop's decoder (libpng) checks them,
// so that every system's loader describes images alike and refuses the same
// broken files: system decoders forgive more (a missing end, a chunk cut
// short) than libpng does.
#include <array>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "graphics/d3dx9.h"
#include "graphics/decoded_image.h"
#include "graphics/image_loader.h"
#include "graphics/system_png_decoder.h"

namespace {

uint32_t BigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// The CRC-32 of PNG chunks (ISO 3309), a byte at a time through a table.
uint32_t Crc32(const uint8_t* data, size_t size) {
    static constexpr std::array<uint32_t, 256> kTable = [] {
        std::array<uint32_t, 256> table{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
            table[n] = c;
        }
        return table;
    }();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) crc = kTable[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

// Reads width and height from the signature and IHDR chunk that open every
// PNG file, with the checks the desktop's decoder makes before any pixel:
// the signature, the chunk's length, name and CRC, a valid depth for the
// colour type, and a size from 1 to the texture limit.
bool ReadPngHeader(const uint8_t* data, size_t size, UINT* width, UINT* height) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data == nullptr || size < 8 + 8 + 13 + 4 || std::memcmp(data, kSignature, 8) != 0) return false;
    const uint8_t* chunk = data + 8;
    if (BigEndian32(chunk) != 13 || std::memcmp(chunk + 4, "IHDR", 4) != 0) return false;
    if (Crc32(chunk + 4, 4 + 13) != BigEndian32(chunk + 8 + 13)) return false;
    const uint8_t* ihdr = chunk + 8;
    const uint32_t w = BigEndian32(ihdr);
    const uint32_t h = BigEndian32(ihdr + 4);
    const int depth = ihdr[8];
    const int colourType = ihdr[9];
    bool depthValid = false;
    switch (colourType) {
        case 0: depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16; break;
        case 3: depthValid = depth == 1 || depth == 2 || depth == 4 || depth == 8; break;
        case 2:
        case 4:
        case 6: depthValid = depth == 8 || depth == 16; break;
        default: break;
    }
    if (!depthValid || ihdr[10] != 0 || ihdr[11] != 0 || ihdr[12] > 1) return false;
    if (w == 0 || h == 0 || w > D3DX_MAX_TEXTURE_SIZE || h > D3DX_MAX_TEXTURE_SIZE) return false;
    *width = w;
    *height = h;
    return true;
}

// How far ChunksAreWhole reads: to the image data, as libpng does before
// it describes an image, or to the end, as it does to decode one.
enum class ChunkWalk { kToTheData, kToTheEnd };

// Walks the chunks after the header (which ReadPngHeader has checked) as
// libpng reads them, and fails where it fails: a chunk that claims more
// bytes than there are or more than 2^31 - 1, a type that is not four
// letters, a critical chunk whose CRC is wrong or whose kind is unknown, no
// palette before the data of a palette image, no data, or no end chunk.
// Ancillary chunks are skipped, broken or not, as libpng skips them.
bool ChunksAreWhole(const uint8_t* data, size_t size, ChunkWalk walk) {
    const bool palette = data[8 + 8 + 9] == 3;
    bool sawPalette = false, sawData = false;
    for (size_t at = 8 + 8 + 13 + 4; size - at >= 8;) {
        const uint32_t length = BigEndian32(data + at);
        const uint8_t* type = data + at + 4;
        if (length > 0x7FFFFFFFu) return false;
        for (int i = 0; i < 4; ++i)
            if (!((type[i] >= 'A' && type[i] <= 'Z') || (type[i] >= 'a' && type[i] <= 'z'))) return false;
        const bool isData = std::memcmp(type, "IDAT", 4) == 0;
        if (isData && palette && !sawPalette) return false;
        if (isData && walk == ChunkWalk::kToTheData) return true;
        if (size - at < 12 || length > size - at - 12) return false;
        const bool critical = (type[0] & 0x20) == 0;
        if (critical) {
            if (Crc32(type, 4 + size_t{length}) != BigEndian32(type + 4 + length)) return false;
            if (std::memcmp(type, "IEND", 4) == 0) return sawData;
            if (std::memcmp(type, "PLTE", 4) == 0) {
                sawPalette = true;
            } else if (isData) {
                sawData = true;
            } else {
                return false;
            }
        }
        at += 12 + size_t{length};
    }
    return false;
}

// The whole file at path; false when it cannot be opened or read.
bool ReadWholeFile(const char* path, std::vector<uint8_t>* bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    bytes->clear();
    uint8_t buffer[65536];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->insert(bytes->end(), buffer, buffer + got);
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

HRESULT InfoFromBytes(const uint8_t* data, size_t size, D3DXIMAGE_INFO* info) {
    UINT width = 0, height = 0;
    if (!ReadPngHeader(data, size, &width, &height) || !ChunksAreWhole(data, size, ChunkWalk::kToTheData))
        return D3DXERR_INVALIDDATA;
    gfx::FillPngImageInfo(width, height, info);
    return D3D_OK;
}

// PNG bytes into a new texture; *texture is null on entry.
HRESULT TextureFromBytes(const uint8_t* data, size_t size, UINT width, UINT height, D3DXIMAGE_INFO* srcInfo,
                         IDirect3DTexture9** texture) {
    UINT fileWidth = 0, fileHeight = 0;
    if (!ReadPngHeader(data, size, &fileWidth, &fileHeight)) return D3DXERR_INVALIDDATA;
    if (!ChunksAreWhole(data, size, ChunkWalk::kToTheEnd)) return D3DXERR_INVALIDDATA;
    // No resampling: the caller asks for the image's own size.
    if (width != fileWidth || height != fileHeight) return D3DERR_INVALIDCALL;
    if (size > 0x7FFFFFFF) return D3DXERR_INVALIDDATA;
    std::vector<uint32_t> texels;
    texels.assign(static_cast<size_t>(fileWidth) * fileHeight, 0);
    if (!DecodePngWithSystem(data, size, fileWidth, fileHeight, texels.data())) return D3DXERR_INVALIDDATA;
    return gfx::CreateDecodedTexture(fileWidth, fileHeight, std::move(texels), srcInfo, texture);
}

}  // namespace

HRESULT D3DXGetImageInfoFromFileA(LPCSTR path, D3DXIMAGE_INFO* info) {
    if (path == nullptr || info == nullptr) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) return D3DXERR_INVALIDDATA;
    return InfoFromBytes(bytes.data(), bytes.size(), info);
}

HRESULT GetImageInfoFromPngMemory(const uint8_t* data, size_t size, D3DXIMAGE_INFO* info) {
    if (data == nullptr || info == nullptr) return D3DERR_INVALIDCALL;
    return InfoFromBytes(data, size, info);
}

HRESULT D3DXCreateTextureFromFileExA(IDirect3DDevice9* /*device*/, LPCSTR path, UINT width, UINT height,
                                     UINT /*mipLevels*/, DWORD /*usage*/, D3DFORMAT /*format*/, D3DPOOL /*pool*/,
                                     DWORD /*filter*/, DWORD /*mipFilter*/, D3DCOLOR /*colorKey*/,
                                     D3DXIMAGE_INFO* srcInfo, PALETTEENTRY* /*palette*/, IDirect3DTexture9** texture) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (path == nullptr) return D3DERR_INVALIDCALL;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, &bytes)) return D3DXERR_INVALIDDATA;
    return TextureFromBytes(bytes.data(), bytes.size(), width, height, srcInfo, texture);
}

HRESULT DecodePngMemory(const uint8_t* data, size_t size, UINT width, UINT height, D3DXIMAGE_INFO* srcInfo,
                        IDirect3DTexture9** texture) {
    if (texture == nullptr) return D3DERR_INVALIDCALL;
    *texture = nullptr;
    if (data == nullptr) return D3DERR_INVALIDCALL;
    return TextureFromBytes(data, size, width, height, srcInfo, texture);
}

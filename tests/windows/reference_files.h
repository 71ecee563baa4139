// What the native build writes for the Windows build's tests to compare
// with (tests/windows/reference_writer.cpp), and how both read images.
//   art/PATH.bgra      each image of the run directory's art folder (PATH is
//                      its path there, .png included), as the desktop's
//                      decoder (libpng) decodes it
//   formats/NAME.png   a PNG of each kind the format has, written by libpng
//   formats/NAME.bgra  its pixels as the desktop decodes them
//   play.txt           the golden play's record (golden_play.h), then
//                      "log LINE" for each of its log's lines
// A .bgra file holds the texels' A8R8G8B8 values, little-endian, row by row.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/d3dx9.h"

namespace reference {

constexpr char kArt[] = "art";
constexpr char kFormats[] = "formats";
constexpr char kPlay[] = "play.txt";
constexpr char kTexelsExtension[] = ".bgra";

// The image at path decoded by the build's own loader (D3DX), as texels of
// *width x *height; false when it does not load.
inline bool DecodeImage(const std::string& path, UINT* width, UINT* height, std::vector<uint32_t>* texels) {
    D3DXIMAGE_INFO info{};
    if (FAILED(D3DXGetImageInfoFromFileA(path.c_str(), &info))) return false;
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(D3DXCreateTextureFromFileExA(nullptr, path.c_str(), info.Width, info.Height, 1, 0, D3DFMT_UNKNOWN,
                                            D3DPOOL_MANAGED, D3DX_FILTER_NONE, D3DX_FILTER_NONE, 0, nullptr, nullptr,
                                            &texture)))
        return false;
    D3DLOCKED_RECT locked{};
    const bool ok = SUCCEEDED(texture->LockRect(0, &locked, nullptr, 0));
    if (ok) {
        texels->clear();
        for (UINT y = 0; y < info.Height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) +
                                                                static_cast<size_t>(y) * locked.Pitch);
            texels->insert(texels->end(), row, row + info.Width);
        }
        texture->UnlockRect(0);
    }
    texture->Release();
    *width = info.Width;
    *height = info.Height;
    return ok;
}

}  // namespace reference

// The system's own PNG decoder beneath system_image_loader.cpp: the
// browser's (browser_png_decoder.cpp) or Windows' WIC (wic_png_decoder.cpp).
// Plain integer types only: the Windows decoder includes <windows.h>, which
// must never meet our Win32 subset.
#pragma once

#include <cstddef>
#include <cstdint>

// Decodes size bytes of PNG data (at most 2^31 - 1, its header already
// checked) into width x height texels whose bytes are B G R A, straight
// (not premultiplied) alpha, opaque images with alpha 255, as libpng gives
// them on the desktop: the A8R8G8B8 values of a texture. False when the
// system cannot decode them or they have another size.
bool DecodePngWithSystem(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint32_t* texels);

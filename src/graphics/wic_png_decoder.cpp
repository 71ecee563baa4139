// PNG pixels decoded by Windows' own Imaging Component (WIC, windowscodecs),
// so the Windows program ships no PNG library. WIC's PNG decoder hands over
// each image in a pixel format close to the file's; the texels are made
// from those here, as libpng's transformations make them on the desktop
// (palette and tRNS to alpha, low-depth grey widened by bit replication,
// 16-bit samples cut to their high byte, no gamma applied), rather than by
// WIC's format converter, whose rounding is its own. A format not listed
// goes through the converter to straight 32-bit BGRA.
// Needs COM: the calling thread joins the multithreaded apartment if it is
// in none (and stays there; COM is never left while the process runs).
// This file sees <windows.h> and so never our Win32 subset.
#include <initguid.h>  // the WIC GUIDs are defined here, once per program

// clang-format off
#include <windows.h>
#include <wincodec.h>
// clang-format on

#include <cstring>
#include <vector>

#include "base/com_ref.h"
#include "graphics/system_png_decoder.h"

namespace {

// Joins COM on this thread once. A thread already in a single-threaded
// apartment (RPC_E_CHANGED_MODE) can use COM as it is.
bool ComReady() {
    thread_local const bool ready = [] {
        const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        return SUCCEEDED(hr) || hr == RPC_E_CHANGED_MODE;
    }();
    return ready;
}

// Writes one texel from 8-bit straight samples.
inline uint32_t Texel(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return (a << 24) | (r << 16) | (g << 8) | b; }

// Widens a grey sample of depth bits (1, 2, 4) to 8 by repeating its bits.
inline uint32_t WidenGrey(uint32_t value, int depth) {
    uint32_t out = 0;
    for (int shift = 8 - depth; shift >= 0; shift -= depth) out |= value << shift;
    return out;
}

// The sample of depth bits (1, 2, 4, 8) at x in a row packed high bits first.
inline uint32_t PackedSample(const BYTE* row, UINT x, int depth) {
    const UINT bit = x * static_cast<UINT>(depth);
    const int shift = 8 - depth - static_cast<int>(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << depth) - 1);
}

// The frame's pixels as WIC decodes them, rows of stride bytes.
bool CopyNative(IWICBitmapFrameDecode* frame, UINT stride, UINT height, std::vector<BYTE>* bytes) {
    bytes->assign(static_cast<size_t>(stride) * height, 0);
    return SUCCEEDED(frame->CopyPixels(nullptr, stride, static_cast<UINT>(bytes->size()), bytes->data()));
}

// The frame's palette as texels (WICColor is 0xAARRGGBB, as A8R8G8B8 is);
// colours past its end are opaque black, as libpng makes them.
bool ReadPalette(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, uint32_t (&colours)[256]) {
    ComRef<IWICPalette> palette;
    if (FAILED(factory->CreatePalette(palette.Out())) || FAILED(frame->CopyPalette(palette.Get()))) return false;
    UINT count = 0;
    WICColor read[256] = {};
    if (FAILED(palette->GetColors(256, read, &count))) return false;
    for (UINT i = 0; i < 256; ++i) colours[i] = i < count ? read[i] : 0xFF000000u;
    return true;
}

// Converts the frame's own pixels (format) into texels; false for a format
// this does not know, which the caller then leaves to WIC's converter.
bool TexelsFromNative(IWICImagingFactory* factory, IWICBitmapFrameDecode* frame, const GUID& format, UINT width,
                      UINT height, uint32_t* texels, bool* failed) {
    struct Layout {
        const GUID* format;
        int bits;       // per pixel
        int greyDepth;  // grey formats: bits per sample, else 0
        bool indexed;   // palette formats
        int channels;   // colour formats: 3 (no alpha) or 4, else 0
    };
    static const Layout kLayouts[] = {
        {&GUID_WICPixelFormatBlackWhite, 1, 1, false, 0},  {&GUID_WICPixelFormat2bppGray, 2, 2, false, 0},
        {&GUID_WICPixelFormat4bppGray, 4, 4, false, 0},    {&GUID_WICPixelFormat8bppGray, 8, 8, false, 0},
        {&GUID_WICPixelFormat16bppGray, 16, 16, false, 0}, {&GUID_WICPixelFormat1bppIndexed, 1, 0, true, 0},
        {&GUID_WICPixelFormat2bppIndexed, 2, 0, true, 0},  {&GUID_WICPixelFormat4bppIndexed, 4, 0, true, 0},
        {&GUID_WICPixelFormat8bppIndexed, 8, 0, true, 0},  {&GUID_WICPixelFormat24bppBGR, 24, 0, false, 3},
        {&GUID_WICPixelFormat32bppBGRA, 32, 0, false, 4},  {&GUID_WICPixelFormat48bppRGB, 48, 0, false, 3},
        {&GUID_WICPixelFormat64bppRGBA, 64, 0, false, 4},
    };
    const Layout* layout = nullptr;
    for (const Layout& candidate : kLayouts)
        if (IsEqualGUID(*candidate.format, format)) layout = &candidate;
    if (layout == nullptr) return false;

    const UINT stride = (width * static_cast<UINT>(layout->bits) + 7) / 8;
    std::vector<BYTE> bytes;
    uint32_t palette[256] = {};
    if (!CopyNative(frame, stride, height, &bytes) || (layout->indexed && !ReadPalette(factory, frame, palette))) {
        *failed = true;
        return true;
    }
    for (UINT y = 0; y < height; ++y) {
        const BYTE* row = bytes.data() + static_cast<size_t>(y) * stride;
        uint32_t* out = texels + static_cast<size_t>(y) * width;
        for (UINT x = 0; x < width; ++x) {
            if (layout->indexed) {
                out[x] = palette[PackedSample(row, x, layout->bits)];
            } else if (layout->greyDepth == 16) {
                // Samples are little-endian in WIC's 16-bit formats: the high byte is the second.
                const uint32_t v = row[x * 2 + 1];
                out[x] = Texel(v, v, v, 0xFF);
            } else if (layout->greyDepth != 0) {
                const uint32_t v = WidenGrey(PackedSample(row, x, layout->greyDepth), layout->greyDepth);
                out[x] = Texel(v, v, v, 0xFF);
            } else if (layout->bits == 24) {
                const BYTE* p = row + x * 3;
                out[x] = Texel(p[2], p[1], p[0], 0xFF);
            } else if (layout->bits == 32) {
                const BYTE* p = row + x * 4;
                out[x] = Texel(p[2], p[1], p[0], p[3]);
            } else {
                // 48bppRGB and 64bppRGBA: R G B (A), 16 bits each, little-endian.
                const BYTE* p = row + static_cast<size_t>(x) * layout->channels * 2;
                out[x] = Texel(p[1], p[3], p[5], layout->channels == 4 ? p[7] : 0xFF);
            }
        }
    }
    return true;
}

}  // namespace

bool DecodePngWithSystem(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint32_t* texels) {
    if (data == nullptr || texels == nullptr || size > 0x7FFFFFFF || !ComReady()) return false;
    ComRef<IWICImagingFactory> factory;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(factory.Out()))))
        return false;
    ComRef<IWICStream> stream;
    if (FAILED(factory->CreateStream(stream.Out())) ||
        FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(data), static_cast<DWORD>(size))))
        return false;
    // The PNG decoder itself, not whichever decoder claims the bytes.
    ComRef<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoder(GUID_ContainerFormatPng, nullptr, decoder.Out())) ||
        FAILED(decoder->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand)))
        return false;
    ComRef<IWICBitmapFrameDecode> frame;
    UINT frameWidth = 0, frameHeight = 0;
    if (FAILED(decoder->GetFrame(0, frame.Out())) || FAILED(frame->GetSize(&frameWidth, &frameHeight)) ||
        frameWidth != width || frameHeight != height)
        return false;
    WICPixelFormatGUID format{};
    if (FAILED(frame->GetPixelFormat(&format))) return false;
    bool failed = false;
    if (TexelsFromNative(factory.Get(), frame.Get(), format, width, height, texels, &failed)) return !failed;

    ComRef<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.Out())) ||
        FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
        return false;
    const UINT stride = width * 4;
    return SUCCEEDED(converter->CopyPixels(nullptr, stride, stride * height, reinterpret_cast<BYTE*>(texels)));
}

// PNG pixels decoded with node's zlib, for the game's code run by node in
// WebAssembly (the frame benchmark), where the browser's decoder
// (browser_png_decoder.cpp) is missing. It reads what the art generator
// writes: 8-bit RGB and RGBA, not interlaced; anything else fails.
#include <emscripten.h>

#include <cstdint>

#include "graphics/system_png_decoder.h"

namespace {

// clang-format off
EM_JS(int, DecodeInNode, (const uint8_t* data, int size, int width, int height, uint32_t* out), {
    const zlib = require("zlib");
    const bytes = HEAPU8.slice(data, data + size);
    const word = (at) => ((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]) >>> 0;
    let depth = 0, colourType = 0, interlace = 0;
    const compressed = [];
    for (let at = 8; at + 8 <= size;) {
        const length = word(at);
        const type = String.fromCharCode(bytes[at + 4], bytes[at + 5], bytes[at + 6], bytes[at + 7]);
        const body = bytes.subarray(at + 8, at + 8 + length);
        if (type === "IHDR") {
            depth = body[8];
            colourType = body[9];
            interlace = body[12];
        } else if (type === "IDAT") {
            compressed.push(body);
        } else if (type === "IEND") {
            break;
        }
        at += 12 + length;
    }
    const channels = colourType === 2 ? 3 : colourType === 6 ? 4 : 0;
    if (depth !== 8 || channels === 0 || interlace !== 0) return 0;
    const raw = zlib.inflateSync(Buffer.concat(compressed));
    const stride = width * channels;
    if (raw.length < height * (stride + 1)) return 0;
    let previous = new Uint8Array(stride), row = new Uint8Array(stride);
    let pos = 0;
    for (let y = 0; y < height; ++y) {
        const filter = raw[pos++];
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? row[x - channels] : 0;
            const b = previous[x];
            const c = x >= channels ? previous[x - channels] : 0;
            let v = raw[pos++];
            if (filter === 1) v += a;
            else if (filter === 2) v += b;
            else if (filter === 3) v += (a + b) >> 1;
            else if (filter === 4) {
                const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
                v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            row[x] = v & 255;
        }
        // B G R A bytes, as the texture holds them.
        const dst = HEAPU8.subarray(out + 4 * y * width, out + 4 * (y + 1) * width);
        for (let x = 0; x < width; ++x) {
            dst[4 * x] = row[channels * x + 2];
            dst[4 * x + 1] = row[channels * x + 1];
            dst[4 * x + 2] = row[channels * x];
            dst[4 * x + 3] = channels === 4 ? row[4 * x + 3] : 255;
        }
        [previous, row] = [row, previous];
    }
    return 1;
});
// clang-format on

}  // namespace

bool DecodePngWithSystem(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint32_t* texels) {
    return DecodeInNode(data, static_cast<int>(size), static_cast<int>(width), static_cast<int>(height), texels) != 0;
}

// PNG pixels decoded by the browser for the web build, which has no libpng.
// createImageBitmap with premultiplyAlpha "none" and colorSpaceConversion
// "none" keeps the bytes as stored, and a WebGL2 texture read back through a
// framebuffer returns them unchanged. (A 2-D canvas would not: it keeps
// premultiplied alpha and changes the colour of every texel that is not
// opaque.)
#include <emscripten.h>

#include <cstdint>

#include "graphics/system_png_decoder.h"

namespace {

// The browser's half of DecodePngWithSystem.
// clang-format off
EM_ASYNC_JS(int, DecodeInBrowser, (const uint8_t* data, int size, int width, int height, uint32_t* out), {
    try {
        const bytes = HEAPU8.slice(data, data + size);
        const bitmap = await createImageBitmap(new Blob([bytes], {type: "image/png"}),
                                               {premultiplyAlpha: "none", colorSpaceConversion: "none"});
        if (bitmap.width !== width || bitmap.height !== height) {
            bitmap.close();
            return 0;
        }
        if (!Module.v3ImageReader) {
            const canvas = typeof OffscreenCanvas !== "undefined" ? new OffscreenCanvas(1, 1)
                                                                  : document.createElement("canvas");
            const gl = canvas.getContext("webgl2", {premultipliedAlpha: false, antialias: false});
            if (!gl) throw new Error("WebGL2 is not available to read images back");
            Module.v3ImageReader = {gl: gl, texture: gl.createTexture(), framebuffer: gl.createFramebuffer()};
        }
        const reader = Module.v3ImageReader;
        const gl = reader.gl;
        gl.bindTexture(gl.TEXTURE_2D, reader.texture);
        gl.pixelStorei(gl.UNPACK_PREMULTIPLY_ALPHA_WEBGL, false);
        gl.pixelStorei(gl.UNPACK_COLORSPACE_CONVERSION_WEBGL, gl.NONE);
        gl.pixelStorei(gl.UNPACK_FLIP_Y_WEBGL, false);
        gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA8, gl.RGBA, gl.UNSIGNED_BYTE, bitmap);
        bitmap.close();
        gl.bindFramebuffer(gl.FRAMEBUFFER, reader.framebuffer);
        gl.framebufferTexture2D(gl.FRAMEBUFFER, gl.COLOR_ATTACHMENT0, gl.TEXTURE_2D, reader.texture, 0);
        if (gl.checkFramebufferStatus(gl.FRAMEBUFFER) !== gl.FRAMEBUFFER_COMPLETE) return 0;
        const rgba = new Uint8Array(width * height * 4);
        // Row 0 of the texture is the image's top row, and readPixels starts there.
        gl.readPixels(0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, rgba);
        // The heap may have grown while the decode was awaited: HEAPU8 is current.
        const dst = HEAPU8.subarray(out, out + rgba.length);
        for (let i = 0; i < rgba.length; i += 4) {
            dst[i] = rgba[i + 2];
            dst[i + 1] = rgba[i + 1];
            dst[i + 2] = rgba[i];
            dst[i + 3] = rgba[i + 3];
        }
        return 1;
    } catch (e) {
        console.error("vantora3: image decode failed: " + e);
        return 0;
    }
});
// clang-format on

}  // namespace

bool DecodePngWithSystem(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint32_t* texels) {
    return DecodeInBrowser(data, static_cast<int>(size), static_cast<int>(width), static_cast<int>(height), texels) !=
           0;
}

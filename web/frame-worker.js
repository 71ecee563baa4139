// The frame worker: draws the game's frames into the page's canvas off the
// main thread. The game's backend (src/platform/browser/web_backend.js)
// starts it, hands it the canvas (transferControlToOffscreen) and then posts
// what each frame changed: the rectangles the game found changed, their
// pixels already converted to the canvas's R G B A. Here they are written
// into a copy of the whole frame and onto the canvas (putImageData's dirty
// rectangle); the copy draws the whole frame again where the canvas lost it.
// The browser's compositor scales the canvas. Needs OffscreenCanvas with a
// 2D context in workers (it says "ready" only where it has one; elsewhere
// the game draws its canvas on the main thread). A classic worker script:
// the page's modules cannot be imported here.
//
// Messages in: {canvas} once; then per frame {width, height, rects (an
// Int32Array: x, y, width, height each), pixels (an ArrayBuffer: each
// rectangle's rows, R G B A, one after another), redraw (the whole frame
// onto the canvas again: the page was shown again), shown (the frame's
// number), TEST_delay, TEST_readBack}; or {TEST_drop, restored}, {TEST_fail}.
// Out: {ready} at start; then per frame {pixels (the buffer back, to be
// filled again), written (pixels put on the canvas), shown, TEST_pixels}.
"use strict";

let context = null;
let image = null; // the whole frame as the canvas should hold it, R G B A

// Draws the whole frame where the canvas lost its pixels; the pixels written.
function drawWhole() {
    context.putImageData(image, 0, 0);
    return image.width * image.height;
}

// Writes one frame's changed rectangles (rects, their pixels one after
// another in pixels) into image and onto the canvas, width x height; all
// of image where redraw or the canvas is new. Returns the pixels written.
function draw(width, height, rects, pixels, redraw) {
    const canvas = context.canvas;
    let whole = redraw;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        whole = true;
    }
    if (!image || image.width !== width || image.height !== height) image = new ImageData(width, height);
    const out = image.data;
    let written = 0;
    for (let r = 0, at = 0; r < rects.length; r += 4) {
        const x = rects[r];
        const y = rects[r + 1];
        const rowBytes = rects[r + 2] * 4;
        for (let row = y, end = y + rects[r + 3]; row < end; ++row, at += rowBytes)
            out.set(pixels.subarray(at, at + rowBytes), (row * width + x) * 4);
        if (whole) continue;
        context.putImageData(image, 0, 0, x, y, rects[r + 2], rects[r + 3]);
        written += rects[r + 2] * rects[r + 3];
    }
    return whole ? drawWhole() : written;
}

// Draws one frame's message and answers it.
function take(message) {
    const {width, height, shown} = message;
    const written = draw(width, height, message.rects, new Uint8Array(message.pixels), message.redraw);
    const reply = {pixels: message.pixels, written, shown};
    const moved = [message.pixels];
    if (message.TEST_readBack) {
        reply.TEST_pixels = context.getImageData(0, 0, width, height).data;
        moved.push(reply.TEST_pixels.buffer);
    }
    postMessage(reply, moved);
}

onmessage = (event) => {
    const message = event.data;
    if (message.canvas) {
        context = message.canvas.getContext("2d", {alpha: false});
        // A context the browser took and gave back starts empty.
        message.canvas.addEventListener("contextrestored", () => {
            if (image) drawWhole();
        });
        return;
    }
    if (message.TEST_drop) {
        // The canvas's pixels gone, as a browser drops a hidden page's; with
        // restored, as a context lost and given back, which says so.
        context.clearRect(0, 0, context.canvas.width, context.canvas.height);
        if (message.restored) context.canvas.dispatchEvent(new Event("contextrestored"));
        return;
    }
    if (message.TEST_fail) throw new Error("TEST_fail: a fault of the frame worker's own");
    // A slow phone's worker, for the tests: the frame is drawn TEST_delay ms
    // later, the thread idle meanwhile (the game sends no other frame until
    // this one is answered).
    if (message.TEST_delay > 0) setTimeout(() => take(message), message.TEST_delay);
    else take(message);
};

// Ready only where a worker can draw into a canvas.
try {
    postMessage({ready: new OffscreenCanvas(1, 1).getContext("2d") !== null});
} catch {
    postMessage({ready: false});
}

// The frame worker: draws the game's frames into the page's canvas off the
// main thread. The page hands it the canvas (transferControlToOffscreen);
// the game's backend (src/platform/browser/web_backend.js) then posts each
// frame it shows, a copy of the game's own pixels. Here each is compared
// with the frame before, tile by tile, and only the tiles that changed are
// converted to the canvas's R G B A and written; the browser's compositor
// scales the canvas. On the main thread a frame then costs one copy.
// Needs OffscreenCanvas with a 2D context in workers (it says "ready" only
// where it has one; elsewhere the page draws its canvas itself). A classic
// worker script: the page's modules cannot be imported here.
//
// Messages in: {canvas} once; then {frame (an ArrayBuffer of width x height
// A R G B values as B G R A bytes, rows packed), width, height, whole (the
// canvas needs all of it: shown again, say), TEST_check, TEST_capture,
// TEST_delay}, or {TEST_loseCanvas}. Out: {ready} at start; then per frame {frame (the buffer
// back, to be filled again), written (pixels written), TEST_wrong,
// TEST_firstWrong, TEST_captured}.
"use strict";

// Changes are looked for in tiles of this many columns by rows, as the
// desktop's presenters do (present/frame_changes.h).
const tileColumns = 64;
const bandRows = 16;

let context = null;
let image = null; // the canvas's frame as written, R G B A
let kept = null; // the frame before, as it came (A R G B values)
let whole = true;

// A R G B (value p) as the canvas's R G B A bytes (little-endian A B G R), opaque.
const canvasPixel = (p) => (0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff)) >>> 0;

// Writes the columns [left, right) of rows [top, bottom) of frame into kept
// and image, converted, and onto the canvas; the pixels written.
function write(frame, width, left, top, right, bottom) {
    const out = new Uint32Array(image.data.buffer);
    for (let y = top; y < bottom; ++y) {
        for (let i = y * width + left, end = y * width + right; i < end; ++i) {
            const p = frame[i];
            kept[i] = p;
            out[i] = canvasPixel(p);
        }
    }
    context.putImageData(image, 0, 0, left, top, right - left, bottom - top);
    return (right - left) * (bottom - top);
}

// Whether the tile's rows [top, bottom) of columns [left, right) are the same in frame and kept.
function same(frame, width, left, top, right, bottom) {
    for (let y = top; y < bottom; ++y) {
        for (let i = y * width + left, end = y * width + right; i < end; ++i) if (frame[i] !== kept[i]) return false;
    }
    return true;
}

// Draws frame (width x height) and gives back the pixels written: all of
// it where whole or new, else the runs of changed tiles of each band.
function draw(frame, width, height) {
    const canvas = context.canvas;
    if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        whole = true;
    }
    if (!image || image.width !== width || image.height !== height) {
        image = new ImageData(width, height);
        kept = new Uint32Array(width * height);
        whole = true;
    }
    if (whole) {
        whole = false;
        return write(frame, width, 0, 0, width, height);
    }
    let written = 0;
    for (let top = 0; top < height; top += bandRows) {
        const bottom = Math.min(top + bandRows, height);
        // A run of changed tiles is written as one rectangle; the step past
        // the last tile ends the last run.
        let runStart = -1;
        for (let left = 0; left < width + tileColumns; left += tileColumns) {
            const right = Math.min(left + tileColumns, width);
            const changed = left < width && !same(frame, width, left, top, right, bottom);
            if (changed && runStart < 0) runStart = left;
            if (!changed && runStart >= 0) {
                written += write(frame, width, runStart, top, Math.min(left, width), bottom);
                runStart = -1;
            }
        }
    }
    return written;
}

// The tests' check: how many pixels of the canvas differ from frame, and where the first is.
function TEST_compare(frame, width, height) {
    const shown = new Uint32Array(context.getImageData(0, 0, width, height).data.buffer);
    let wrong = 0;
    let first = "";
    for (let i = 0; i < width * height; ++i) {
        if (shown[i] !== canvasPixel(frame[i])) {
            if (wrong === 0) first = `${i % width},${Math.floor(i / width)}`;
            wrong += 1;
        }
    }
    return {TEST_wrong: wrong, TEST_firstWrong: first};
}

onmessage = (event) => {
    const message = event.data;
    if (message.canvas) {
        context = message.canvas.getContext("2d", {alpha: false});
        // A context the browser took and gave back starts empty.
        message.canvas.addEventListener("contextrestored", () => {
            whole = true;
        });
        return;
    }
    if (message.TEST_loseCanvas) {
        // As a context lost and given back: empty, and told so.
        context.clearRect(0, 0, context.canvas.width, context.canvas.height);
        context.canvas.dispatchEvent(new Event("contextrestored"));
        return;
    }
    if (message.TEST_delay > 0) {
        // A slow phone's worker, for the tests: frames come faster than it draws.
        const until = performance.now() + message.TEST_delay;
        while (performance.now() < until);
    }
    const {width, height} = message;
    const frame = new Uint32Array(message.frame);
    if (message.whole) whole = true;
    const reply = {frame: message.frame, written: draw(frame, width, height)};
    if (message.TEST_check) Object.assign(reply, TEST_compare(frame, width, height));
    if (message.TEST_capture) reply.TEST_captured = context.getImageData(0, 0, width, height).data;
    postMessage(reply, [message.frame]);
};

// Ready only where a worker can draw into a canvas.
try {
    postMessage({ready: new OffscreenCanvas(1, 1).getContext("2d") !== null});
} catch {
    postMessage({ready: false});
}

// The pause sign: while the game is paused the picture lies dimmed under a
// pause sign, an element of its own over the canvas, so the canvas keeps the
// game's pixels exactly. Needs the markup of index.html and the canvas's
// place (layout.js); the game shows and takes it down (link.showPaused).
import {$} from "./dom.js";

let lastFrame = null;

// Shows (true) or takes down the sign; frameCanvas: the last frame shown, to
// draw again when the canvas is resized (and so cleared) while paused.
export function showPaused(paused, frameCanvas) {
    $("paused").hidden = !paused;
    lastFrame = paused ? frameCanvas : null;
    place();
}

// The sign covers the canvas exactly; a resized canvas gets the last frame back.
function place() {
    const sign = $("paused");
    const screen = $("screen");
    if (sign.hidden) return;
    for (const side of ["left", "top", "width", "height"]) sign.style[side] = screen.style[side];
    if (lastFrame && screen.width > 0) {
        screen.getContext("2d", {alpha: false}).drawImage(lastFrame, 0, 0, screen.width, screen.height);
    }
}

// Keeps the sign over the canvas whenever layout.js moves or resizes it.
export function startPauseSign() {
    new ResizeObserver(place).observe($("screen"));
    window.addEventListener("resize", place);
}

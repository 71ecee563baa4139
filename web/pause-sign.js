// The pause sign: while the game is paused the picture lies dimmed under a
// pause sign, an element of its own over the canvas, so the canvas keeps the
// game's pixels exactly. Needs the markup of index.html and the canvas's
// place (layout.js); the game shows and takes it down (link.showPaused).
import {$} from "./dom.js";

// Shows (true) or takes down the sign.
export function showPaused(paused) {
    $("paused").hidden = !paused;
    place();
}

// The sign covers the canvas exactly. (The canvas keeps the frame's own
// size whatever its place, so a new place leaves its pixels as they are.)
function place() {
    const sign = $("paused");
    const screen = $("screen");
    if (sign.hidden) return;
    for (const side of ["left", "top", "width", "height"]) sign.style[side] = screen.style[side];
}

// Keeps the sign over the canvas whenever layout.js moves or resizes it.
export function startPauseSign() {
    new ResizeObserver(place).observe($("screen"));
    window.addEventListener("resize", place);
}

// The pause sign: while the game is paused the picture lies dimmed under a
// pause sign, an element of its own over the canvas, so the canvas keeps the
// game's pixels exactly. Needs the markup of index.html and style.css (which
// places the sign where layout.js places the picture); the game shows and
// takes it down (link.showPaused).
import {$} from "./dom.js";

// Shows (true) or takes down the sign.
export function showPaused(paused) {
    $("paused").hidden = !paused;
}

// Where the picture and the controls go: the canvas covers the largest 4:3
// area of the stage on whole device pixels, laid out again whenever the
// stage's size changes, whatever changed it; the touch controls fit around
// it; and full screen (button, Alt+Enter, F11) and the small screens' menu.
// Needs the markup of index.html and style.css, which places the canvas and
// the pause sign where the stage's --picture-* properties say; touch.js
// calls layout() when its controls show.
import {$} from "./dom.js";

const frameWidth = 1024;
const frameHeight = 768;

// The canvas holds the frame at its own size; the compositor scales it to
// the area laid out here, in whole device pixels: each frame pixel a square
// of them at a whole-number factor (pixelated), smoothly otherwise. With the touch controls on a stage
// taller than 4:3 (a phone upright) the picture sits at the top and the
// controls below it; on a wider one they lie over the bars beside it, or over
// its lower corners where the bars are narrow.
const toolHeight = 52;
const controlMargin = 12;
const controlLargest = 180;
const controlSmallest = 96;
export function layout() {
    const stage = $("stage");
    const dpr = window.devicePixelRatio || 1;
    const w = stage.clientWidth;
    const h = stage.clientHeight;
    const scale = Math.min(w / frameWidth, h / frameHeight);
    const pw = Math.max(1, Math.round(frameWidth * scale * dpr));
    const ph = Math.max(1, Math.round(frameHeight * scale * dpr));
    const upright = w * frameHeight < h * frameWidth;
    const touching = document.body.classList.contains("touch");
    const top = upright && touching ? 0 : Math.round((h * dpr - ph) / 2) / dpr;
    // The picture's place is the stage's, so that whatever lies over the
    // canvas (the pause sign), or takes its place, is placed with it.
    stage.classList.toggle("whole-factor", pw % frameWidth === 0 && ph % frameHeight === 0);
    stage.style.setProperty("--picture-width", pw / dpr + "px");
    stage.style.setProperty("--picture-height", ph / dpr + "px");
    stage.style.setProperty("--picture-left", Math.round((w * dpr - pw) / 2) / dpr + "px");
    stage.style.setProperty("--picture-top", top + "px");

    const below = h - top - ph / dpr;
    const toolTop = upright && below >= toolHeight ? top + ph / dpr + 4 : 8;
    const room = upright ? Math.min(w / 2, below - toolHeight) : (w - pw / dpr) / 2;
    const size = Math.max(controlSmallest, Math.min(controlLargest, room - 2 * controlMargin));
    stage.style.setProperty("--tool-top", toolTop + "px");
    stage.style.setProperty("--control-size", size + "px");
    stage.style.setProperty("--control-side", controlMargin + "px");
    stage.style.setProperty("--control-bottom", (upright ? 3 : 1) * controlMargin + "px");
}

// Whether the page runs on a phone or tablet (touch seen, or a coarse pointer).
const isPhone = () => document.body.classList.contains("touch") || matchMedia("(pointer: coarse)").matches;

// Full screen holds the stage alone (the page's bars stay out).
function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if ($("stage").requestFullscreen)
        $("stage")
            .requestFullscreen()
            .catch(() => {});
    $("screen").focus();
}

// Calls layout() when the device pixels to the CSS pixel change without a
// resize (the window moved to another screen), and keeps watching.
function watchPixelRatio() {
    matchMedia(`(resolution: ${window.devicePixelRatio || 1}dppx)`).addEventListener(
        "change",
        () => {
            layout();
            watchPixelRatio();
        },
        {once: true},
    );
}

// Lays the stage out now and whenever its size changes (the window, full
// screen, the lists below it growing, the header wrapping, the replay viewer
// opening) or its screen's pixel ratio does; wires the full-screen button
// and keys and the small screens' menu.
export function startLayout() {
    new ResizeObserver(layout).observe($("stage"));
    // A new pixel ratio may leave the stage's size in CSS pixels as it was.
    window.addEventListener("resize", layout);
    watchPixelRatio();
    layout();

    // On a phone, full screen also turns the game to landscape where the
    // browser allows it; where it does not, nothing is said. (window.screen:
    // the display, not the canvas.)
    document.addEventListener("fullscreenchange", () => {
        try {
            const orientation = window.screen.orientation;
            if (document.fullscreenElement && isPhone()) orientation.lock("landscape").catch(() => {});
            else if (!document.fullscreenElement) orientation.unlock();
        } catch {
            // no orientation lock here
        }
    });

    $("fullscreen").addEventListener("click", toggleFullScreen);
    // The desktop's full-screen keys do the same in the page (F11 would
    // otherwise give the whole browser window, bars and all).
    window.addEventListener("keydown", (e) => {
        if (e.repeat || !(e.code === "F11" || (e.altKey && (e.code === "Enter" || e.code === "NumpadEnter")))) return;
        e.preventDefault();
        toggleFullScreen();
    });

    $("menu").addEventListener("click", () => {
        const open = document.body.classList.toggle("menu-open");
        $("menu").setAttribute("aria-expanded", String(open));
    });
    $("stage").addEventListener("contextmenu", (e) => e.preventDefault());
}

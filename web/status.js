// The page's notices over the stage: the loading progress, a problem that
// stops the game (an unfit browser, a file the server lacks, a crash), and
// the box shown once the game has ended. Needs the markup of index.html.
import {$} from "./dom.js";

// Makes the end box's button offer another game.
export function startStatus() {
    $("restart").addEventListener("click", () => location.reload());
}

// What the game needs and this browser lacks (WebAssembly, a canvas, WebGL2
// for reading the images back); empty when it can run.
export function missingFeatures() {
    const missing = [];
    if (typeof WebAssembly !== "object") missing.push("WebAssembly");
    // A canvas of its own: the game's makes its context opaque, at its first frame.
    const canvas = document.createElement("canvas");
    if (!canvas.getContext || !canvas.getContext("2d")) missing.push("the canvas element");
    if (!document.createElement("canvas").getContext("webgl2")) missing.push("WebGL2");
    return missing;
}

// Shows text in place of the game.
export function showProblem(text) {
    const box = $("problem");
    box.textContent = text;
    box.hidden = false;
    $("status").hidden = true;
}

// Emscripten's loading progress: "Downloading data... (12/34)".
export function setStatus(text) {
    const match = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text);
    if (match) {
        $("progress").max = Number(match[2]);
        $("progress").value = Number(match[1]);
    }
    if (text) $("status-text").textContent = text.replace(/\s*\(.*\)$/, "") || "Loading\u2026";
}

// Takes the loading notice down, once the game runs.
export function hideStatus() {
    $("status").hidden = true;
}

// The game has ended with code: the box offers another game.
export function showEnded(code) {
    $("ended").hidden = false;
    $("ended").dataset.code = String(code);
}

// Whether the end box shows.
export const ended = () => !$("ended").hidden;

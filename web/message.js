// Message boxes the game raises: a dialog in the page (the game keeps
// running) with the lines the game wrote to stderr just before, which say
// what went wrong. Needs the markup of index.html.
import {$} from "./dom.js";

// The game's latest lines on stderr, at most keptErrors of them.
const keptErrors = 20;
const recentErrors = [];

// Notes one line the game wrote to stderr (emscripten's printErr).
export function noteError(text) {
    console.error(text);
    recentErrors.push(text);
    if (recentErrors.length > keptErrors) recentErrors.shift();
}

// The game's latest lines on stderr, oldest first.
export const recentErrorLines = () => recentErrors.slice();

// Shows a message box; one already open takes the new text.
export function showMessage(caption, text) {
    $("message-caption").textContent = caption;
    $("message-text").textContent = text;
    $("message-details").textContent = recentErrors.join("\n");
    const dialog = $("message");
    if (!dialog.open) dialog.show();
}

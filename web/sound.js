// The speaker buttons (one in the header beside full screen, one among the
// touch controls): each mutes or unmutes the game's sound, as M does, and
// both show whether it is muted, whichever changed it. The audio itself
// lives in the game's backend; it begins at the page's first key, touch or
// click. Needs the markup of index.html (which shows the sound on at first)
// and the game's export _v3_ToggleMute; the mute is not kept between runs.
import {$} from "./dom.js";

const buttonIds = ["mute", "touch-mute"];

// Shows the sound's state on both buttons (the link's showMuted: the game
// calls it whenever the mute changes, by M or by a button).
export function showMuted(muted) {
    for (const id of buttonIds) {
        $(id).setAttribute("aria-pressed", muted ? "true" : "false");
        $(id).setAttribute("aria-label", muted ? "Sound off" : "Sound on");
    }
}

// Makes the buttons toggle the sound of the game Module runs; the canvas
// keeps the keys afterwards.
export function startSoundButtons(Module) {
    for (const id of buttonIds) {
        $(id).addEventListener("click", () => {
            if (typeof Module._v3_ToggleMute !== "function") return;
            Module._v3_ToggleMute();
            $("screen").focus();
        });
    }
}

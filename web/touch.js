// The touch controls: a stick and buttons on the stage that act as one more
// gamepad, shown once the page sees a touch and hidden again when the keyboard
// or a pad is used. Needs the markup of index.html; the game reads readTouch().
import {$} from "./dom.js";
import {layout} from "./layout.js";

// The game reads the controls once a frame in a Gamepad's shape (standard
// button order, the left stick's axes), so they give the same keys, held
// state and repeats as a pad. Every finger (pointer) holds what it went down
// on; lifted, cancelled or off the page, it lets go. A press shorter than a
// frame is still seen once.
const pointers = new Map(); // pointer id -> {button} or {stick: true, x, y}, and seen (read by the game)
const pending = []; // released before the game saw them
const pad = {connected: true, buttons: Array.from({length: 17}, () => ({pressed: false})), axes: [0, 0]};
let move = null; // the stick's element
let touchButtons = []; // the buttons' elements, each with its pad button

// The controls as a pad, for the game (the link's readTouch).
export function readTouch() {
    for (const b of pad.buttons) b.pressed = false;
    pad.axes[0] = pad.axes[1] = 0;
    for (const held of [...pending, ...pointers.values()]) {
        held.seen = true;
        if (held.stick) {
            pad.axes[0] = held.x;
            pad.axes[1] = held.y;
        } else {
            pad.buttons[held.button].pressed = true;
        }
    }
    pending.length = 0;
    return pad;
}

function showHeld() {
    const stick = [...pointers.values()].find((p) => p.stick);
    const travel = move.clientWidth * 0.3;
    move.style.setProperty("--knob-x", (stick ? stick.x * travel : 0) + "px");
    move.style.setProperty("--knob-y", (stick ? stick.y * travel : 0) + "px");
    move.classList.toggle("held", !!stick);
    for (const el of touchButtons) {
        const n = Number(el.dataset.padButton);
        el.classList.toggle(
            "held",
            [...pointers.values()].some((p) => p.button === n),
        );
    }
}

// The stick's lean: the finger's offset from the control's centre, full at
// 60% of its radius; the game applies the pads' dead zone.
function lean(held, e) {
    const box = move.getBoundingClientRect();
    const full = box.width * 0.3;
    const clamp = (v) => Math.max(-1, Math.min(1, v));
    held.x = clamp((e.clientX - box.left - box.width / 2) / full);
    held.y = clamp((e.clientY - box.top - box.height / 2) / full);
    held.seen = false;
}

function release(id) {
    const held = pointers.get(id);
    if (!held) return;
    pointers.delete(id);
    if (!held.seen) pending.push(held);
    showHeld();
}

function releaseAll() {
    for (const id of [...pointers.keys()]) release(id);
}

// Shown on the first touch (or from the start with a coarse pointer), hidden
// again once the keyboard or a gamepad is used.
function showTouch(on) {
    if (document.body.classList.contains("touch") === on) return;
    if (!on) releaseAll();
    document.body.classList.toggle("touch", on);
    layout();
}

function padInUse() {
    if (typeof navigator.getGamepads !== "function") return false;
    return Array.from(navigator.getGamepads()).some(
        (p) => p && p.connected && (p.buttons.some((b) => b.pressed) || p.axes.some((a) => Math.abs(a) > 0.5)),
    );
}

// Makes the controls follow the fingers, and shows or hides them by what the
// player uses; the stage is laid out already (layout.js).
export function startTouch() {
    move = $("touch-move");
    touchButtons = Array.from(document.querySelectorAll("#stage [data-pad-button]"));
    for (const el of [move, ...touchButtons]) {
        el.addEventListener("pointerdown", (e) => {
            e.preventDefault();
            try {
                el.setPointerCapture(e.pointerId);
            } catch {
                // a pointer already gone
            }
            const held = el === move ? {stick: true, x: 0, y: 0} : {button: Number(el.dataset.padButton)};
            pointers.set(e.pointerId, held);
            if (held.stick) lean(held, e);
            showHeld();
        });
        el.addEventListener("pointermove", (e) => {
            const held = pointers.get(e.pointerId);
            if (!held) return;
            if (e.clientX < 0 || e.clientY < 0 || e.clientX >= innerWidth || e.clientY >= innerHeight) {
                release(e.pointerId); // slid off the page
                return;
            }
            if (held.stick) {
                lean(held, e);
                showHeld();
            }
        });
        for (const type of ["pointerup", "pointercancel", "lostpointercapture"])
            el.addEventListener(type, (e) => release(e.pointerId));
    }

    window.addEventListener(
        "pointerdown",
        (e) => {
            if (e.pointerType === "touch") showTouch(true);
        },
        true,
    );
    window.addEventListener("touchstart", () => showTouch(true), {capture: true, passive: true});
    window.addEventListener("keydown", () => showTouch(false), true);
    if (matchMedia("(pointer: coarse)").matches) showTouch(true);
    window.addEventListener("blur", releaseAll);
    document.addEventListener("visibilitychange", () => {
        if (document.hidden) releaseAll();
    });
    setInterval(() => {
        if (padInUse()) showTouch(false);
    }, 250);
}

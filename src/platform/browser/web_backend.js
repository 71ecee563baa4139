// The browser backend's JavaScript half, an emscripten library (linked with
// --js-library): keyboard, gamepads, touch and the page's visibility in,
// frames (to the page's frame worker, or their changed rectangles into the
// canvas here) and the pause sign out, the page's hold on the game, the
// paused game's wait for input, message boxes, the cursor, the rumble and
// the tests' clocks; the sound is its own library beside it (web_audio.js).
// It talks to the page only through Module.v3Link, the object
// web/game-link.js describes member by member; its own state (the key
// queue, the frame's canvas) stays here, in v3Backend.
"use strict";

mergeInto(LibraryManager.library, {
    $v3Backend: {
        // The types of the events below, by name: web_backend.cpp's
        // WebEventType gives each the same number
        // (tests/web/event_types_test.mjs holds the two together).
        eventType: {keyDown: 1, keyUp: 2, focusLost: 3, hidden: 4, shown: 5, focusBack: 6},
        // [type, virtual key, repeat, performance.now()] events the listeners
        // queued for PumpEvents; queue() also wakes a paused game's wait.
        events: [],
        queue: (type, vk = 0, repeat = 0) => {
            v3Backend.events.push([type, vk, repeat, performance.now()]);
            v3Backend.wake();
        },
        // Ends WebWaitForInput's sleep (a no-op when it is not sleeping).
        wake: () => {},
        listening: false,
        // Where frames go: {canvas, context, image (an ImageData that views
        // the heap), buffer and address (what it views), whole (the canvas
        // needs the whole frame next)}.
        shown: null,
        // Where the page's frame worker draws the frames instead (WebPostFrame):
        // {worker, free (buffers it gave back), inWorker (frames posted and
        // not yet back), waiting (the newest frame, {frame, width, height,
        // capture}, while one is in the worker), whole (it must draw all of
        // the next one)}; null where frames are drawn here (WebPresent);
        // undefined until the first frame decides, for good (a canvas handed
        // to a worker cannot be drawn here again).
        offThread: undefined,
        // Hands the page's canvas to its frame worker (link.frameWorker) if
        // it has one: the state above, or null.
        handOver: (link) => {
            const worker = link.frameWorker;
            const canvas = link.canvas;
            if (!worker || !canvas || typeof canvas.transferControlToOffscreen !== "function") return null;
            let offscreen = null;
            try {
                offscreen = canvas.transferControlToOffscreen();
            } catch {
                return null; // drawn here already
            }
            const off = {worker, free: [], inWorker: 0, waiting: null, whole: true};
            worker.postMessage({canvas: offscreen}, [offscreen]);
            worker.onmessage = (event) => {
                const reply = event.data;
                off.inWorker -= 1;
                off.free.push(reply.frame);
                if (reply.TEST_captured) link.TEST_capturedFrame = reply.TEST_captured;
                if (typeof link.TEST_onDrawn === "function") link.TEST_onDrawn(reply);
                if (off.waiting) {
                    v3Backend.post(off, off.waiting);
                    off.waiting = null;
                }
            };
            // A page shown again may have had its canvas's memory dropped.
            document.addEventListener("visibilitychange", () => {
                off.whole = true;
            });
            link.frameCanvas = canvas;
            link.framesOffThread = true;
            return off;
        },
        // Posts a frame ({frame, width, height, capture}) to the frame worker.
        post: (off, {frame, width, height, capture}) => {
            const link = v3Backend.link();
            off.worker.postMessage(
                {
                    frame,
                    width,
                    height,
                    whole: off.whole,
                    TEST_check: link.TEST_checkCanvas,
                    TEST_capture: capture,
                    TEST_delay: link.TEST_frameWorkerDelay,
                },
                [frame],
            );
            off.inWorker += 1;
            off.whole = false;
        },
        // The page's side; a page without one (none here) gets an empty link.
        link: () => Module.v3Link || (Module.v3Link = {}),
    },

    // Installs the page's keyboard, focus and visibility listeners, once. DOM
    // key codes map to the virtual keys the desktop's keyboard gives (a key
    // more is a line more in vkByCode); the game's own keys do not also
    // scroll the page, open the browser's help (F1) or press a focused
    // button (Space). The page hidden and shown again are events of their own.
    WebStartInput__deps: ["$v3Backend"],
    WebStartInput: function () {
        if (v3Backend.listening) return;
        v3Backend.listening = true;
        const vkByCode = {
            Escape: 0x1b,
            Space: 0x20,
            ArrowLeft: 0x25,
            ArrowUp: 0x26,
            ArrowRight: 0x27,
            ArrowDown: 0x28,
            Backspace: 0x08,
            Tab: 0x09,
            Enter: 0x0d,
            NumpadEnter: 0x0d,
            ShiftLeft: 0x10,
            ShiftRight: 0x10,
            ControlLeft: 0x11,
            ControlRight: 0x11,
            AltLeft: 0x12,
            AltRight: 0x12,
            Pause: 0x13,
            CapsLock: 0x14,
            PageUp: 0x21,
            PageDown: 0x22,
            End: 0x23,
            Home: 0x24,
            Insert: 0x2d,
            Delete: 0x2e,
        };
        for (let i = 0; i < 26; ++i) vkByCode["Key" + String.fromCharCode(65 + i)] = 65 + i;
        for (let i = 0; i < 10; ++i) {
            vkByCode["Digit" + i] = 0x30 + i;
            vkByCode["Numpad" + i] = 0x60 + i;
        }
        for (let i = 1; i <= 12; ++i) vkByCode["F" + i] = 0x6f + i;
        const gameKeys = new Set([0x1b, 0x20, 0x25, 0x26, 0x27, 0x28, 0x70]);
        // (No destructuring here: this emscripten's minifier drops it.)
        const queue = v3Backend.queue;
        const eventType = v3Backend.eventType;
        const onKey = (down) => (e) => {
            const vk = vkByCode[e.code] || 0;
            if (vk === 0) return;
            if (gameKeys.has(vk)) e.preventDefault();
            queue(down ? eventType.keyDown : eventType.keyUp, vk, down && e.repeat ? 1 : 0);
        };
        window.addEventListener("keydown", onKey(true));
        window.addEventListener("keyup", onKey(false));
        // The page's focus gone and back: the backend lets go of every key
        // (a key released elsewhere never reports its release) and ignores
        // the pads meanwhile, as on every system.
        window.addEventListener("blur", () => queue(eventType.focusLost));
        window.addEventListener("focus", () => queue(eventType.focusBack));
        // Shown again with the focus (the player came back to the tab): no
        // focus event need follow.
        document.addEventListener("visibilitychange", () => {
            queue(document.hidden ? eventType.hidden : eventType.shown);
            if (!document.hidden && document.hasFocus()) queue(eventType.focusBack);
        });
        if (document.hidden) queue(eventType.hidden);
        // A touch control pressed or let go: a paused game reads the controls anew.
        for (const type of ["pointerdown", "pointerup", "pointercancel"])
            window.addEventListener(type, () => v3Backend.wake(), true);
    },

    // Reads pad index of the Gamepad API, or with touch set the page's touch
    // controls (link.readTouch gives them in a Gamepad's shape): the pressed
    // state of the first buttons (in the standard layout's order, 0 past the
    // pad's own) and the left stick's two axes. 0 when no pad is connected there.
    WebReadGamepad__deps: ["$v3Backend"],
    WebReadGamepad: function (index, touch, buttons, buttonCount, axes) {
        let pad = null;
        if (touch) {
            const link = v3Backend.link();
            if (typeof link.readTouch === "function") pad = link.readTouch();
        } else if (typeof navigator.getGamepads === "function") {
            pad = navigator.getGamepads()[index];
        }
        if (!pad || !pad.connected) return 0;
        for (let i = 0; i < buttonCount; ++i)
            HEAP32[(buttons >> 2) + i] = i < pad.buttons.length && pad.buttons[i].pressed ? 1 : 0;
        HEAPF32[axes >> 2] = pad.axes.length > 0 ? pad.axes[0] : 0;
        HEAPF32[(axes >> 2) + 1] = pad.axes.length > 1 ? pad.axes[1] : 0;
        return 1;
    },

    // The next queued event into out[0..2] (type, virtual key, repeat) and
    // the time it came (performance.now()) into atMs; 0 when none is left.
    WebNextEvent__deps: ["$v3Backend"],
    WebNextEvent: function (out, atMs) {
        const e = v3Backend.events.shift();
        if (!e) return 0;
        HEAP32[out >> 2] = e[0];
        HEAP32[(out >> 2) + 1] = e[1];
        HEAP32[(out >> 2) + 2] = e[2];
        HEAPF64[atMs >> 3] = e[3];
        return 1;
    },

    // 1 while the page holds the game where it is (link.held: its replay
    // viewer lies over it), else 0; read at every pump, and once a frame
    // while held.
    WebHeld__deps: ["$v3Backend"],
    WebHeld: function () {
        return v3Backend.link().held ? 1 : 0;
    },

    // Shows one frame of R G B A bytes (rgba, width x height, tightly packed,
    // in the heap) in the page's canvas (link.canvas, or one of its own), of
    // the frame's own size, through an ImageData that views the heap: only
    // its rectCount changed rectangles (rects: x, y, width, height each, int32
    // in the heap) are written, or the whole frame where the canvas is new,
    // resized, given back after a loss or the page shown again. The page
    // sizes the canvas on the screen, and the compositor scales it.
    WebPresent__deps: ["$v3Backend"],
    WebPresent: function (rgba, width, height, rects, rectCount) {
        const link = v3Backend.link();
        const canvas = link.canvas || (v3Backend.shown ? v3Backend.shown.canvas : document.createElement("canvas"));
        let shown = v3Backend.shown;
        if (!shown || shown.canvas !== canvas) {
            shown = {canvas, context: canvas.getContext("2d", {alpha: false}), whole: true};
            const again = () => {
                shown.whole = true;
            };
            // A context the browser took and gave back starts empty; a page
            // shown again may have had its canvas's memory dropped.
            canvas.addEventListener("contextrestored", again);
            document.addEventListener("visibilitychange", again);
            v3Backend.shown = shown;
            link.frameCanvas = canvas;
        }
        if (canvas.width !== width || canvas.height !== height) {
            canvas.width = width;
            canvas.height = height;
            shown.whole = true;
        }
        // A growing heap replaces its buffer, and with it the view.
        if (
            !shown.image ||
            shown.buffer !== HEAPU8.buffer ||
            shown.address !== rgba ||
            shown.image.width !== width ||
            shown.image.height !== height
        ) {
            shown.buffer = HEAPU8.buffer;
            shown.address = rgba;
            shown.image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
        }
        if (shown.whole) {
            shown.context.putImageData(shown.image, 0, 0);
            shown.whole = false;
        } else {
            for (let i = 0, r = rects >> 2; i < rectCount; ++i, r += 4)
                shown.context.putImageData(shown.image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
        }
        link.presentCount = (link.presentCount || 0) + 1;
        // Test pages ask for one presented frame's exact pixels.
        if (link.TEST_captureFrame === link.presentCount) link.TEST_capturedFrame = shown.image.data.slice();
    },

    // Hands one frame (the game's A R G B values as B G R A bytes, width x
    // height, rows pitchPixels apart, in the heap) to the page's frame
    // worker, a copy of it, if the page has one: 1, or 0 where the frames
    // are drawn here (WebPresent). The worker draws what changed, one frame
    // at a time: a frame shown meanwhile waits, replaced by any newer one
    // (the worker compares whole frames, so none need be drawn in between).
    WebPostFrame__deps: ["$v3Backend"],
    WebPostFrame: function (pixels, width, height, pitchPixels) {
        const link = v3Backend.link();
        if (v3Backend.offThread === undefined) v3Backend.offThread = v3Backend.handOver(link);
        const off = v3Backend.offThread;
        if (!off) return 0;
        const size = width * height * 4;
        let frame = off.waiting ? off.waiting.frame : off.free.pop();
        if (!frame || frame.byteLength !== size) frame = new ArrayBuffer(size);
        const bytes = new Uint8Array(frame);
        if (pitchPixels === width) {
            bytes.set(HEAPU8.subarray(pixels, pixels + size));
        } else {
            for (let y = 0; y < height; ++y) {
                const row = pixels + y * pitchPixels * 4;
                bytes.set(HEAPU8.subarray(row, row + width * 4), y * width * 4);
            }
        }
        link.presentCount = (link.presentCount || 0) + 1;
        const shown = {frame, width, height, capture: link.TEST_captureFrame === link.presentCount};
        if (off.inWorker === 0) {
            off.waiting = null;
            v3Backend.post(off, shown);
        } else {
            off.waiting = shown;
        }
        return 1;
    },

    // Test pages watch every frame shown: link.TEST_onPresent, where set, is
    // called with the page's canvas and the game's own frame (its A R G B
    // values as B G R A bytes, width x height, rows pitchPixels apart; a
    // view of the heap, valid during the call).
    TEST_WebPresented__deps: ["$v3Backend"],
    TEST_WebPresented: function (pixels, width, height, pitchPixels) {
        const link = v3Backend.link();
        if (typeof link.TEST_onPresent !== "function") return;
        link.TEST_onPresent(link.frameCanvas, {
            bytes: new Uint8Array(HEAPU8.buffer, pixels, pitchPixels * height * 4),
            width,
            height,
            pitchPixels,
        });
    },

    // Gives the thread back to the browser until its next animation frame
    // (an ASYNCIFY import: the build lists it in ASYNCIFY_IMPORTS).
    WebWaitForAnimationFrame__deps: ["$Asyncify"],
    WebWaitForAnimationFrame: function () {
        return Asyncify.handleSleep((wakeUp) => requestAnimationFrame(() => wakeUp()));
    },

    // Gives the thread back to the browser until an event is queued or a
    // control touched, or timeoutMs pass (the backend's paused wait: short
    // with a gamepad connected, whose buttons send no events): a paused game
    // sleeps here (an ASYNCIFY import: the build lists it in ASYNCIFY_IMPORTS).
    WebWaitForInput__deps: ["$v3Backend", "$Asyncify"],
    WebWaitForInput: function (timeoutMs) {
        return Asyncify.handleSleep((wakeUp) => {
            let timer = 0;
            const wake = () => {
                v3Backend.wake = () => {};
                clearTimeout(timer);
                wakeUp();
            };
            if (v3Backend.events.length > 0) {
                wakeUp();
                return;
            }
            v3Backend.wake = wake;
            timer = setTimeout(wake, timeoutMs);
        });
    },

    // Shows (1) or takes down (0) the page's pause sign over the picture
    // (link.showPaused); the canvas's pixels stay the game's.
    WebSetPaused__deps: ["$v3Backend"],
    WebSetPaused: function (paused) {
        const link = v3Backend.link();
        if (typeof link.showPaused === "function") link.showPaused(paused !== 0);
    },

    // Keeps the screen on (1: a game is played and runs) or lets it sleep
    // (0), through the page's wake lock (link.keepScreenOn).
    WebKeepScreenOn__deps: ["$v3Backend"],
    WebKeepScreenOn: function (on) {
        const link = v3Backend.link();
        if (typeof link.keepScreenOn === "function") link.keepScreenOn(on !== 0);
    },

    // A message box: in the page (link.showMessage) and on the console. The
    // texts are Windows-1252 bytes.
    WebShowMessageBox__deps: ["$v3Backend"],
    WebShowMessageBox: function (caption, text) {
        const decode = (p) => {
            let end = p;
            while (HEAPU8[end] !== 0) ++end;
            return new TextDecoder("windows-1252").decode(HEAPU8.slice(p, end));
        };
        const c = decode(caption);
        const t = decode(text);
        console.log("vantora3 message box: " + c + ": " + t);
        const link = v3Backend.link();
        if (typeof link.showMessage === "function") link.showMessage(c, t);
    },

    WebSetCursorVisible__deps: ["$v3Backend"],
    WebSetCursorVisible: function (visible) {
        const screen = v3Backend.link().canvas;
        if (screen) screen.style.cursor = visible ? "" : "none";
    },

    // A hit felt, for ms milliseconds as on every system: each connected
    // gamepad that can rumbles, its strong and weak motors at strong and
    // weak (0..1); on a touch device that can vibrate, a vibration.
    WebRumble: function (ms, strong, weak) {
        const pads = typeof navigator.getGamepads === "function" ? Array.from(navigator.getGamepads()) : [];
        for (const pad of pads) {
            const actuator = pad && pad.connected ? pad.vibrationActuator : null;
            // A pad that cannot refuses; the promise's refusal is no error of ours.
            if (actuator && typeof actuator.playEffect === "function")
                actuator
                    .playEffect("dual-rumble", {duration: ms, strongMagnitude: strong, weakMagnitude: weak})
                    .catch(() => {});
        }
        if (typeof navigator.vibrate === "function" && navigator.maxTouchPoints > 0) navigator.vibrate(ms);
    },

    // Test pages fix the clocks: the counter then advances one 60 Hz frame
    // per present from 0, and timeGetTime stays at TEST_milliseconds.
    TEST_WebDrivenClock__deps: ["$v3Backend"],
    TEST_WebDrivenClock: function () {
        return v3Backend.link().TEST_drivenClock ? 1 : 0;
    },
    TEST_WebMilliseconds__deps: ["$v3Backend"],
    TEST_WebMilliseconds: function () {
        return v3Backend.link().TEST_milliseconds || 0;
    },
});

// The browser backend's JavaScript half, an emscripten library (linked with
// --js-library): keyboard, gamepads, touch and the page's visibility in,
// the picture (the game's frames into the page's canvas, here or through
// the page's frame worker, whose whole life is here) and the pause sign
// out, the page's hold on the game, the paused game's wait for input,
// message boxes, the cursor, the rumble and the tests' clocks; the sound is
// its own library beside it (web_audio.js). It talks to the page only
// through Module.v3Link, the object web/game-link.js describes member by
// member; its own state (the key queue, the picture's) stays here, in
// v3Backend.
"use strict";

mergeInto(LibraryManager.library, {
    $v3Backend__postset: "v3Backend.startPicture();",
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

        // The picture. Each frame comes to WebPresent converted to the
        // canvas's R G B A, whole in the heap, with the rectangles that
        // changed since the frame before; those go into the page's canvas
        // (link.canvas), here or through the frame worker.
        // The newest frame: {rgba (its address in the heap), width, height}.
        latest: null,
        // Drawing here: {canvas, context, image (an ImageData that views the
        // heap), buffer and address (what it views)}.
        shown: null,
        // The page's frame worker (link.frameWorkerScript, web/frame-worker.js)
        // from the game's start: {worker, ready (it can draw a canvas),
        // handed (the canvas is its), busy (a frame is in it), waiting (a
        // frame shown meanwhile), rects (x, y, width, height each: what
        // changed since the frame it has), whole (it needs all of the next
        // one), redraw (it draws its whole frame again), free (the buffers it
        // gave back), width, height, shown (the newest frame's number)}; null
        // where the frames are drawn here. The first frame decides: a worker
        // not ready then is ended, and a canvas once drawn here stays here.
        frameWorker: null,
        // Whether the page can hand its canvas to a worker.
        workersDraw: () =>
            typeof OffscreenCanvas !== "undefined" &&
            typeof HTMLCanvasElement.prototype.transferControlToOffscreen === "function",

        // Starts the frame worker where the page has one and the browser can
        // hand it the canvas, and draws the whole frame again whenever the
        // page is shown again (a hidden page's canvas may have lost its
        // pixels); the game's tests get their hooks on the picture.
        startPicture: () => {
            const link = v3Backend.link();
            link.TEST_dropCanvas = v3Backend.TEST_dropCanvas;
            link.TEST_failFrameWorker = v3Backend.TEST_failFrameWorker;
            document.addEventListener("visibilitychange", () => {
                if (!document.hidden) v3Backend.redraw();
            });
            if (!link.frameWorkerScript || !v3Backend.workersDraw()) return;
            const fw = {
                worker: new Worker(link.frameWorkerScript),
                ready: false,
                handed: false,
                busy: false,
                waiting: false,
                rects: [],
                whole: true,
                redraw: false,
                free: [],
                width: 0,
                height: 0,
                shown: 0,
            };
            v3Backend.frameWorker = fw;
            fw.worker.onmessage = (event) => {
                const reply = event.data;
                if (!("ready" in reply)) v3Backend.drawn(fw, reply);
                else if (reply.ready) fw.ready = true;
                else v3Backend.endFrameWorker("it cannot draw a canvas");
            };
            fw.worker.onerror = (event) => {
                // Said here once, not again by the browser.
                event.preventDefault();
                v3Backend.endFrameWorker(event.message || "it did not load");
            };
        },

        // Ends the frame worker (why: what stopped it). Once it had the
        // canvas, a fresh one takes the canvas's place, the game draws it
        // here from now on, starting with the whole of the newest frame, and
        // one console line says so.
        endFrameWorker: (why) => {
            const fw = v3Backend.frameWorker;
            if (!fw) return;
            fw.worker.terminate();
            v3Backend.frameWorker = null;
            if (!fw.handed) return;
            const link = v3Backend.link();
            const old = link.canvas;
            // The same element, attributes and all (its id, its place, the
            // cursor), but for its pixels and the hand-over.
            const fresh = old.cloneNode(false);
            const focused = document.activeElement === old;
            old.replaceWith(fresh);
            if (focused) fresh.focus();
            link.canvas = fresh;
            link.framesOffThread = false;
            console.warn("vantora3: the frame worker stopped (" + why + "); the picture is drawn here from now on");
            v3Backend.redraw();
        },

        // Hands the page's canvas to the frame worker at the game's first
        // frame; false where it cannot be (the worker not ready, no canvas,
        // or one drawn here already).
        handOver: (fw, link) => {
            const canvas = link.canvas;
            if (!fw.ready || !canvas) return false;
            let offscreen = null;
            try {
                offscreen = canvas.transferControlToOffscreen();
            } catch {
                return false;
            }
            fw.worker.postMessage({canvas: offscreen}, [offscreen]);
            fw.handed = true;
            link.frameCanvas = canvas;
            link.framesOffThread = true;
            return true;
        },

        // Notes a frame for the frame worker: its changed rectangles (count
        // of them at rects in the heap) join those it has not had yet; it
        // gets them at once, or as it answers the frame it has.
        toWorker: (fw, rects, count, width, height) => {
            if (width !== fw.width || height !== fw.height) {
                fw.width = width;
                fw.height = height;
                fw.whole = true;
            }
            for (let i = 0, r = rects >> 2; i < count && !fw.whole; ++i, r += 4)
                fw.rects.push(HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
            // Past as many rectangles as a frame may have, the whole frame
            // is one copy.
            if (fw.rects.length > 4 * 64) fw.whole = true;
            fw.shown = v3Backend.link().presentCount;
            fw.waiting = true;
            if (!fw.busy) v3Backend.post(fw);
        },

        // Posts the frame worker what changed since the frame it has: the
        // pixels of those rectangles in the newest frame, copied into a
        // buffer that goes there and comes back.
        post: (fw) => {
            const link = v3Backend.link();
            const width = fw.width;
            const rgba = v3Backend.latest.rgba;
            const rects = fw.whole ? [0, 0, width, fw.height] : fw.rects;
            let size = 0;
            for (let r = 0; r < rects.length; r += 4) size += rects[r + 2] * rects[r + 3] * 4;
            let pixels = fw.free.pop();
            if (!pixels || pixels.byteLength < size) pixels = new ArrayBuffer(size);
            const bytes = new Uint8Array(pixels);
            for (let r = 0, at = 0; r < rects.length; r += 4) {
                const rowBytes = rects[r + 2] * 4;
                for (let y = rects[r + 1], end = y + rects[r + 3]; y < end; ++y, at += rowBytes) {
                    const from = rgba + (y * width + rects[r]) * 4;
                    bytes.set(HEAPU8.subarray(from, from + rowBytes), at);
                }
            }
            const message = {
                width,
                height: fw.height,
                rects: Int32Array.from(rects),
                pixels,
                redraw: fw.redraw,
                shown: fw.shown,
                TEST_delay: link.TEST_frameWorkerDelay,
                TEST_readBack: link.TEST_checkCanvas,
            };
            fw.worker.postMessage(message, [pixels]);
            fw.rects = [];
            fw.whole = false;
            fw.redraw = false;
            fw.waiting = false;
            fw.busy = true;
        },

        // The frame worker answered a frame (reply): it may have the next.
        drawn: (fw, reply) => {
            fw.busy = false;
            fw.free.push(reply.pixels);
            const link = v3Backend.link();
            if (typeof link.TEST_onDrawn === "function") link.TEST_onDrawn(reply);
            if (fw.waiting || fw.redraw) v3Backend.post(fw);
        },

        // Draws the newest frame into the page's canvas here: the count
        // rectangles at rects in the heap, or all of it where whole or the
        // canvas is new or resized. The canvas takes an ImageData over the
        // heap, which a growing heap replaces.
        drawHere: (whole, rects, count) => {
            const link = v3Backend.link();
            const width = v3Backend.latest.width;
            const height = v3Backend.latest.height;
            const rgba = v3Backend.latest.rgba;
            let shown = v3Backend.shown;
            const canvas = link.canvas || (shown ? shown.canvas : document.createElement("canvas"));
            if (!shown || shown.canvas !== canvas) {
                shown = {canvas, context: canvas.getContext("2d", {alpha: false})};
                // A context the browser took and gave back starts empty.
                canvas.addEventListener("contextrestored", () => v3Backend.redraw());
                v3Backend.shown = shown;
                link.frameCanvas = canvas;
                whole = true;
            }
            if (canvas.width !== width || canvas.height !== height) {
                canvas.width = width;
                canvas.height = height;
                whole = true;
            }
            if (
                !shown.image ||
                shown.buffer !== HEAPU8.buffer ||
                shown.address !== rgba ||
                shown.image.width !== width ||
                shown.image.height !== height
            ) {
                shown.buffer = HEAPU8.buffer;
                shown.address = rgba;
                shown.image = new ImageData(
                    new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4),
                    width,
                    height,
                );
            }
            if (whole) {
                shown.context.putImageData(shown.image, 0, 0);
                return;
            }
            for (let i = 0, r = rects >> 2; i < count; ++i, r += 4)
                shown.context.putImageData(shown.image, 0, 0, HEAP32[r], HEAP32[r + 1], HEAP32[r + 2], HEAP32[r + 3]);
        },

        // Draws the whole of the newest frame again, wherever the picture is
        // drawn (the canvas may have lost its pixels).
        redraw: () => {
            if (!v3Backend.latest) return;
            const fw = v3Backend.frameWorker;
            if (!fw) {
                v3Backend.drawHere(true, 0, 0);
                return;
            }
            if (!fw.handed) return;
            fw.redraw = true;
            if (!fw.busy) v3Backend.post(fw);
        },

        // Test pages only: the canvas's pixels dropped, as a browser may drop
        // a hidden page's; with restored, as a lost context given back, which
        // the canvas is told (contextrestored).
        TEST_dropCanvas: (restored) => {
            const fw = v3Backend.frameWorker;
            if (fw && fw.handed) {
                fw.worker.postMessage({TEST_drop: true, restored});
                return;
            }
            const shown = v3Backend.shown;
            if (!shown) return;
            shown.context.clearRect(0, 0, shown.canvas.width, shown.canvas.height);
            if (restored) shown.canvas.dispatchEvent(new Event("contextrestored"));
        },
        // Test pages only: an error in the frame worker, as a fault of its own.
        TEST_failFrameWorker: () => {
            const fw = v3Backend.frameWorker;
            if (fw) fw.worker.postMessage({TEST_fail: true});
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
    // in the heap; kept there until the next) in the page's canvas (link.canvas,
    // or one of its own), of the frame's own size: its rectCount rectangles
    // that changed since the frame before (rects: x, y, width, height each,
    // int32 in the heap), or all of it where the canvas needs it. The frame
    // worker draws it where the page has one, else it is drawn here. The
    // page sizes the canvas on the screen, and the compositor scales it.
    WebPresent__deps: ["$v3Backend"],
    WebPresent: function (rgba, width, height, rects, rectCount) {
        const link = v3Backend.link();
        v3Backend.latest = {rgba, width, height};
        link.presentCount = (link.presentCount || 0) + 1;
        // Test pages ask for one presented frame's exact pixels.
        if (link.TEST_captureFrame === link.presentCount)
            link.TEST_capturedFrame = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4).slice();
        const fw = v3Backend.frameWorker;
        if (fw && !fw.handed && !v3Backend.handOver(fw, link))
            v3Backend.endFrameWorker("not ready for the first frame");
        if (v3Backend.frameWorker) v3Backend.toWorker(v3Backend.frameWorker, rects, rectCount, width, height);
        else v3Backend.drawHere(false, rects, rectCount);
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

// The one object between the page and the game: Module.v3Link. The page
// makes it before the game loads; the game's side (the browser backend's
// emscripten libraries in src/platform/browser/, web_backend.js and
// web_audio.js) reads and fills it. Every member is listed here, one line
// each; a new one is one more line.
//
// Besides it the page uses only emscripten's own Module members (arguments,
// print, printErr, setStatus, preRun, onRuntimeInitialized, onExit, onAbort, FS)
// and the game's export _v3_ToggleMute (src/app/web_main.cpp); the tests also call the exports named
// TEST_* (src/app/web_main.cpp).

// Makes the link. testSettings (a test page's window.TEST_linkSettings) may
// set the TEST_ members below; any other name in it is refused.
export function createGameLink(testSettings = {}) {
    const link = {
        // Page -> game: what the page gives the game.
        canvas: null, // the page's canvas: the frames go into it at their own size, the page sizes it on the screen; the game puts a fresh one in its place (and here) if its frame worker fails
        readTouch: null, // () -> the touch controls in a Gamepad's shape, read once a frame
        showMessage: null, // (caption, text) -> shows a message box the game raised
        showPaused: null, // (paused) -> shows (true) or takes down the pause sign over the picture
        showMuted: null, // (muted) -> shows whether the sound is muted (M or the speaker button changed it)
        keepScreenOn: null, // (on) -> keeps the screen on (true: a game is played and runs) or lets it sleep
        held: false, // true: the game stands where it is, on any screen (no frames, its clock and sound held), until false again
        frameWorkerScript: null, // the frame worker's script (frame-worker.js): the game starts it to draw the frames into the canvas off the main thread, where the browser can

        // Game -> page: what the game tells the page.
        presentCount: 0, // frames the game has shown so far
        frameCanvas: null, // the canvas holding the last frame shown, at the game's own size (1024x768)
        framesOffThread: false, // true once the frame worker draws the frames (the canvas is then the worker's)

        // Test pages only.
        TEST_drivenClock: false, // true: the game's counter advances one 60 Hz frame per frame shown
        TEST_milliseconds: 0, // with TEST_drivenClock: what timeGetTime answers
        TEST_captureFrame: 0, // the number (1 = first) of the frame whose pixels TEST_capturedFrame gets
        TEST_capturedFrame: null, // that frame's R G B A bytes, once shown
        TEST_onPresent: null, // (canvas, frame) -> called after every frame shown (web_backend.js's TEST_WebPresented)
        TEST_checkCanvas: false, // true: the frame worker reads its canvas back after each frame it draws (TEST_onDrawn's TEST_pixels)
        TEST_frameWorkerDelay: 0, // ms the frame worker waits, idle, before it draws each frame, as a slow phone's would
        TEST_onDrawn: null, // ({written, shown (the newest frame's presentCount), TEST_pixels}) -> called as the frame worker has drawn
        TEST_dropCanvas: null, // (restored) -> (the game's) empties the canvas as a browser that dropped its pixels; restored: as a lost context given back
        TEST_failFrameWorker: null, // () -> (the game's) an error in the frame worker, as a fault of its own
    };
    for (const [name, value] of Object.entries(testSettings)) {
        if (!name.startsWith("TEST_") || !(name in link)) throw new Error(`no test setting ${name} in the game link`);
        link[name] = value;
    }
    return Object.seal(link);
}

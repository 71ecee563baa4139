// The page's start, and the one place that wires its parts: checks that this
// browser can run the game, starts each part (one module each; importing one
// does nothing), makes the game link (game-link.js) and emscripten's Module
// from them, then loads the game. The same page in the replay viewer's frame
// (replays.js) loads the game as the viewer of the replay it was given, the
// page's other parts left out; there the page around it shows every
// problem that stops it, and closes the viewer. Needs the markup of
// index.html.
import {$} from "./dom.js";
import {createGameLink} from "./game-link.js";
import {startLayout} from "./layout.js";
import {readTouch, startTouch} from "./touch.js";
import {showMessage, noteError, recentErrorLines} from "./message.js";
import {missingFeatures, showProblem, setStatus, hideStatus, showEnded, ended, startStatus} from "./status.js";
import {keepBounded, startLogButton} from "./log.js";
import {listScreenshots, startScreenshotList} from "./screenshots.js";
import {
    fetchReplay,
    listReplays,
    replayToWatch,
    startReplays,
    startViewerFrame,
    viewerEnded,
    viewerLoading,
    viewerRunning,
} from "./replays.js";
import {startOffline} from "./offline.js";
import {startWakeLock} from "./wake-lock.js";
import {showPaused} from "./pause-sign.js";
import {showMuted, startSoundButtons} from "./sound.js";
import {fetchPacked} from "./packed.js";
import {keepReplays, keepReplaysNow} from "./replay-store.js";

// The replay to watch in the viewer's frame (replayToWatch), or null; and
// where a problem that stops the game goes: the page around the viewer's
// frame, or the page's own notice.
const replay = replayToWatch();
const inViewerFrame = replay !== null && window.parent !== window;
const problem = inViewerFrame ? startViewerFrame() : showProblem;
// The loading progress shown; the viewer's frame tells the page around it
// that it gets on.
const showStatus = inViewerFrame
    ? (text) => {
          setStatus(text);
          viewerLoading();
      }
    : setStatus;

// A module of one function with WebAssembly SIMD instructions: it validates
// where the browser runs SIMD.
const simdProbe = new Uint8Array([
    0, 97, 115, 109, 1, 0, 0, 0, 1, 5, 1, 96, 0, 1, 123, 3, 2, 1, 0, 10, 10, 1, 8, 0, 65, 0, 253, 15, 253, 98, 11,
]);

// The game's module for this browser: the build with WebAssembly SIMD where
// the browser runs it, the one without elsewhere. Both run with vantora3.js.
function gameModule() {
    return WebAssembly.validate(simdProbe) ? "vantora3.wasm" : "vantora3-scalar.wasm";
}

// Loads the game's two scripts, in order: the data's first.
function loadGame() {
    for (const src of ["vantora3-data.js", "vantora3.js"]) {
        const script = document.createElement("script");
        script.src = src;
        script.async = false;
        script.onerror = () => problem("Could not load " + src + " from the server.");
        document.body.appendChild(script);
    }
}

// Fetches the game's module and its data, both packed (packed.js), the
// data's progress shown. Returns dataIn, a promise kept once the data is in
// (the data's script asks for it as it runs: load the scripts then), and
// the emscripten settings that give the two to the game's scripts. Where
// either cannot be had, says so in place of the game.
function startFetching() {
    const dataProgress = (received, total) => showStatus(`Downloading data... (${received}/${total})`);
    const module = fetchPacked(gameModule());
    const data = fetchPacked("vantora3.data", dataProgress);
    Promise.all([module, data]).catch((e) => problem(e.message));
    let dataBytes = null;
    const dataIn = data.then((bytes) => {
        dataBytes = bytes;
    });
    const settings = {
        instantiateWasm: (imports, receiveInstance) => {
            // Where the module cannot be had, the catch above says so.
            module.then(
                async (bytes) => {
                    try {
                        receiveInstance((await WebAssembly.instantiate(bytes, imports)).instance);
                    } catch (e) {
                        problem("The game could not start: " + e.message);
                    }
                },
                () => {},
            );
            return {};
        },
        getPreloadedPackage: (name, size) => {
            if (dataBytes.length !== size) {
                problem(`${name} does not belong with this page's scripts; reloading the page may help.`);
                throw new Error(`${name}: ${dataBytes.length} bytes, not the ${size} its script says`);
            }
            // The game's file system has it from here: the page keeps no copy.
            const bytes = dataBytes;
            dataBytes = null;
            return bytes.buffer;
        },
    };
    return {dataIn, settings};
}

// For the viewer's frame: the game's run directory made before the game
// starts, with the replay's bytes in its bin/, where the game runs.
function placeReplay(FS, replay, bytes) {
    FS.mkdirTree("/vantora3/bin");
    FS.writeFile("/vantora3/bin/" + replay.name, bytes);
}

// Starts the page: the game, or the viewer of replay.
async function start() {
    let bytes = null;
    if (replay) {
        $("replay-sign").hidden = false;
        bytes = await fetchReplay(replay);
        if (!bytes) {
            viewerEnded(1, ["vantora3: " + replay.name + ": could not be read"]);
            return;
        }
        if (inViewerFrame) viewerLoading();
    }
    // Test pages may set the link's TEST_ members and emscripten's own settings.
    const link = createGameLink(window.TEST_linkSettings);
    link.canvas = $("screen");
    link.readTouch = readTouch;
    link.showMessage = showMessage;
    link.showPaused = showPaused;
    link.showMuted = showMuted;
    const wakeLock = startWakeLock(ended);
    link.keepScreenOn = wakeLock.keepScreenOn;
    link.frameWorkerScript = "frame-worker.js";

    const fetching = startFetching();
    const Module = {
        v3Link: link,
        ...fetching.settings,
        setStatus: showStatus,
        print: (text) => console.log(text),
        printErr: noteError,
        arguments: replay ? ["--replay", replay.name] : [],
        // The viewer's frame records nothing: the kept replays are the page's.
        preRun: [
            () => {
                if (replay) {
                    placeReplay(Module.FS, replay, bytes);
                    return;
                }
                keepBounded(Module.FS);
                keepReplays(Module);
            },
        ],
        onRuntimeInitialized: () => {
            hideStatus();
            $("screen").focus();
            if (inViewerFrame) viewerRunning();
            if (!replay) startOffline();
        },
        onExit: (code) => {
            if (inViewerFrame) {
                viewerEnded(code, recentErrorLines());
                return;
            }
            showEnded(code);
            listScreenshots(Module.FS);
            listReplays(Module.FS);
            keepReplaysNow();
            wakeLock.update();
        },
        onAbort: (what) => {
            if (inViewerFrame) viewerEnded(1, ["vantora3: the viewer stopped with an error: " + what]);
            else showProblem("The game stopped with an error: " + what);
        },
        ...window.TEST_moduleSettings,
    };
    window.Module = Module;

    startLayout();
    startTouch();
    startStatus();
    startSoundButtons(Module);
    startLogButton(Module);
    if (!replay) {
        startScreenshotList(Module);
        startReplays(Module);
    }
    fetching.dataIn.then(loadGame, () => {});
}

// Without WebAssembly, a canvas or WebGL2 the game cannot run: say so
// instead of failing silently.
const missing = missingFeatures();
if (missing.length > 0) {
    problem(
        "Vantora3 cannot run in this browser: it needs " +
            missing.join(", ") +
            ". Please use a current browser with these enabled.",
    );
} else {
    start();
}

// The replays: those the game records into the page's file system (a file
// per game, as on the desktop; the browser keeps the folder from visit to
// visit, replay-store.js), listed under the stage beside the
// screenshots, each to download or watch; and the viewer, which plays a
// listed replay or a .v3replay file the player opens ("Watch a replay").
// The viewer is this page again in a frame over the stage (index.html?watch=
// a blob URL of the file's bytes &name= its name): a game module of its own,
// started as `vantora3 --replay NAME` (web_main.cpp), whose keys are the
// viewer's. The game played here stands still behind it meanwhile, on any
// screen (the link's held: no frames, its clock and sound held; play stays
// paused afterwards). When the replay ends or the viewer leaves (Escape) the
// frame goes and the page is as it was. A file the viewer refuses, and a
// viewer that fails (its page not loaded, its game not started or stopped
// by an error, no word from it for too long), is one message box; a replay
// cut short plays to where it stops, and a note says so. Needs emscripten's
// FS and the markup of index.html.
import {$} from "./dom.js";
import {fileList} from "./file-list.js";
import {showMessage} from "./message.js";

const folder = "/vantora3/REPLAYS/";
const extension = ".v3replay";
// How long the viewer's frame may be silent before its game runs, in ms: a
// page that loads says how far it got as it goes. Test pages may shorten it.
const patienceMs = () => window.TEST_viewerPatienceMs || 30000;
let game = null; // the Module of the game played here
let viewer = null; // {frame, url, name (as the viewer names the file), timer}: the replay being watched

// Keeps the list up to date, four times a second, with the replays of the
// game Module runs; the "Watch a replay" button opens a file of the player's.
export function startReplays(Module) {
    game = Module;
    setInterval(() => listReplays(Module.FS), 250);
    const input = $("replay-file");
    $("watch-replay").addEventListener("click", () => input.click());
    input.addEventListener("change", () => {
        const file = input.files[0];
        input.value = "";
        if (file) watch(file.name, file);
    });
    window.addEventListener("message", (e) => {
        const said = e.data;
        if (!viewer || e.source !== viewer.frame.contentWindow || !said) return;
        if ("v3ReplayEnded" in said) closeViewer(said.v3ReplayEnded, Array.isArray(said.errors) ? said.errors : []);
        else if (said.v3Viewer === "loading") expectWord(viewer);
        else if (said.v3Viewer === "running") clearTimeout(viewer.timer);
    });
}

// Lists new and changed replays, each with a Watch button beside it; FS is
// emscripten's, once it is there.
export const listReplays = fileList({
    folder,
    matches: (name) => name.endsWith(extension),
    type: "application/octet-stream",
    listId: "replays",
    beside: (name, blob) => {
        const button = document.createElement("button");
        button.type = "button";
        button.className = "watch";
        button.textContent = "Watch";
        button.addEventListener("click", () => watch(name, blob));
        return button;
    },
});

// Watches the replay in blob (a File or Blob) called name, in place of any
// replay watched now.
function watch(name, blob) {
    if (viewer) closeViewer(0, []);
    const url = URL.createObjectURL(blob);
    const frame = document.createElement("iframe");
    frame.id = "viewer";
    frame.title = "Replay " + name;
    frame.src = "index.html?" + new URLSearchParams({watch: url, name});
    viewer = {frame, url, name: fileName(name), timer: 0};
    expectWord(viewer);
    // Loaded, the frame holds the viewer's page, its script run, or the
    // page never came (an error page, the server's own).
    frame.addEventListener("load", () => {
        if (!viewer || viewer.frame !== frame) return;
        if (viewerPageIn(frame)) frame.focus();
        else closeViewer(1, ["the viewer's page did not load"]);
    });
    game.v3Link.held = true;
    $("stage").appendChild(frame);
}

// Whether frame holds this page as the viewer (replayToWatch marks it so
// before the frame's load).
function viewerPageIn(frame) {
    try {
        return frame.contentDocument.documentElement.classList.contains("viewer");
    } catch {
        return false; // another origin's page: the browser's own error page
    }
}

// Gives the viewer v patienceMs from now to say more; silent so long, it is
// given up.
function expectWord(v) {
    clearTimeout(v.timer);
    v.timer = setTimeout(() => {
        if (viewer === v) closeViewer(1, ["the viewer did not start"]);
    }, patienceMs());
}

// The viewer ended with code (0: the replay's end or Escape; else what the
// game wrote to stderr, errors, says why): the page is back as it was, its
// game going on.
function closeViewer(code, errors) {
    const {frame, url, name, timer} = viewer;
    viewer = null;
    clearTimeout(timer);
    frame.remove();
    URL.revokeObjectURL(url);
    game.v3Link.held = false;
    $("screen").focus();
    const lines = errors.map((line) => String(line).replace(/^vantora3: /, ""));
    if (code !== 0) {
        const said = lines.join("\n");
        showMessage("Replay", said ? "This replay cannot be watched: " + said : "This replay cannot be watched.");
        return;
    }
    // Played to its end, the viewer names the file only where it stopped
    // short of its game's end (cut short, or at the size cap).
    const early = lines.filter((line) => line.startsWith(name + ": "));
    if (early.length > 0) showMessage("Replay", early.join("\n"));
}

// The name the viewer gives the file name: a plain file name.
const fileName = (name) => name.replace(/[/\\]/g, "_").replace(/^\.+/, "_");

// For the page in the viewer's frame: the replay to watch ({url, name}, its
// name kept to a plain file name), or null for the page that plays the game.
// The viewer's page is marked as such at once (the page around it looks).
export function replayToWatch() {
    const query = new URLSearchParams(location.search);
    const url = query.get("watch");
    if (!url) return null;
    document.documentElement.classList.add("viewer");
    return {url, name: fileName(query.get("name") || "replay" + extension)};
}

// In the viewer's frame: fetches the replay's bytes (null when it cannot).
export async function fetchReplay(replay) {
    try {
        return new Uint8Array(await (await fetch(replay.url)).arrayBuffer());
    } catch {
        return null;
    }
}

let viewerDone = false;

// In the viewer's frame: tells the page around it that the viewer ended
// with code, and the lines it wrote to stderr; only the first end counts.
export function viewerEnded(code, errors) {
    if (viewerDone) return;
    viewerDone = true;
    window.parent.postMessage({v3ReplayEnded: code, errors}, location.origin);
}

// In the viewer's frame: tells the page around it that the viewer is still
// loading (at its start, and as it gets on), or that its game runs.
export const viewerLoading = () => window.parent.postMessage({v3Viewer: "loading"}, location.origin);
export const viewerRunning = () => window.parent.postMessage({v3Viewer: "running"}, location.origin);

// In the viewer's frame: every error the page does not catch ends the viewer
// with it. Returns what the page calls for a problem that stops the viewer
// (text: what went wrong), in place of showing it.
export function startViewerFrame() {
    // Said as the game's own lines are, in the page's message box.
    const failed = (text) => viewerEnded(1, [text.charAt(0).toLowerCase() + text.slice(1)]);
    const stopped = (what) => failed("the viewer stopped with an error: " + what);
    window.addEventListener("error", (e) => stopped(e.message || String(e.error)));
    window.addEventListener("unhandledrejection", (e) => stopped((e.reason && e.reason.message) || String(e.reason)));
    viewerLoading();
    return failed;
}

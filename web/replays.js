// The replays: those the game records into the page's file system (a file
// per game, as on the desktop), listed under the stage beside the
// screenshots, each to download or watch; and the viewer, which plays a
// listed replay or a .v3replay file the player opens ("Watch a replay").
// The viewer is this page again in a frame over the stage (index.html?watch=
// a blob URL of the file's bytes &name= its name): a game module of its own,
// started as `vantora3 --replay NAME` (web_main.cpp), whose keys are the
// viewer's; the game played here waits behind it, unchanged. When the
// replay ends or the viewer leaves (Escape) the frame goes and the page is
// as it was; a file the viewer refuses is one message box. Needs emscripten's
// FS and the markup of index.html.
import {$} from "./dom.js";
import {fileList} from "./file-list.js";
import {showMessage} from "./message.js";

const folder = "/vantora3/REPLAYS/";
const extension = ".v3replay";
let viewer = null; // {frame, url}: the replay being watched

// Keeps the list up to date, four times a second, with the replays of the
// game Module runs; the "Watch a replay" button opens a file of the player's.
export function startReplays(Module) {
    setInterval(() => listReplays(Module.FS), 250);
    const input = $("replay-file");
    $("watch-replay").addEventListener("click", () => input.click());
    input.addEventListener("change", () => {
        const file = input.files[0];
        input.value = "";
        if (file) watch(file.name, file);
    });
    window.addEventListener("message", (e) => {
        if (viewer && e.source === viewer.frame.contentWindow && e.data && "v3ReplayEnded" in e.data)
            closeViewer(e.data.v3ReplayEnded, e.data.errors);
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
    $("stage").appendChild(frame);
    viewer = {frame, url};
    frame.addEventListener("load", () => frame.focus());
}

// The viewer ended with code (0: the replay's end or Escape; else what the
// game wrote to stderr, errors, says why): the page is back as it was.
function closeViewer(code, errors) {
    const {frame, url} = viewer;
    viewer = null;
    frame.remove();
    URL.revokeObjectURL(url);
    $("screen").focus();
    if (code !== 0) {
        const said = errors.map((line) => line.replace(/^vantora3: /, "")).join("\n");
        showMessage("Replay", said ? "This replay cannot be watched: " + said : "This replay cannot be watched.");
    }
}

// For the page in the viewer's frame: the replay to watch ({url, name}, its
// name kept to a plain file name), or null for the page that plays the game.
export function replayToWatch() {
    const query = new URLSearchParams(location.search);
    const url = query.get("watch");
    if (!url) return null;
    const name = (query.get("name") || "replay" + extension).replace(/[/\\]/g, "_").replace(/^\.+/, "_");
    return {url, name};
}

// In the viewer's frame: fetches the replay's bytes (null when it cannot).
export async function fetchReplay(replay) {
    try {
        return new Uint8Array(await (await fetch(replay.url)).arrayBuffer());
    } catch {
        return null;
    }
}

// In the viewer's frame: tells the page around it that the viewer ended
// with code, and the lines it wrote to stderr.
export function viewerEnded(code, errors) {
    window.parent.postMessage({v3ReplayEnded: code, errors}, location.origin);
}

// The page's REPLAYS kept by the browser from visit to visit, as the desktop
// keeps its folder on the disk. The game writes its folder in the page's
// memory (emscripten's MEMFS); this module reads the kept files in before the
// game starts and writes back, once a second and as the page is hidden or
// left, only what changed, file by file, into IndexedDB:
// - a finished replay is one record under its name;
// - a game in play (a ".part" the game appends to every two seconds or so) is
//   kept as the pieces appended since the last write, each under [tab, file,
//   offset], so a closed or crashed tab keeps its game up to its last
//   seconds, and the copy costs only the new bytes.
// Each page writes only the records of the files it knows (read in or
// written), so several open tabs never remove each other's replays. Each
// page holds a lock (the Web Locks API) named after itself for its life; a
// later visit takes over the pieces of a page whose lock is free (closed,
// crashed) and gives them to the game as a leftover ".part", which the game
// finishes at its start as the desktop's does (ReplayFolder::FinishLeftovers);
// a page still open keeps its game. Where the browser keeps nothing
// (IndexedDB refused, as in some private windows) the folder is the page's
// memory alone, said once on the console. Needs emscripten's FS and
// addRunDependency; only the page that plays keeps replays (the viewer's
// frame records nothing).

const folder = "/vantora3/REPLAYS/";
const partEnd = ".v3replay.part";
const databaseName = "vantora3-replays";
const lockPrefix = "vantora3-replays-page-";
// How often the folder is looked at for changes to write back, in ms.
const everyMs = 1000;

let FS = null;
let db = null; // the open database, or null where the browser keeps nothing
let said = false; // whether the console was told the browser keeps nothing
// What the storage holds of each file of the folder, by the file's name:
// {file: name} for a finished replay, with its size and time when written;
// {part: [tab, id], written: bytes kept, ino} for a game in play.
let known = new Map();
const tab = Date.now().toString(36) + "-" + Math.random().toString(36).slice(2, 10);
let writing = false;
let again = false; // a write asked for while one was under way

// Tells the console once that the browser keeps no replays, and why.
function sayNotKept(why) {
    if (said) return;
    said = true;
    console.warn(
        "vantora3: this browser keeps no replays (" + why + "): they are the page's until it is closed, as its visit's",
    );
}

// The request's result, or its error thrown.
const asked = (request) =>
    new Promise((resolve, reject) => {
        request.onsuccess = () => resolve(request.result);
        request.onerror = () => reject(request.error);
    });

// Opens the database, made at its first use.
function openDatabase() {
    const request = indexedDB.open(databaseName, 1);
    request.onupgradeneeded = () => {
        request.result.createObjectStore("files");
        request.result.createObjectStore("pieces");
    };
    return asked(request);
}

// Takes the lock named after the page with key, held until the page is gone;
// true if it was free (wait: wait for it, else give up at once).
function holdLock(key, wait) {
    if (!navigator.locks) return Promise.resolve(true);
    return new Promise((resolve) => {
        navigator.locks
            .request(lockPrefix + key, wait ? {} : {ifAvailable: true}, (lock) => {
                resolve(lock !== null);
                return lock === null ? undefined : new Promise(() => {});
            })
            .catch(() => resolve(false));
    });
}

// Every stored record: {files: [[name, {bytes, time}]], parts: Map of
// "tab/id" to {key: [tab, id], pieces: [{offset, bytes, time}]}}.
async function readStored() {
    const t = db.transaction(["files", "pieces"]);
    const [names, files, keys, pieces] = await Promise.all([
        asked(t.objectStore("files").getAllKeys()),
        asked(t.objectStore("files").getAll()),
        asked(t.objectStore("pieces").getAllKeys()),
        asked(t.objectStore("pieces").getAll()),
    ]);
    const parts = new Map();
    keys.forEach(([owner, id, offset], i) => {
        const group = owner + "/" + id;
        if (!parts.has(group)) parts.set(group, {key: [owner, id], pieces: []});
        parts.get(group).pieces.push({offset, ...pieces[i]});
    });
    return {files: names.map((name, i) => [name, files[i]]), parts};
}

// Writes bytes into the folder as name, dated time (ms).
function place(name, bytes, time) {
    FS.writeFile(folder + name, bytes);
    FS.utime(folder + name, time, time);
}

// Reads the kept replays into the folder, and the games that closed pages
// left in play, as leftovers for the game to finish.
async function readIn() {
    const stored = await readStored();
    for (const [name, {bytes, time}] of stored.files) {
        place(name, bytes, time);
        known.set(name, {file: name, size: bytes.length, time});
    }
    for (const [group, {key, pieces}] of stored.parts) {
        // A page still open is still playing it.
        if (!(await holdLock(key[0], false))) continue;
        // Pieces follow each other (keys sort by offset); what a gap would
        // leave after it is not the game's.
        const whole = [];
        let length = 0;
        for (const piece of pieces) {
            if (piece.offset !== length) break;
            whole.push(piece.bytes);
            length += piece.bytes.length;
        }
        const bytes = new Uint8Array(length);
        let at = 0;
        for (const piece of whole) {
            bytes.set(piece, at);
            at += piece.length;
        }
        // Named apart from this page's own game, which has the same process
        // id in every page.
        const name = "earlier-" + group.replace(/[^0-9a-z]+/gi, "-") + partEnd;
        place(name, bytes, pieces[pieces.length - 1].time);
        known.set(name, {part: key, written: length, ino: FS.stat(folder + name).ino});
    }
}

// In emscripten's preRun: holds the game's start until the kept replays are
// in the folder (or the browser refused to keep them).
export function keepReplays(Module) {
    FS = Module.FS;
    FS.mkdirTree(folder);
    Module.addRunDependency("kept-replays");
    (async () => {
        try {
            if (typeof indexedDB === "undefined" || !indexedDB) throw new Error("no IndexedDB");
            db = await openDatabase();
            await holdLock(tab, true);
            await readIn();
            setInterval(writeBack, everyMs);
            window.addEventListener("pagehide", writeBack);
            document.addEventListener("visibilitychange", () => {
                if (document.visibilityState === "hidden") writeBack();
            });
        } catch (e) {
            db = null;
            sayNotKept(String((e && e.message) || e));
        }
        Module.removeRunDependency("kept-replays");
    })();
}

// The bytes of the file at path from offset on.
function readFrom(path, offset, size) {
    const bytes = new Uint8Array(size - offset);
    const stream = FS.open(path, "r");
    try {
        FS.read(stream, bytes, 0, bytes.length, offset);
    } finally {
        FS.close(stream);
    }
    return bytes;
}

// Writes back to the browser's storage what changed in the folder since the
// last write: new pieces of games in play, new and changed replays, and the
// records of files gone (a game finished, the oldest replays let go), in
// one transaction, so a file is never missing between its two forms.
function writeBack() {
    if (!db) return;
    if (writing) {
        again = true;
        return;
    }
    let names;
    try {
        names = FS.readdir(folder).filter((name) => name !== "." && name !== "..");
    } catch {
        return;
    }
    const next = new Map();
    const puts = [];
    const deletes = [];
    for (const name of names) {
        const path = folder + name;
        const stat = FS.stat(path);
        const was = known.get(name);
        const time = stat.mtime.getTime();
        if (name.endsWith(partEnd)) {
            // A file of the same name but another node is a new game.
            const same = was && was.part && was.ino === stat.ino && stat.size >= was.written;
            const entry = same ? {...was} : {part: [tab, stat.ino], written: 0, ino: stat.ino};
            if (was && !same) deletes.push(was);
            if (stat.size > entry.written) {
                const bytes = readFrom(path, entry.written, stat.size);
                puts.push(["pieces", [...entry.part, entry.written], {bytes, time}]);
                entry.written = stat.size;
            }
            next.set(name, entry);
        } else {
            if (was && was.part) deletes.push(was);
            if (!was || was.part || was.size !== stat.size || was.time !== time)
                puts.push(["files", name, {bytes: FS.readFile(path), time}]);
            next.set(name, {file: name, size: stat.size, time});
        }
    }
    for (const [name, was] of known) if (!next.has(name)) deletes.push(was);
    if (puts.length === 0 && deletes.length === 0) return;

    writing = true;
    let t;
    try {
        t = db.transaction(["files", "pieces"], "readwrite");
        for (const was of deletes) {
            if (was.part) t.objectStore("pieces").delete(IDBKeyRange.bound([...was.part, 0], [...was.part, Infinity]));
            else t.objectStore("files").delete(was.file);
        }
        for (const [store, key, value] of puts) t.objectStore(store).put(value, key);
    } catch (e) {
        writing = false;
        sayNotKept(String(e.message || e));
        return;
    }
    const done = (ok) => {
        writing = false;
        // What failed (the storage full) is tried again with the next write.
        if (ok) known = next;
        if (again) {
            again = false;
            writeBack();
        }
    };
    t.oncomplete = () => done(true);
    t.onabort = () => {
        sayNotKept(String((t.error && t.error.message) || "the storage refused a write"));
        done(false);
    };
}

// Writes the folder back at once where it changed (the game's end).
export const keepReplaysNow = writeBack;

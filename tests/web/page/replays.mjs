// Replays in the page: a game played here leaves its replay in the visit's
// list (which drops it once it is gone from the folder); watched (the
// viewer's frame over the stage, its keys from the keyboard) it plays the
// same game to its end, writing the same log from the game's start on,
// whatever the player did beside the game (pauses, a hidden page, the mute)
// and whether the page was hidden while it was watched; the page is back as
// it was. The page's own game stands still behind the viewer, on any
// screen, and goes on after. A file that is no replay, or one cut short
// before its game, is one message box; one cut short in its game plays to
// there, with a note; a viewer that fails is one message box too. A replay
// the desktop's build recorded plays in the page to the desktop's log. The
// browser keeps the folder: a game whose tab is closed in play is the next
// visit's replay, cut short where it stopped (the viewer's frame keeps
// nothing); where the browser refuses, the page records in memory.
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {check, openPage, readLog, referenceProgram, waitForLog, frames, sleep, fingers, box} from "../harness.mjs";

// Keeps, in the page, the viewer frame's Module while a frame is open
// (window.TEST_viewerModule), so its file system can be read once it ended.
function keepViewerModule() {
    setInterval(() => {
        const frame = document.getElementById("viewer");
        if (frame && frame.contentWindow && frame.contentWindow.Module)
            window.TEST_viewerModule = frame.contentWindow.Module;
    }, 5);
}

// The log the viewer wrote, once it ended (keepViewerModule).
const watchedLog = (page) =>
    page.evaluate(() => window.TEST_binaryString(window.TEST_viewerModule.FS.readFile("/vantora3/log/replay.txt")));

// Opens the file at file through "Watch a replay"; returns the viewer's frame
// (null when none came).
async function openViewer(page, file) {
    const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 5000}), page.click("#watch-replay")]);
    await chooser.accept([file]);
    const frame = await page.waitForSelector("#viewer", {timeout: 5000}).catch(() => null);
    return frame && frame.contentFrame();
}

// Waits up to timeout ms for the viewer to end; false when it did not.
const viewerGone = (page, timeout) =>
    page.waitForSelector("#viewer", {hidden: true, timeout}).then(
        () => true,
        () => false,
    );

// The message box's text, once one shows ("" when none does within wait ms).
async function messageShown(page, wait = 3000) {
    const shown = await page.waitForSelector("#message[open]", {timeout: wait}).catch(() => null);
    return shown ? page.evaluate(() => document.getElementById("message-text").textContent) : "";
}

// Opens the file at file through "Watch a replay" and waits for the viewer
// to end; returns the message box's text ("" when none showed).
async function watchFile(page, file) {
    await openViewer(page, file);
    check(await viewerGone(page, 30000), `the viewer of ${path.basename(file)} ends`);
    return messageShown(page);
}

// Waits until the viewer's game has shown count frames.
async function viewerShown(frame, count) {
    const presented = () => frame.evaluate(() => (window.Module && Module.v3Link.presentCount) || 0).catch(() => 0);
    for (let i = 0; i < 300 && (await presented()) < count; ++i) await sleep(50);
    return presented();
}

// Hides the page ms long behind another tab, as a player does; true when
// it was hidden.
async function hideFor(browser, page, ms) {
    const other = await browser.newPage();
    await other.bringToFront();
    const hidden = await page.evaluate(() => document.visibilityState);
    await sleep(ms);
    await page.bringToFront();
    await other.close();
    return hidden === "hidden";
}

// A replay file's chunks (bytes: a Buffer), each {kind ("B", "I", "E"),
// start, end}, by the file's layout (src/replay/replay_file.h): after the
// header (its text line, u16 and u32), each chunk a u8 kind, u32 stored
// length, u32 plain length and u32 CRC-32 before its stored bytes.
function chunks(bytes) {
    const found = [];
    for (let at = 25; at + 13 <= bytes.length;) {
        const end = at + 13 + bytes.readUInt32LE(at + 1);
        found.push({kind: String.fromCharCode(bytes[at]), start: at, end});
        at = end;
    }
    return found;
}

const lines = (text) => text.split("\n");
// A log from its game's start ("Spiel zurückgesetzt") on; "" without one.
function fromGame(log) {
    const at = log.indexOf("\nSpiel zur\xfcckgesetzt\n");
    return at < 0 ? "" : log.slice(at + 1);
}

// The desktop's build plays a short game on fixed clocks and writes its
// replay (desktop.v3replay) and log (desktop.log) into a new folder, dir.
function desktopReplay() {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vantora3-replay-"));
    const file = path.join(dir, "desktop.v3replay");
    const log = path.join(dir, "desktop.log");
    execFileSync(path.resolve(referenceProgram), ["--replay", file, log]);
    return {dir, file, log};
}

// The files the browser keeps of the page's REPLAYS (replay-store.js's
// database: finished replays by name, games in play as pieces by [page,
// file, offset], here joined and named "<page>-<file>.v3replay.part"), by
// file name, each its bytes as an array; {} before the page kept any.
const storedReplays = (page) =>
    page.evaluate(async () => {
        const name = "vantora3-replays";
        if (!(await indexedDB.databases()).some((d) => d.name === name)) return {};
        const db = await new Promise((resolve, reject) => {
            const request = indexedDB.open(name);
            request.onsuccess = () => resolve(request.result);
            request.onerror = () => reject(request.error);
        });
        try {
            const t = db.transaction(["files", "pieces"]);
            const asked = (request) => new Promise((resolve) => (request.onsuccess = () => resolve(request.result)));
            const [names, files, keys, pieces] = await Promise.all([
                asked(t.objectStore("files").getAllKeys()),
                asked(t.objectStore("files").getAll()),
                asked(t.objectStore("pieces").getAllKeys()),
                asked(t.objectStore("pieces").getAll()),
            ]);
            const kept = Object.fromEntries(names.map((key, i) => [key, Array.from(files[i].bytes)]));
            keys.forEach(([owner, id], i) => {
                const part = owner + "-" + id + ".v3replay.part";
                kept[part] = (kept[part] || []).concat(Array.from(pieces[i].bytes));
            });
            return kept;
        } finally {
            db.close();
        }
    });

// The kept file whose name passes test (storedReplays), once one with at
// least inputs chunks of inputs is there, within timeout ms; null if none.
async function storedWith(page, test, inputs, timeout) {
    for (const end = Date.now() + timeout; Date.now() < end; await sleep(200)) {
        const stored = await storedReplays(page);
        const name = Object.keys(stored).find(test);
        if (name && chunks(Buffer.from(stored[name])).filter((c) => c.kind === "I").length >= inputs)
            return {name, bytes: stored[name]};
    }
    return null;
}

export const tests = {
    async "a game played through pauses, a hidden page and the mute leaves its replay; watched, also hidden meanwhile, the same game to its end, the page back"(
        browser,
        base,
    ) {
        const page = await openPage(browser, base + "/", {viewport: {hasTouch: true}});
        await page.evaluate(keepViewerModule);
        await waitForLog(page, (l) => frames(l) >= 30, "the start screen");
        // Some play between the player's doings, Space held to fire.
        const playOn = async (count) => {
            const from = frames(await readLog(page));
            await waitForLog(page, (l) => frames(l) >= from + count, `${count} frames of play`, 30000);
        };
        const pausedIs = async (paused, what) => {
            const sign = paused ? "#paused:not([hidden])" : "#paused[hidden]";
            check((await page.waitForSelector(sign, {timeout: 5000}).catch(() => null)) !== null, what);
        };
        const fireAgain = async () => {
            await page.keyboard.up("Space");
            await page.keyboard.down("Space");
        };
        const touch = await fingers(page);
        const tap = async (id) => {
            const b = await box(page, id);
            await touch("touchStart", [[b.cx, b.cy, 1]]);
            await sleep(50);
            await touch("touchEnd", []);
        };
        await page.keyboard.down("Space");
        await playOn(40);
        // P pauses and resumes.
        await page.keyboard.press("KeyP");
        await pausedIs(true, "P pauses play");
        await sleep(300);
        await page.keyboard.press("KeyP");
        await pausedIs(false, "P resumes play");
        await fireAgain();
        await playOn(30);
        // The page hidden twice, play resumed with P each time.
        for (const time of ["first", "second"]) {
            check(await hideFor(browser, page, 700), `the page hidden a ${time} time`);
            await pausedIs(true, `hidden a ${time} time, play pauses`);
            await page.keyboard.press("KeyP");
            await pausedIs(false, "P resumes play after the hidden page");
            await fireAgain();
            await playOn(30);
        }
        // The speaker button, and M, off and on.
        await page.click("#mute");
        await playOn(20);
        await page.keyboard.press("KeyM");
        await playOn(20);
        await page.keyboard.press("KeyM");
        await playOn(20);
        // The touch controls: a touch shows them, the pause button pauses and
        // resumes, and the touch speaker brings the sound back.
        const screen = await box(page, "screen");
        await touch("touchStart", [[screen.cx, screen.top + 20, 2]]);
        await touch("touchEnd", []);
        await page.waitForFunction(() => document.body.classList.contains("touch"), {timeout: 5000});
        await tap("touch-pause");
        await pausedIs(true, "the touch pause button pauses play");
        await sleep(300);
        await tap("touch-pause");
        await pausedIs(false, "the touch pause button resumes play");
        await tap("touch-mute");
        const muted = await page.evaluate(() => document.getElementById("mute").getAttribute("aria-pressed"));
        check(muted === "false", `the speaker button and then the touch speaker: the sound on again (${muted})`);
        await fireAgain();
        await playOn(40);
        await page.keyboard.up("Space");
        await page.keyboard.press("Escape");
        await page.waitForSelector("#ended:not([hidden])", {timeout: 10000}).catch(() => null);
        const listed = await page.waitForSelector("#replays a[data-size]", {timeout: 5000}).catch(() => null);
        if (!check(listed !== null, "the game's replay is listed")) return;
        const played = await readLog(page);
        const game = fromGame(played);
        const replay = await page.evaluate(async () => {
            const a = document.querySelector("#replays a");
            const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
            return {
                name: a.download,
                count: document.querySelectorAll("#replays li").length,
                bytes: Array.from(bytes),
                inFolder: window.TEST_binaryString(Module.FS.readFile("/vantora3/REPLAYS/" + a.download)),
            };
        });
        check(replay.count === 1, `one replay listed (${replay.count})`);
        check(/^replay\d+\.v3replay$/.test(replay.name), `the replay named as the desktop's (${replay.name})`);
        check(
            replay.inFolder === String.fromCharCode(...replay.bytes),
            "the download holds the bytes of the game's REPLAYS file",
        );
        check(
            lines(game).length > 1000 && frames(game) > 200,
            `a game was played (${lines(game).length} lines, ${frames(game)} frames)`,
        );
        // The desktop's program checks the page's file: the same game there.
        if (check(referenceProgram !== undefined, "the desktop's program given (--reference)")) {
            const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vantora3-page-replay-"));
            const file = path.join(dir, replay.name);
            fs.writeFileSync(file, Buffer.from(replay.bytes));
            let said;
            try {
                said = execFileSync(path.resolve(referenceProgram), ["--check", file], {encoding: "latin1"});
            } catch (e) {
                said = `status ${e.status}: ${e.stdout}${e.stderr}`;
            }
            check(/ verified\s*$/.test(said), `the desktop checks the page's replay as verified: "${said.trim()}"`);
            fs.rmSync(dir, {recursive: true});
        }

        // Watched twice, each time to its end: with the viewer's keys from the
        // keyboard (P holds it, Right speeds it up), then with the page
        // hidden a while. Each writes the played game's log, line for line.
        const ways = [
            [
                "with P and Right",
                async (frame) => {
                    const presented = () => frame.evaluate(() => Module.v3Link.presentCount);
                    await page.keyboard.press("KeyP");
                    await sleep(200);
                    const held = await presented();
                    await sleep(400);
                    check((await presented()) === held, "P holds the replay");
                    await page.keyboard.press("KeyP");
                    await sleep(400);
                    check((await presented()) > held, "P again lets it run on");
                    await page.keyboard.press("ArrowRight");
                },
            ],
            [
                "with the page hidden meanwhile",
                async () => check(await hideFor(browser, page, 1500), "the page hidden while the replay plays"),
            ],
        ];
        for (const [way, during] of ways) {
            await page.click("#replays button.watch");
            const frame = await (await page.waitForSelector("#viewer", {timeout: 5000})).contentFrame();
            await viewerShown(frame, 30);
            await during(frame);
            if (!check(await viewerGone(page, 60000), `watched ${way}, the viewer ends with the replay`)) return;
            const watched = fromGame(await watchedLog(page));
            check(
                watched === game,
                `watched ${way}, the game wrote the same log from its start (${lines(watched).length} lines against ${lines(game).length})`,
            );
        }
        const after = await page.evaluate(() => ({
            message: document.getElementById("message").open,
            focused: document.activeElement && document.activeElement.id,
            listed: document.querySelectorAll("#replays li").length,
            log: window.TEST_readLog(),
        }));
        check(!after.message, "no message box after a replay watched to its end");
        check(after.focused === "screen", `the page's game has the keys again (${after.focused})`);
        check(after.listed === 1 && after.log === played, "the visit's replays and log as they were");
        // A replay gone from the folder (the game keeps the newest only) leaves the list.
        const listedAfterDelete = await page.evaluate(async () => {
            Module.FS.unlink("/vantora3/REPLAYS/" + document.querySelector("#replays a").download);
            for (let i = 0; i < 20 && document.querySelector("#replays li"); ++i)
                await new Promise((r) => setTimeout(r, 100));
            return document.querySelectorAll("#replays li").length;
        });
        check(
            listedAfterDelete === 0,
            `a replay deleted from its folder leaves the list (${listedAfterDelete} listed)`,
        );

        // The same file cut short: before its game began, refused with one
        // message box naming it; in the middle of its game (half way into
        // its second chunk of inputs), played to there, with a note saying so.
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vantora3-replay-"));
        const cut = path.join(dir, "cut.v3replay");
        const closeMessage = () => page.evaluate(() => document.getElementById("message").close());
        await closeMessage();
        fs.writeFileSync(cut, Buffer.from(replay.bytes.slice(0, 20)));
        const refused = await watchFile(page, cut);
        check(
            refused === "This replay cannot be watched: cut.v3replay: cut short before its game began",
            `a replay cut short before its game is refused: "${refused}"`,
        );
        await closeMessage();
        const parts = chunks(Buffer.from(replay.bytes));
        const firstInputs = parts.findIndex((c) => c.kind === "I");
        const next = parts[firstInputs + 1];
        check(firstInputs > 0 && next, `the game's inputs came in chunks (${parts.map((c) => c.kind).join("")})`);
        fs.writeFileSync(cut, Buffer.from(replay.bytes.slice(0, next ? (next.start + next.end) >> 1 : 0)));
        const noted = await watchFile(page, cut);
        check(
            /^cut\.v3replay: cut short after \d+ s of play: the recording stopped there$/.test(noted),
            `a replay cut short in its game plays to there, and a note says so: "${noted}"`,
        );
        // Its game as played, line for line, up to the frame under way where
        // the file stops (that frame's inputs lie in the chunk cut off, so it
        // may go otherwise); the game then closes.
        const half = lines(fromGame(await watchedLog(page)));
        const whole = lines(game);
        let same = 0;
        while (same < half.length && half[same] === whole[same]) ++same;
        const framesIn = (part) => part.filter((line) => line === "Scene ended").length;
        const [framesSame, framesOther] = [framesIn(half.slice(0, same)), framesIn(half.slice(same))];
        check(
            framesSame > 50 && framesOther <= 1,
            `the half replay plays its game as played (${framesSame} of ${frames(game)} frames the same, ${framesOther} other after them)`,
        );
        fs.rmSync(dir, {recursive: true});
        await page.close();
    },

    async "a game whose tab is closed in play is kept to its last seconds: the next visit lists it, cut short where it stopped"(
        browser,
        base,
    ) {
        const first = await openPage(browser, base + "/");
        await waitForLog(first, (l) => frames(l) >= 30, "the start screen");
        await first.keyboard.down("Space");
        await waitForLog(first, (l) => frames(fromGame(l)) >= 30, "some play", 30000);
        // Its game reaches the browser's storage as it goes on: two chunks of
        // inputs, some seconds of play, before the tab is closed.
        const kept = await storedWith(first, (name) => name.endsWith(".v3replay.part"), 2, 60000);
        if (!check(kept !== null, "the game in play is kept by the browser as it goes on")) return;
        // A second tab opened meanwhile leaves the first one's game alone:
        // it is still being played.
        const other = await openPage(browser, base + "/");
        await waitForLog(other, (l) => frames(l) >= 30, "the second tab's start screen");
        const beside = await other.evaluate(() =>
            Module.FS.readdir("/vantora3/REPLAYS").filter((n) => n.endsWith(".part") || n.endsWith(".v3replay")),
        );
        check(beside.length === 0, `the second tab takes no game of the first, still open (${beside.join(", ")})`);
        await other.close();
        const played = fromGame(await readLog(first));
        await first.close();

        const page = await openPage(browser, base + "/");
        await page.evaluate(keepViewerModule);
        const listed = await page.waitForSelector("#replays a[data-size]", {timeout: 30000}).catch(() => null);
        if (!check(listed !== null, "the next visit lists the closed tab's game")) return;
        const shown = await page.evaluate(() => ({
            names: Array.from(document.querySelectorAll("#replays a")).map((a) => a.download),
            folder: Module.FS.readdir("/vantora3/REPLAYS").filter((name) => !name.startsWith(".")),
        }));
        check(
            shown.names.length === 1 && /^replay\d+\.v3replay$/.test(shown.names[0]),
            `one replay listed, named as the desktop's (${shown.names.join(", ")})`,
        );
        check(
            shown.folder.length === 1 && shown.folder[0] === shown.names[0],
            `no ".part" left in the folder, the replay alone (${shown.folder.join(", ")})`,
        );
        // The storage follows the folder: the replay kept, the ".part" gone.
        let stored = [];
        for (const end = Date.now() + 10000; Date.now() < end; await sleep(200)) {
            stored = Object.keys(await storedReplays(page));
            if (stored.length === 1 && stored[0] === shown.names[0]) break;
        }
        check(
            stored.length === 1 && stored[0] === shown.names[0],
            `the browser keeps the replay, and no ".part" (${stored.join(", ")})`,
        );

        // Watched, it plays the closed tab's game to where its file stops,
        // with the note that it was cut short.
        await page.click("#replays button.watch");
        const frame = await (await page.waitForSelector("#viewer", {timeout: 5000})).contentFrame();
        await viewerShown(frame, 5);
        if (!check(await viewerGone(page, 60000), "the viewer ends with the replay")) return;
        const noted = await messageShown(page);
        check(
            noted.startsWith(shown.names[0] + ": cut short after ") && noted.endsWith(": the recording stopped there"),
            `the replay says it was cut short: "${noted}"`,
        );
        const watched = lines(fromGame(await watchedLog(page)));
        const whole = lines(played);
        let same = 0;
        while (same < watched.length && watched[same] === whole[same]) ++same;
        const framesIn = (part) => part.filter((line) => line === "Scene ended").length;
        const [framesSame, framesOther] = [framesIn(watched.slice(0, same)), framesIn(watched.slice(same))];
        check(
            framesSame > 50 && framesOther <= 1,
            `the kept game plays as it was played (${framesSame} of ${frames(played)} frames the same, ${framesOther} other after them)`,
        );
        // The viewer's frame, a page of its own, kept nothing of its game.
        stored = Object.keys(await storedReplays(page));
        check(
            stored.length === 1 && stored[0] === shown.names[0],
            `after watching, the browser keeps that replay alone (${stored.join(", ")})`,
        );
        await page.close();
    },

    async "where the browser keeps nothing the page plays and records in memory, saying so once"(browser, base) {
        // IndexedDB refused, as a browser that keeps nothing for the site
        // does: at once, or by the request failing (a private window's way).
        const refusals = [
            [
                "refused at once",
                () => {
                    IDBFactory.prototype.open = () => {
                        throw new DOMException("TEST_refused", "SecurityError");
                    };
                },
            ],
            [
                "the request failing",
                () => {
                    IDBFactory.prototype.open = () => {
                        const request = {error: new DOMException("TEST_refused", "InvalidStateError")};
                        setTimeout(() => request.onerror({target: request, preventDefault: () => {}}), 10);
                        return request;
                    };
                },
            ],
        ];
        for (const [how, refuse] of refusals) {
            const page = await openPage(browser, base + "/", {beforeLoad: refuse});
            await waitForLog(page, (l) => frames(l) >= 30, `${how}: the start screen`);
            await page.keyboard.down("Space");
            await waitForLog(page, (l) => frames(fromGame(l)) >= 60, `${how}: some play`, 30000);
            await page.keyboard.up("Space");
            await page.keyboard.press("Escape");
            const listed = await page.waitForSelector("#replays a[data-size]", {timeout: 10000}).catch(() => null);
            check(listed !== null, `${how}: the game's replay is listed`);
            const said = page.consoleLines.filter((line) => line.includes("keeps no replays"));
            check(said.length === 1, `${how}: said once on the console (${said.join(" | ")})`);
            await page.close();
        }
    },

    async "the page's own game stands still behind the viewer, on the start screen and in play, and goes on after"(
        browser,
        base,
    ) {
        if (!check(referenceProgram !== undefined, "the desktop's program given (--reference)")) return;
        const {dir, file} = desktopReplay();
        // The game's audio context is noted, to see the sound held.
        const noteAudio = () => {
            window.TEST_contexts = [];
            const Original = window.AudioContext;
            window.AudioContext = class extends Original {
                constructor(...a) {
                    super(...a);
                    window.TEST_contexts.push(this);
                }
            };
        };
        // Where the viewer is opened, how to get there, and how the game goes
        // on after the viewer: by itself, or (play, paused) once P resumes it.
        const cases = [
            ["on the start screen", async () => {}, async () => {}],
            [
                "in play",
                async (page) => {
                    await page.keyboard.press("Space");
                    await waitForLog(page, (l) => frames(fromGame(l)) >= 30, "some play");
                },
                async (page) => {
                    const paused = await page
                        .waitForSelector("#paused:not([hidden])", {timeout: 3000})
                        .catch(() => null);
                    check(paused !== null, "in play: paused after the viewer");
                    await page.keyboard.press("KeyP");
                },
            ],
        ];
        for (const [where, reach, resume] of cases) {
            const page = await openPage(browser, base + "/", {beforeLoad: noteAudio});
            await waitForLog(page, (l) => frames(l) >= 30, "the start screen");
            await reach(page);
            const state = () =>
                page.evaluate(() => ({
                    frames: (window.TEST_readLog().match(/^Scene ended$/gm) || []).length,
                    clock: Module._TEST_GameClockMilliseconds(),
                    audio: window.TEST_contexts.map((c) => c.state).join(),
                }));
            const frame = await openViewer(page, file);
            const shown = frame ? await viewerShown(frame, 30) : 0;
            check(shown >= 30, `${where}: the viewer plays (${shown} frames)`);
            const open = await state();
            await sleep(1000);
            const later = await state();
            check(
                later.frames === open.frames && later.clock === open.clock,
                `${where}: the game stands still behind the viewer (${later.frames - open.frames} frames, its clock ${(later.clock - open.clock).toFixed(0)} ms on, in a second)`,
            );
            check(later.audio === "suspended", `${where}: its sound held behind the viewer (${later.audio})`);
            await page.keyboard.press("Escape");
            check(await viewerGone(page, 10000), `${where}: Escape leaves the replay`);
            const shows = await page.evaluate(() => ({
                message: document.getElementById("message").open,
                ended: !document.getElementById("ended").hidden,
            }));
            check(
                !shows.message && !shows.ended,
                `${where}: the page as it was after Escape (${JSON.stringify(shows)})`,
            );
            await resume(page);
            const back = await state();
            await sleep(1000);
            const on = await state();
            check(
                on.frames > back.frames + 20 && on.clock - back.clock > 500 && back.clock - later.clock < 500,
                `${where}: the game goes on where it was after the viewer (${on.frames - back.frames} frames, its clock ${(on.clock - back.clock).toFixed(0)} ms on in a second, ${(back.clock - later.clock).toFixed(0)} ms before)`,
            );
            check(on.audio === "running", `${where}: its sound goes on after the viewer (${on.audio})`);
            await page.close();
        }
        fs.rmSync(dir, {recursive: true});
    },

    async "a viewer that fails closes with one message box, the page's game going on"(browser, base) {
        if (!check(referenceProgram !== undefined, "the desktop's program given (--reference)")) return;
        const {dir, file} = desktopReplay();
        // Each fault is planted in the viewer's frame only (the page's own
        // frame has no replay to watch), before its scripts run.
        const cases = [
            [
                "its page not loaded (the server has none)",
                "/no-viewer/",
                // The site's service worker would have the page.
                () => delete Navigator.prototype.serviceWorker,
                /^This replay cannot be watched: the viewer's page did not load$/,
            ],
            [
                "its game's module refused",
                "/",
                () => {
                    if (new URLSearchParams(location.search).has("watch"))
                        WebAssembly.instantiate = () => Promise.reject(new Error("TEST_refused"));
                },
                /^This replay cannot be watched: the game could not start: TEST_refused$/,
            ],
            [
                "an error thrown in its game",
                "/",
                () => {
                    if (!new URLSearchParams(location.search).has("watch")) return;
                    let reads = 0;
                    navigator.getGamepads = () => {
                        if (++reads > 200) throw new Error("TEST_thrown");
                        return [null, null, null, null];
                    };
                },
                /^This replay cannot be watched: the viewer stopped with an error: .*TEST_thrown/,
            ],
            [
                "no word from it (its replay never read)",
                "/",
                () => {
                    if (new URLSearchParams(location.search).has("watch")) window.fetch = () => new Promise(() => {});
                    else window.TEST_viewerPatienceMs = 3000;
                },
                /^This replay cannot be watched: the viewer did not start$/,
            ],
        ];
        for (const [fault, where, plant, message] of cases) {
            const page = await openPage(browser, base + where, {beforeLoad: plant});
            await waitForLog(page, (l) => frames(l) >= 30, "the start screen");
            const before = await readLog(page);
            const said = await watchFile(page, file);
            check(message.test(said), `${fault}: one message box (${said})`);
            const after = frames(await readLog(page));
            await sleep(500);
            const log = await readLog(page);
            check(frames(log) > after + 10, `${fault}: the page's game goes on`);
            check(log.startsWith(before) && !log.includes("TEST_"), `${fault}: the page's own log untouched`);
            await page.close();
        }
        fs.rmSync(dir, {recursive: true});
    },

    async "a replay the desktop's build recorded plays in the page to the desktop's log"(browser, base) {
        if (!check(referenceProgram !== undefined, "the desktop's program given (--reference)")) return;
        const {dir, file, log} = desktopReplay();
        const page = await openPage(browser, base + "/");
        await page.evaluate(keepViewerModule);
        await waitForLog(page, (l) => frames(l) >= 5, "the start screen");
        const said = await watchFile(page, file);
        check(said === "", `watched without a message ("${said}")`);
        const watched = fromGame(await watchedLog(page));
        // The log's bytes as the page's binary string holds them, a character a
        // byte; the desktop's program took its copy before the process ended,
        // where the world is released once more (a line the viewer's exit wrote).
        const desktop = fromGame(fs.readFileSync(log, "latin1") + " Objekt(e) Freigegeben\n");
        check(frames(desktop) > 0, "the desktop's build played a game");
        check(
            watched === desktop,
            `the page watched the desktop's game to its log (${lines(watched).length} lines against ${lines(desktop).length})`,
        );
        fs.rmSync(dir, {recursive: true});
        await page.close();
    },

    async "a file that is no replay: one message box, the game plays on"(browser, base) {
        const page = await openPage(browser, base + "/");
        await waitForLog(page, (l) => frames(l) >= 5, "the start screen");
        const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "vantora3-replay-")), "notes.v3replay");
        fs.writeFileSync(file, "Punkte: 1250\n");
        const said = await watchFile(page, file);
        check(said === "This replay cannot be watched: notes.v3replay: not a replay", `the message: "${said}"`);
        const before = frames(await readLog(page));
        await sleep(500);
        check(frames(await readLog(page)) > before + 10, "the page's game runs on");
        check(!(await readLog(page)).includes("not a replay"), "the page's own log untouched");
        fs.rmSync(path.dirname(file), {recursive: true});
        await page.close();
    },
};

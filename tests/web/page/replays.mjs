// Replays in the page: a game played here leaves its replay in the visit's
// list (which drops it once it is gone from the folder); watched (the
// viewer's frame over the stage, its keys from the keyboard) it plays the
// same game to its end, writing the same log, and the page is back as it
// was; a file that is no replay, or one cut short, is one message box and
// the page plays on. A replay the desktop's build recorded plays in the page
// to the desktop's log.
import {execFileSync} from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {check, openPage, readLog, referenceProgram, waitForLog, frames, sleep} from "../harness.mjs";

// Keeps, in the page, the viewer frame's Module while a frame is open
// (window.TEST_viewerModule), so its file system can be read once it ended.
function keepViewerModule() {
    setInterval(() => {
        const frame = document.getElementById("viewer");
        if (frame && frame.contentWindow && frame.contentWindow.Module)
            window.TEST_viewerModule = frame.contentWindow.Module;
    }, 5);
}

// Opens the file at file through "Watch a replay" and waits for the viewer
// to end; returns the message box's text ("" when none showed).
async function watchFile(page, file) {
    const [chooser] = await Promise.all([page.waitForFileChooser({timeout: 5000}), page.click("#watch-replay")]);
    await chooser.accept([file]);
    await page.waitForSelector("#viewer", {timeout: 5000}).catch(() => null);
    const gone = await page.waitForSelector("#viewer", {hidden: true, timeout: 30000}).then(
        () => true,
        () => false,
    );
    check(gone, `the viewer of ${path.basename(file)} ends`);
    const shown = await page.waitForSelector("#message[open]", {timeout: 3000}).catch(() => null);
    return shown ? page.evaluate(() => document.getElementById("message-text").textContent) : "";
}

const lines = (text) => text.split("\n");

export const tests = {
    async "a game played leaves its replay, listed; watched, the same game to its end, the page back"(browser, base) {
        const page = await openPage(browser, base + "/");
        await page.evaluate(keepViewerModule);
        await waitForLog(page, (l) => frames(l) >= 30, "the start screen");
        // Space starts the game and, held, fires; some three seconds of play, then Escape.
        await page.keyboard.down("Space");
        await waitForLog(page, (l) => frames(l) >= 210, "three seconds of play", 30000);
        await page.keyboard.up("Space");
        await page.keyboard.press("Escape");
        await page.waitForSelector("#ended:not([hidden])", {timeout: 10000}).catch(() => null);
        const listed = await page.waitForSelector("#replays a[data-size]", {timeout: 5000}).catch(() => null);
        if (!check(listed !== null, "the game's replay is listed")) return;
        const played = await readLog(page);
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

        // Watched: the viewer's keys from the keyboard (P holds it, Right speeds it up) to its end.
        await page.click("#replays button.watch");
        const frame = await (await page.waitForSelector("#viewer", {timeout: 5000})).contentFrame();
        const presented = () => frame.evaluate(() => (window.Module && Module.v3Link.presentCount) || 0);
        for (let i = 0; i < 200 && (await presented()) < 30; ++i) await sleep(50);
        await page.keyboard.press("KeyP");
        await sleep(200);
        const held = await presented();
        await sleep(400);
        check((await presented()) === held, "P holds the replay");
        await page.keyboard.press("KeyP");
        await sleep(400);
        check((await presented()) > held, "P again lets it run on");
        await page.keyboard.press("ArrowRight");
        const gone = await page.waitForSelector("#viewer", {hidden: true, timeout: 60000}).then(
            () => true,
            () => false,
        );
        if (!check(gone, "the viewer ends with the replay")) return;
        const watched = await page.evaluate(() =>
            window.TEST_binaryString(window.TEST_viewerModule.FS.readFile("/vantora3/log/replay.txt")),
        );
        const original = lines(played);
        check(
            original.length > 1000 && played.includes("\nSpiel zur\xfcckgesetzt\n"),
            `a game was played (${original.length} lines)`,
        );
        check(
            watched === played,
            `the game watched wrote the same log (${lines(watched).length} lines against ${original.length})`,
        );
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

        // The same file cut short: one message box naming it, the page as it was.
        const cut = path.join(fs.mkdtempSync(path.join(os.tmpdir(), "vantora3-replay-")), "cut.v3replay");
        fs.writeFileSync(cut, Buffer.from(replay.bytes.slice(0, replay.bytes.length >> 1)));
        const said = await watchFile(page, cut);
        check(/^This replay cannot be watched: cut\.v3replay: /.test(said), `a replay cut short is refused: "${said}"`);
        await page.close();

        // Opened in play on another visit: the game played waits behind the
        // viewer, paused, and Escape leaves the replay with the page as it was.
        const whole = path.join(path.dirname(cut), replay.name);
        fs.writeFileSync(whole, Buffer.from(replay.bytes));
        const second = await openPage(browser, base + "/");
        await waitForLog(second, (l) => frames(l) >= 30, "the start screen");
        await second.keyboard.press("Space");
        await waitForLog(second, (l) => l.includes("\nSpiel zur\xfcckgesetzt\n"), "a game started");
        const [chooser] = await Promise.all([
            second.waitForFileChooser({timeout: 5000}),
            second.click("#watch-replay"),
        ]);
        await chooser.accept([whole]);
        const viewer = await (await second.waitForSelector("#viewer", {timeout: 5000})).contentFrame();
        for (let i = 0; i < 100 && !(await viewer.evaluate(() => window.Module && Module.v3Link.presentCount)); ++i)
            await sleep(50);
        const behind = await second.evaluate(() => !document.getElementById("paused").hidden);
        check(behind, "the game in play waits, paused, while a replay is watched");
        await second.keyboard.press("Escape");
        const left = await second.waitForSelector("#viewer", {hidden: true, timeout: 10000}).then(
            () => true,
            () => false,
        );
        check(left, "Escape leaves the replay");
        const state = await second.evaluate(() => ({
            message: document.getElementById("message").open,
            ended: !document.getElementById("ended").hidden,
        }));
        check(!state.message && !state.ended, `the page as it was after Escape (${JSON.stringify(state)})`);
        fs.rmSync(path.dirname(cut), {recursive: true});
        await second.close();
    },

    async "a replay the desktop's build recorded plays in the page to the desktop's log"(browser, base) {
        if (!check(referenceProgram !== undefined, "the desktop's program given (--reference)")) return;
        const dir = fs.mkdtempSync(path.join(os.tmpdir(), "vantora3-replay-"));
        const file = path.join(dir, "desktop.v3replay");
        const log = path.join(dir, "desktop.log");
        execFileSync(path.resolve(referenceProgram), ["--replay", file, log]);
        const page = await openPage(browser, base + "/");
        await page.evaluate(keepViewerModule);
        await waitForLog(page, (l) => frames(l) >= 5, "the start screen");
        const said = await watchFile(page, file);
        check(said === "", `watched without a message ("${said}")`);
        const watched = await page.evaluate(() =>
            window.TEST_binaryString(window.TEST_viewerModule.FS.readFile("/vantora3/log/replay.txt")),
        );
        // The log's bytes as the page's binary string holds them, a character a
        // byte; the desktop's program took its copy before the process ended,
        // where the world is released once more (a line the viewer's exit wrote).
        const desktop = fs.readFileSync(log, "latin1") + " Objekt(e) Freigegeben\n";
        check(desktop.includes("\nSpiel zur\xfcckgesetzt\n"), "the desktop's build played a game");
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

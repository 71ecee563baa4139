// The page's cost as a player's browser pays it, in play (Space held, the
// ship firing): on a desktop window, a large one and a phone lying down, the
// renderer's main thread busy at full speed and how much of that is script,
// how busy the page's workers are beside it (the frame worker's drawing),
// and the frame rate with the CPU slowed 4 and 6 times (DevTools' mid-range
// and low-end phones); then the time to the start screen and the site's
// size. Beside each screen, in the same run, the floor: a bare page that
// only puts as much of a frame on a canvas as play changes, and the page's
// busy as a multiple of it. Figures to read (scripts/test-web --measure), not
// checks. Options:
// --against DIR also measures another build's site (a build-web folder)
// beside this one in the same run, each reading of the two in turn;
// --seconds S is each reading's length (5; ./run-tests takes a short one).
import fs from "node:fs";
import path from "node:path";
import {site, option, phone, openPage, waitForLog, frames, sleep, startServer} from "./harness.mjs";

const viewports = [
    {name: "1024x768", width: 1024, height: 768},
    {name: "1920x1080", width: 1920, height: 1080},
    {name: "phone 844x390 at device pixel ratio 3", width: 844, height: 390, viewport: phone},
];
const rates = [1, 4, 6];

// A fresh page of the site at base in view, in play: the page and how many
// frames it has shown so far.
async function gameInPlay(browser, base, view) {
    const page = await openPage(browser, base + "/", view);
    await waitForLog(page, (l) => frames(l) >= 10, "the start screen", 20000);
    await page.keyboard.press("Space");
    await page.keyboard.down("Space");
    return {page, presented: () => page.evaluate(() => Module.v3Link.presentCount)};
}

// The floor: a page with nothing but a frame-sized canvas, fitted to the
// screen and scaled by the compositor as the game's is, with the context the
// browser backend asks for (web_backend.js), that puts twelve 60x44
// rectangles of a frame on it each animation frame: 4% of a 1024x768 frame,
// as much as play changes (12 rectangles a frame, 4.1% of the pixels,
// counted at 1920x1080).
const floorPage = `<!doctype html><body style="margin:0;background:#000">
<canvas width="1024" height="768" style="position:fixed;inset:0;margin:auto;width:min(100vw,133.34vh);height:min(75vw,100vh)"></canvas>
<script>
const context = document.querySelector("canvas").getContext("2d", {alpha: false});
const frame = new ImageData(1024, 768);
for (let i = 0; i < frame.data.length; ++i) frame.data[i] = (i * 2654435761) >>> 24;
context.putImageData(frame, 0, 0);
window.shownFrames = 0;
requestAnimationFrame(function show() {
    const k = window.shownFrames++;
    for (let i = 0; i < 12; ++i)
        context.putImageData(frame, 0, 0, (i * 83 + k * 3) % 960, (i * 61 + k * 2) % 720, 60, 44);
    requestAnimationFrame(show);
});
</script>`;
async function floorShowing(browser, _base, {width, height, viewport = {}}) {
    const page = await browser.newPage();
    await page.setViewport({width, height, ...viewport});
    await page.setContent(floorPage);
    return {page, presented: () => page.evaluate(() => window.shownFrames)};
}

// How busy a worker is (a share of the time) over a run of the sampling
// profiler of its CDP session: the time of its samples that are not idle.
async function profiledBusy(worker) {
    const {profile} = await worker.send("Profiler.stop");
    const idle = new Set(profile.nodes.filter((n) => n.callFrame.functionName === "(idle)").map((n) => n.id));
    let busy = 0;
    for (let i = 1; i < profile.samples.length; ++i) if (!idle.has(profile.samples[i])) busy += profile.timeDeltas[i];
    return busy / Math.max(1, profile.endTime - profile.startTime);
}

// One reading: a page open(browser, base, view) gives, the CPU slowed rate
// times, for seconds: {fps, busy, script, workers} (busy and script as
// shares of the main thread's time; workers: how busy its workers were, the
// frame worker's drawing, summed).
async function reading(browser, open, base, view, rate, seconds) {
    const {page, presented} = await open(browser, base, view);
    const session = await page.createCDPSession();
    try {
        await sleep(500);
        await session.send("Performance.enable");
        await session.send("Emulation.setCPUThrottlingRate", {rate});
        await sleep(500);
        const metrics = async () => {
            const list = (await session.send("Performance.getMetrics")).metrics;
            const value = (name) => list.find((m) => m.name === name).value;
            return {task: value("TaskDuration"), script: value("ScriptDuration")};
        };
        const workers = page.workers().map((w) => w.client);
        for (const worker of workers) {
            await worker.send("Profiler.enable");
            await worker.send("Profiler.start");
        }
        const frames0 = await presented();
        const m0 = await metrics();
        const t0 = Date.now();
        await sleep(seconds * 1000);
        const frames1 = await presented();
        const m1 = await metrics();
        const elapsed = (Date.now() - t0) / 1000;
        let workersBusy = 0;
        for (const worker of workers) workersBusy += await profiledBusy(worker);
        return {
            fps: (frames1 - frames0) / elapsed,
            busy: (m1.task - m0.task) / elapsed,
            script: (m1.script - m0.script) / elapsed,
            workers: workersBusy,
        };
    } finally {
        await session.send("Emulation.setCPUThrottlingRate", {rate: 1}).catch(() => {});
        await session.detach().catch(() => {});
        await page.close().catch(() => {});
    }
}

// What fn gives, tried up to three times where the browser refuses a page
// (Chromium now and then refuses a new page's target while a closed one
// winds down: "Session with given id not found").
async function tried(fn) {
    for (let attempt = 1; ; ++attempt) {
        try {
            return await fn();
        } catch (e) {
            if (attempt >= 3) throw e;
            console.log(`(a reading failed and is taken again: ${String(e.message || e).split("\n")[0]})`);
            await sleep(1000);
        }
    }
}

// The time from navigation to the first frame shown, in a fresh page.
async function oneStart(browser, base) {
    const page = await browser.newPage();
    try {
        await page.setViewport({width: 1024, height: 768});
        await page.goto(base + "/");
        await page.waitForFunction(() => window.Module && Module.v3Link.presentCount > 0, {
            polling: "raf",
            timeout: 20000,
        });
        return await page.evaluate(() => performance.now());
    } finally {
        await page.close().catch(() => {});
    }
}

// The time from navigation to the first frame shown, the middle one of three.
async function startTime(browser, base) {
    const times = [];
    for (let i = 0; i < 3; ++i) times.push(await tried(() => oneStart(browser, base)));
    return times.sort((a, b) => a - b)[1];
}

// The bytes of every file of the site in folder.
const siteSize = (folder) =>
    fs.readdirSync(folder).reduce((total, name) => total + fs.statSync(path.join(folder, name)).size, 0);

const percent = (share) => `${(100 * share).toFixed(0)}%`;
function printRow(cells, widths) {
    console.log(cells.map((c, i) => String(c).padEnd(widths[i])).join(" | "));
}

// Prints the figures for the site at base (and the --against one), read in
// pages of browser.
export async function measure(browser, base) {
    const seconds = Number(option("--seconds") || 5);
    const sites = [{name: option("--build-web") || "build-web", base, folder: site}];
    const against = option("--against");
    let server = null;
    if (against) {
        const folder = path.join(path.resolve(against), "site");
        server = await startServer(folder);
        sites.push({name: against, base: `http://127.0.0.1:${server.address().port}`, folder});
    }
    try {
        const rows = [];
        const floor = {name: "floor", open: floorShowing};
        for (const view of viewports) {
            const all = [...sites.map((s) => ({...s, open: gameInPlay})), floor];
            const results = all.map(() => ({}));
            for (const rate of rates)
                for (const [i, s] of all.entries())
                    results[i][rate] = await tried(() => reading(browser, s.open, s.base, view, rate, seconds));
            const floorBusy = results[all.length - 1][1].busy;
            for (const [i, s] of all.entries()) {
                const r = results[i];
                rows.push([
                    s.name,
                    view.name,
                    percent(r[1].busy),
                    s === floor ? "" : `${(r[1].busy / floorBusy).toFixed(1)}x`,
                    percent(r[1].script),
                    percent(r[1].workers),
                    r[4].fps.toFixed(1),
                    r[6].fps.toFixed(1),
                    r[1].fps.toFixed(1),
                ]);
            }
        }
        const head = [
            "site",
            "viewport",
            "main thread busy, 1x",
            "busy, to the floor",
            "of it, script",
            "workers busy, 1x",
            "fps at 4x slower CPU",
            "fps at 6x",
            "fps at 1x",
        ];
        const widths = head.map((h, i) => Math.max(h.length, ...rows.map((r) => String(r[i]).length)));
        console.log(`in play, ${seconds} s a reading:`);
        printRow(head, widths);
        for (const row of rows) printRow(row, widths);
        for (const s of sites) {
            const start = await startTime(browser, s.base);
            const size = siteSize(s.folder);
            console.log(
                `${s.name}: start screen shown ${(start / 1000).toFixed(2)} s after navigation (middle of three); ` +
                    `site ${size.toLocaleString("en")} bytes (${(size / 1e6).toFixed(2)} MB)`,
            );
        }
    } finally {
        if (server) server.close();
    }
}

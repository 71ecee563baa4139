// The page's cost as a player's browser pays it, in play (Space held, the
// ship firing): on a desktop window, a large one and a phone lying down, the
// renderer's main thread busy at full speed and how much of that is script,
// and the frame rate with the CPU slowed 4 and 6 times (DevTools' mid-range
// and low-end phones); then the time to the start screen and the site's
// size. Figures to read (scripts/test-web --measure), not checks. Options:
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

// One reading: a fresh page of the site at base in view, in play, the CPU
// slowed rate times, for seconds: {fps, busy, script} (busy and script as
// shares of the time).
async function reading(browser, base, view, rate, seconds) {
    const page = await openPage(browser, base + "/", view);
    const session = await page.createCDPSession();
    try {
        await waitForLog(page, (l) => frames(l) >= 10, "the start screen", 20000);
        await page.keyboard.press("Space");
        await page.keyboard.down("Space");
        await sleep(500);
        await session.send("Performance.enable");
        await session.send("Emulation.setCPUThrottlingRate", {rate});
        await sleep(500);
        const metrics = async () => {
            const list = (await session.send("Performance.getMetrics")).metrics;
            const value = (name) => list.find((m) => m.name === name).value;
            return {task: value("TaskDuration"), script: value("ScriptDuration")};
        };
        const presented = () => page.evaluate(() => Module.v3Link.presentCount);
        const frames0 = await presented();
        const m0 = await metrics();
        const t0 = Date.now();
        await sleep(seconds * 1000);
        const frames1 = await presented();
        const m1 = await metrics();
        const elapsed = (Date.now() - t0) / 1000;
        return {
            fps: (frames1 - frames0) / elapsed,
            busy: (m1.task - m0.task) / elapsed,
            script: (m1.script - m0.script) / elapsed,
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
        for (const view of viewports) {
            const results = sites.map(() => ({}));
            for (const rate of rates)
                for (const [i, s] of sites.entries())
                    results[i][rate] = await tried(() => reading(browser, s.base, view, rate, seconds));
            for (const [i, s] of sites.entries()) {
                const r = results[i];
                rows.push([
                    s.name,
                    view.name,
                    percent(r[1].busy),
                    percent(r[1].script),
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
            "of it, script",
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

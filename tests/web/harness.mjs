// What every browser test of the page shares: the command line, the site's
// server, the checks, openPage (a fresh page with the console watched and a
// hook before the page loads), the game's log read from the page, and a few
// readings of the page (element boxes, fingers, orange pixels).
// tests/web/page_test.mjs runs the tests of tests/web/page/ with it.
import {AsyncLocalStorage} from "node:async_hooks";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import {fileURLToPath} from "node:url";
import {format} from "node:util";
import {logPath} from "../../web/log.js";

export const args = process.argv.slice(2);
// The value after name on the command line (undefined without it).
export const option = (name) => {
    const i = args.indexOf(name);
    return i >= 0 ? args[i + 1] : undefined;
};
export const measuring = args.includes("--measure");
const buildWeb = path.resolve(option("--build-web") || "build-web");
export const site = path.join(buildWeb, "site");
const missingImageData = path.join(buildWeb, "test-missing-image");
export const referenceProgram = option("--reference");
export const repository = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");

// The site at /, and the same site with the art that lacks one image at
// /missing-image/. A server of another folder (a copy of the site) has no
// such path; every server notes the paths it was asked for in .requests.
const types = {
    ".html": "text/html",
    ".css": "text/css",
    ".js": "text/javascript",
    ".wasm": "application/wasm",
    ".data": "application/octet-stream",
    ".png": "image/png",
    ".webmanifest": "application/manifest+json",
};
export function startServer(siteRoot = site) {
    const requests = [];
    const server = http.createServer((request, response) => {
        const asked = new URL(request.url, "http://x");
        let url = decodeURIComponent(asked.pathname);
        requests.push(url);
        // The site as servers may give it, by the path's first folder:
        // /missing-image/: the data of the art that lacks one image, with its
        //   script;
        // /slow-data/: the data late, as on a slow network: its first half at
        //   once, the rest 1.5 s later (the game's code is ready long before
        //   its art);
        // /encoded/: the packed files sent with Content-Encoding: gzip (as
        //   Apache does with AddEncoding x-gzip .gz), which the browser then
        //   unpacks itself;
        // /damaged-data/: the data with one byte changed;
        // /no-module/: without the game's modules;
        // /no-frame-worker/: without the page's frame worker (frame-worker.js);
        // /worker-cannot-draw/: the frame worker in a browser whose workers
        //   cannot draw a canvas (no 2D context there: it answers "not ready");
        // /no-viewer/: without the page as the replay viewer (index.html
        //   asked for with a replay to watch), as a server that fails it;
        // /mismatched-data/: the data of the art that lacks an image beside
        //   the site's data script (a server caught half way through an upload).
        const way =
            /^\/(missing-image|slow-data|encoded|damaged-data|no-module|no-frame-worker|worker-cannot-draw|no-viewer|mismatched-data)\//.exec(
                url,
            )?.[1];
        if (way) url = url.slice(way.length + 1);
        const data = url === "/vantora3.data.gz";
        const otherArt =
            way === "missing-image" ? data || url === "/vantora3-data.js" : way === "mismatched-data" && data;
        const root = otherArt && siteRoot === site ? missingImageData : siteRoot;
        if (url.endsWith("/")) url += "index.html";
        const file = path.join(root, path.normalize(url));
        const missing = !file.startsWith(root) || !fs.existsSync(file) || !fs.statSync(file).isFile();
        const withheld =
            (way === "no-module" && url.endsWith(".wasm.gz")) ||
            (way === "no-frame-worker" && url === "/frame-worker.js") ||
            (way === "no-viewer" && url === "/index.html" && asked.searchParams.has("watch"));
        if (missing || withheld) {
            response.writeHead(404);
            response.end();
            return;
        }
        if (way === "worker-cannot-draw" && url === "/frame-worker.js") {
            const script = "OffscreenCanvas.prototype.getContext = () => null;\n" + fs.readFileSync(file, "utf8");
            response.writeHead(200, {"Content-Type": types[".js"], "Cache-Control": "no-store"});
            response.end(script);
            return;
        }
        // With its length, as a static server sends a file: the page's progress bar needs it.
        response.writeHead(200, {
            "Content-Type": types[path.extname(file)] || "application/octet-stream",
            "Content-Length": fs.statSync(file).size,
            "Cache-Control": "no-store",
            ...(way === "encoded" && url.endsWith(".gz") ? {"Content-Encoding": "gzip"} : {}),
        });
        if (way === "damaged-data" && data) {
            const bytes = fs.readFileSync(file);
            bytes[bytes.length >> 1] ^= 0x10;
            response.end(bytes);
            return;
        }
        if (way !== "slow-data" || !data) {
            fs.createReadStream(file).pipe(response);
            return;
        }
        const bytes = fs.readFileSync(file);
        response.write(bytes.subarray(0, bytes.length >> 1));
        setTimeout(() => response.end(bytes.subarray(bytes.length >> 1)), 1500);
    });
    server.requests = requests;
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// The test that is running, for each line it prints and each check it
// fails: {failures, lines}. Tests that run beside each other keep theirs apart.
const running = new AsyncLocalStorage();
const print = console.log.bind(console);
console.log = (...parts) => {
    const test = running.getStore();
    if (test) test.lines.push(format(...parts));
    else print(...parts);
};

let failures = 0;
// Counts a failed check and says what failed; returns condition.
export function check(condition, message) {
    if (!condition) {
        failures += 1;
        const test = running.getStore();
        if (test) test.failures += 1;
        console.log(`    FAILED: ${message}`);
    }
    return condition;
}
// The checks failed so far in this run.
export const failureCount = () => failures;

// Runs test() (an async function) as one test, and then prints what it
// printed, all together, and whether it passed, with its time and name. A
// test that throws fails with the stack.
export async function runTest(name, test) {
    const record = {failures: 0, lines: []};
    const started = Date.now();
    await running.run(record, async () => {
        try {
            await test();
        } catch (e) {
            check(false, `threw: ${e.stack || e}`);
        }
    });
    for (const line of record.lines) print(line);
    print(`${record.failures === 0 ? "ok  " : "FAIL"} ${name} (${Date.now() - started} ms)`);
}

// A phone's screen: three device pixels to the CSS pixel, touch, no mouse.
export const phone = {deviceScaleFactor: 3, isMobile: true, hasTouch: true};

// Opens url in a new page of browser, width x height CSS pixels (viewport:
// more of puppeteer's viewport, such as phone). settings: the game link's
// TEST_ members and emscripten's own settings (noInitialRun), which the page
// takes from window.TEST_linkSettings and window.TEST_moduleSettings;
// beforeLoad: a function run in the page before any of its own scripts (it
// may replace what the browser offers, such as Web Audio or the gamepads),
// or [function, its arguments...].
// The page's console lines and errors are kept in page.consoleLines, and the
// page can read the game's log (window.TEST_readLog, as readLog does).
export async function openPage(browser, url, {width = 1024, height = 768, viewport = {}, settings, beforeLoad} = {}) {
    const page = await browser.newPage();
    await page.setViewport({width, height, ...viewport});
    page.consoleLines = [];
    page.on("console", (m) => page.consoleLines.push(m.text()));
    page.on("pageerror", (e) => page.consoleLines.push("page error: " + e.message));
    await page.evaluateOnNewDocument((file) => {
        // Bytes read one to one into a string, as Windows-1252 text keeps them.
        window.TEST_binaryString = (bytes) => {
            let text = "";
            for (let i = 0; i < bytes.length; i += 8192) text += String.fromCharCode(...bytes.subarray(i, i + 8192));
            return text;
        };
        // A canvas's pixels, R G B A: copied through drawImage, which reads
        // the page's canvas also once the frame worker draws it.
        window.TEST_canvasPixels = (canvas) => {
            const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext("2d");
            copy.drawImage(canvas, 0, 0);
            return copy.getImageData(0, 0, canvas.width, canvas.height).data;
        };
        // The game's log so far ("" before the game made it).
        window.TEST_readLog = () => {
            try {
                return window.TEST_binaryString(Module.FS.readFile(file));
            } catch {
                return "";
            }
        };
    }, logPath);
    if (settings) {
        const entries = Object.entries(settings);
        const link = Object.fromEntries(entries.filter(([name]) => name.startsWith("TEST_")));
        const module = Object.fromEntries(entries.filter(([name]) => !name.startsWith("TEST_")));
        await page.evaluateOnNewDocument(
            (l, m) => {
                window.TEST_linkSettings = l;
                window.TEST_moduleSettings = m;
            },
            link,
            module,
        );
    }
    if (beforeLoad) await page.evaluateOnNewDocument(...[beforeLoad].flat());
    await page.goto(url);
    return page;
}

// The game's log, as Windows-1252 bytes read one to one into a string.
export const readLog = (page) => page.evaluate(() => window.TEST_readLog());

// Waits up to timeout ms for the log to satisfy predicate, and returns it;
// a timeout is a failed check saying what was awaited.
export async function waitForLog(page, predicate, what, timeout = 10000) {
    const end = Date.now() + timeout;
    for (;;) {
        const log = await readLog(page);
        if (predicate(log)) return log;
        if (Date.now() > end) {
            check(false, `timed out waiting for ${what}; console: ${page.consoleLines.slice(-5).join(" | ")}`);
            return log;
        }
        await sleep(50);
    }
}
// The frames a log tells of, and the shots.
export const frames = (log) => (log.match(/^Scene ended$/gm) || []).length;
export const shots = (log) => (log.match(/^Schuss erstellt$/gm) || []).length;
export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
// The frames the game runs in the next ms milliseconds.
export async function framesAfter(page, ms) {
    const before = frames(await readLog(page));
    await sleep(ms);
    return frames(await readLog(page)) - before;
}

// The ship's place, the frames run and the shots made, read at one moment.
export async function gameState(page) {
    const {x, log} = await page.evaluate(() => ({x: Module._TEST_PlayerX(), log: window.TEST_readLog()}));
    return {x, frames: frames(log), shots: shots(log)};
}
// How far the ship went per frame between two states.
export const perFrame = (a, b) => (b.x - a.x) / Math.max(1, b.frames - a.frames);

// Fingers on the screen through the DevTools protocol's touch events, each
// given as [x, y, id]: touchStart and touchMove list the fingers down after
// them, touchEnd the fingers lifted (none: all of them), touchCancel none.
export async function fingers(page) {
    const session = await page.createCDPSession();
    return (type, points) =>
        session.send("Input.dispatchTouchEvent", {type, touchPoints: points.map(([x, y, id]) => ({x, y, id}))});
}
// An element's box in CSS pixels, and whether it shows.
export const box = (page, id) =>
    page.evaluate((id) => {
        const el = document.getElementById(id);
        const r = el.getBoundingClientRect();
        return {
            left: r.left,
            top: r.top,
            right: r.right,
            bottom: r.bottom,
            width: r.width,
            height: r.height,
            cx: r.left + r.width / 2,
            cy: r.top + r.height / 2,
            shown: getComputedStyle(el).display !== "none" && r.width > 0,
        };
    }, id);

// Pixels close to the start screen's orange (FF AA 00) in a canvas (by
// selector; none: the frame the game presented last), once more than least
// show or after 3 s: a canvas the frame worker draws shows a frame a moment
// after the game presented it.
export async function orangePixels(page, selector, least) {
    let count = 0;
    for (const end = Date.now() + 3000; Date.now() < end; await sleep(50)) {
        count = await orangeNow(page, selector);
        if (count > least) break;
    }
    return count;
}
const orangeNow = (page, selector) =>
    page.evaluate((sel) => {
        const canvas = sel ? document.querySelector(sel) : Module.v3Link.frameCanvas;
        const data = window.TEST_canvasPixels(canvas);
        let n = 0;
        for (let i = 0; i < data.length; i += 4)
            if (data[i] > 200 && data[i + 1] > 130 && data[i + 1] < 210 && data[i + 2] < 60) n += 1;
        return n;
    }, selector);

// Run in a page, before it loads or later: one standard-mapping pad through
// the Gamepad API (headless Chromium has none), window.TEST_pad, whose
// buttons and axes the test then sets; held: the index of a button pressed
// from the start (none: -1).
export function connectTestPad(held = -1) {
    const pad = {
        id: "test pad",
        index: 0,
        connected: true,
        mapping: "standard",
        buttons: Array.from({length: 17}, (_, i) => ({pressed: i === held, value: i === held ? 1 : 0})),
        axes: [0, 0, 0, 0],
    };
    window.TEST_pad = pad;
    navigator.getGamepads = () => [pad, null, null, null];
}

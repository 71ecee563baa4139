// The page's memory over minutes of running: flat, and the log within its bounds.
import {option, check, openPage, readLog, waitForLog, frames, sleep} from "../harness.mjs";
import {headBytes, tailBytes} from "../../../web/log.js";

// The soak waits out minutes on the clock: the runner runs it beside the
// other tests that mostly wait.
export const mostlyWaits = true;

export const tests = {
    async "memory stays flat: the start screen for minutes grows the heap and WebAssembly memory by at most 2 MB an hour"(
        browser,
        base,
    ) {
        // Read as the desktop's soak reads it: after a forced garbage
        // collection, the JavaScript heap (with the array buffers it holds)
        // and the WebAssembly memory, every 10 s after a warm-up; the trend
        // is the least-squares slope through them, scaled to an hour.
        const warmup = Number(option("--soak-warmup") || 60);
        const seconds = Number(option("--soak-seconds") || 300);
        const page = await openPage(browser, base + "/");
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        const session = await page.createCDPSession();
        // The frames go to the page's frame worker and come back in buffers
        // of their own: each reading is taken with the page hidden a moment
        // (another tab in front), when no frame is on its way, and counts
        // the worker's memory with the page's.
        const other = await browser.newPage();
        const memory = async () => {
            await other.bringToFront();
            await sleep(300);
            let heap = 0,
                buffers = 0;
            for (const s of [session, ...page.workers().map((w) => w.client)]) {
                await s.send("HeapProfiler.collectGarbage");
                const usage = await s.send("Runtime.getHeapUsage");
                heap += usage.usedSize;
                buffers += usage.backingStorageSize || 0;
            }
            const wasm = await page.evaluate(() => Module.HEAPU8.buffer.byteLength);
            await page.bringToFront();
            return {heap, buffers, wasm};
        };
        await sleep(warmup * 1000);
        const samples = [];
        const t0 = Date.now();
        for (;;) {
            const m = await memory();
            const t = (Date.now() - t0) / 1000;
            samples.push({t, bytes: m.heap + m.buffers + m.wasm, ...m});
            if (t >= seconds) break;
            await sleep(Math.min(10000, (seconds - t) * 1000));
        }
        const n = samples.length;
        const mean = (f) => samples.reduce((sum, x) => sum + f(x), 0) / n;
        const slope = (f) => {
            const mt = mean((x) => x.t),
                mv = mean(f);
            return mean((x) => (x.t - mt) * (f(x) - mv)) / mean((x) => (x.t - mt) ** 2);
        };
        const perHour = (f) => (slope(f) * 3600) / 1048576;
        const first = samples[0],
            last = samples[n - 1];
        const mb = (b) => (b / 1048576).toFixed(1);
        console.log(
            `    from ${warmup} s to ${warmup + Math.round(last.t)} s: heap ${mb(first.heap)} -> ${mb(last.heap)} MB, ` +
                `array buffers ${mb(first.buffers)} -> ${mb(last.buffers)} MB, ` +
                `WebAssembly ${mb(first.wasm)} -> ${mb(last.wasm)} MB`,
        );
        console.log(
            `    growth: ${perHour((x) => x.bytes).toFixed(2)} MB an hour (heap ${perHour((x) => x.heap).toFixed(2)}, ` +
                `array buffers ${perHour((x) => x.buffers).toFixed(2)}, WebAssembly ${perHour((x) => x.wasm).toFixed(2)}); ` +
                `at most 2`,
        );
        check(perHour((x) => x.bytes) <= 2, `the page's memory grows ${perHour((x) => x.bytes).toFixed(1)} MB an hour`);
        check(
            frames(await readLog(page)) > 0 &&
                (await page.evaluate(() => Module.v3Link.presentCount)) > 60 * seconds * 0.5,
            "the game ran all along",
        );
        // What the page keeps of the log: its first and latest lines, however long it ran.
        const log = await readLog(page);
        check(
            log.length <= headBytes + tailBytes + 200,
            `the page keeps at most its log's bounds (${log.length} bytes)`,
        );
        await session.detach();
        await other.close();
        await page.close();
    },
};

// The page's frame rate at two window sizes, its time to the start screen
// and its size: figures to read (scripts/test-web --measure), not checks.
import fs from "node:fs";
import path from "node:path";
import {site, openPage, waitForLog, frames, sleep} from "./harness.mjs";

// Prints the figures for the site at base, read in pages of browser.
export async function measure(browser, base) {
    for (const [width, height] of [
        [1024, 768],
        [1920, 1080],
    ]) {
        const page = await openPage(browser, base + "/", {width, height});
        await waitForLog(page, (l) => frames(l) >= 10, "frames");
        for (const screen of ["start screen", "play screen (firing)"]) {
            if (screen !== "start screen") {
                await page.keyboard.press("Space");
                await page.keyboard.down("Space");
                await sleep(500);
            }
            // The renderer's main-thread busy time beside the frames: how
            // much of each frame the page's work (game, presentation, layout) takes.
            const session = await page.createCDPSession();
            await session.send("Performance.enable");
            const busy = async () =>
                (await session.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
            const presented = () => page.evaluate(() => Module.v3Link.presentCount);
            const before = await presented();
            const busy0 = await busy();
            const t0 = Date.now();
            await sleep(5000);
            const after = await presented();
            const busy1 = await busy();
            const seconds = (Date.now() - t0) / 1000;
            const fps = (after - before) / seconds;
            console.log(
                `frame rate at ${width}x${height}, ${screen}: ${fps.toFixed(1)} frames/s ` +
                    `(${after - before} frames in 5 s); main thread busy ${((100 * (busy1 - busy0)) / seconds).toFixed(0)}%, ` +
                    `${((1000 * (busy1 - busy0)) / Math.max(1, after - before)).toFixed(1)} ms a frame`,
            );
            await session.detach();
        }
        await page.close();
    }
    const times = [];
    for (let i = 0; i < 3; ++i) {
        const page = await browser.newPage();
        await page.setViewport({width: 1024, height: 768});
        const t0 = Date.now();
        await page.goto(base + "/");
        await page.waitForFunction(() => window.Module && Module.v3Link.presentCount > 0, {
            polling: "raf",
            timeout: 20000,
        });
        const fromNavigation = await page.evaluate(() => performance.now());
        times.push(`${fromNavigation.toFixed(0)} ms (${Date.now() - t0} ms from goto)`);
        await page.close();
    }
    console.log(`start screen shown after: ${times.join(", ")}`);
    let total = 0;
    for (const name of fs.readdirSync(site).sort()) {
        const size = fs.statSync(path.join(site, name)).size;
        total += size;
        console.log(`  ${name}: ${size.toLocaleString("en")} bytes`);
    }
    console.log(`page size: ${total.toLocaleString("en")} bytes (${(total / 1048576).toFixed(2)} MiB)`);
}

// What reaches the page's canvas: only the rectangles of a frame that
// changed, and still, after every frame, exactly the game's frame, through
// play, a hidden page, resizes and turns; and what the screen shows of it
// once the compositor has scaled it.
import {check, phone, openPage, readLog, waitForLog, frames, sleep, box} from "../harness.mjs";

// Run in the page before it loads: counts the pixels each putImageData
// writes (window.TEST_written, one entry per call, the whole ImageData where
// no dirty rectangle is given).
function countWrites() {
    window.TEST_written = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (image, ...rest) {
        const area = rest.length >= 6 ? Math.max(0, rest[4]) * Math.max(0, rest[5]) : image.width * image.height;
        window.TEST_written.push(area);
        return put.call(this, image, ...rest);
    };
}

// Run in the page: from now on every frame shown is compared, pixel for
// pixel, with what the canvas then holds (window.TEST_checked: frames
// checked, frames found wrong, the first wrong one's story, and the share of
// the frame written for each), wherever the frames are drawn, also when that
// changes; window.TEST_lastFrame keeps the newest frame shown.
function watchFrames() {
    const checked = {frames: 0, wrong: 0, firstWrong: "", shares: []};
    window.TEST_checked = checked;
    const link = Module.v3Link;
    const fail = (what) => {
        checked.wrong += 1;
        if (!checked.firstWrong)
            checked.firstWrong = `frame ${link.presentCount} (${innerWidth}x${innerHeight}): ${what}`;
    };
    // A frame (its A R G B values as B G R A bytes) against a canvas's R G B
    // A bytes, a pixel at a time (little-endian: A B G R values), opaque.
    const compare = (shown, {bytes, width, height, pitchPixels}) => {
        const frame32 = new Uint32Array(bytes.buffer, bytes.byteOffset, pitchPixels * height);
        const shown32 = new Uint32Array(shown.buffer, shown.byteOffset, width * height);
        let wrong = 0,
            first = "";
        for (let y = 0; y < height; ++y) {
            for (let x = 0, s = y * pitchPixels, d = y * width; x < width; ++x, ++s, ++d) {
                const p = frame32[s];
                const expected = (0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff)) >>> 0;
                if (shown32[d] !== expected) {
                    if (wrong === 0) first = `${x},${y}`;
                    wrong += 1;
                }
            }
        }
        if (wrong > 0) fail(`${wrong} pixels differ, the first at ${first}`);
    };
    // The frames sent to the frame worker, by number, until it has drawn them.
    const sent = new Map();
    link.TEST_onPresent = (canvas, frame) => {
        const copy = {...frame, bytes: frame.bytes.slice()};
        window.TEST_lastFrame = copy;
        if (link.framesOffThread) {
            sent.set(link.presentCount, copy);
            return;
        }
        const written = (window.TEST_written || []).splice(0).reduce((a, b) => a + b, 0);
        checked.shares.push(written / (frame.width * frame.height));
        checked.frames += 1;
        if (canvas.width !== frame.width || canvas.height !== frame.height) {
            fail(`canvas ${canvas.width}x${canvas.height}, frame ${frame.width}x${frame.height}`);
            return;
        }
        compare(canvas.getContext("2d").getImageData(0, 0, frame.width, frame.height).data, frame);
    };
    // The frame worker reads its canvas back once it has drawn a frame.
    link.TEST_checkCanvas = true;
    link.TEST_onDrawn = ({written, shown, TEST_pixels}) => {
        const frame = sent.get(shown);
        for (const number of sent.keys()) if (number <= shown) sent.delete(number);
        // (A whole frame drawn again, the page shown again, is no new frame.)
        if (!frame) return;
        checked.shares.push(written / (frame.width * frame.height));
        checked.frames += 1;
        compare(TEST_pixels, frame);
    };
}

// Run in the page: the newest frame shown (watchFrames) against the page's
// canvas, the pixels that differ.
function differFromLast() {
    const shown = window.TEST_canvasPixels(Module.v3Link.frameCanvas);
    const {bytes, width, height, pitchPixels} = window.TEST_lastFrame;
    let differ = 0;
    for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
            const s = 4 * (y * pitchPixels + x),
                d = 4 * (y * width + x);
            if (shown[d] !== bytes[s + 2] || shown[d + 1] !== bytes[s + 1] || shown[d + 2] !== bytes[s]) differ += 1;
        }
    }
    return differ;
}

// Waits up to 5 s for the page's canvas to hold the newest frame shown;
// returns the pixels that still differ.
async function canvasOnLastFrame(page) {
    let differ = -1;
    for (const end = Date.now() + 5000; differ !== 0 && Date.now() < end; await sleep(100))
        differ = await page.evaluate(differFromLast);
    return differ;
}

export const tests = {
    async "the canvas holds exactly each frame, only changed rectangles written, through play, a hidden page, resizes and turns"(
        browser,
        base,
    ) {
        const page = await openPage(browser, base + "/", {
            width: 844,
            height: 390,
            viewport: {...phone, isLandscape: true},
            beforeLoad: countWrites,
        });
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        const where = await page.evaluate(() => ({
            offThread: Module.v3Link.framesOffThread,
            workerCan: typeof HTMLCanvasElement.prototype.transferControlToOffscreen === "function",
        }));
        console.log(`    frames drawn ${where.offThread ? "by the frame worker" : "on the main thread"}`);
        check(where.offThread === where.workerCan, "where a worker can draw the canvas, the frame worker draws it");
        await page.evaluate(watchFrames);
        const checked = () =>
            page.evaluate(() => ({...window.TEST_checked, shares: window.TEST_checked.shares.length}));
        // Plays for ms with Space held, the ship going right, then left.
        const play = async (ms) => {
            await page.keyboard.down("Space");
            await page.keyboard.down("ArrowRight");
            await sleep(ms / 2);
            await page.keyboard.up("ArrowRight");
            await page.keyboard.down("ArrowLeft");
            await sleep(ms / 2);
            await page.keyboard.up("ArrowLeft");
            await page.keyboard.up("Space");
        };
        await page.keyboard.press("Space");
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");
        await play(1500);
        // In play only a part of each frame is written: the shares of the
        // frame, in order, the middle one of the last second's.
        const shares = await page.evaluate(() => window.TEST_checked.shares.slice(-60).sort((a, b) => a - b));
        const middle = shares[shares.length >> 1];
        console.log(`    in play the middle frame writes ${(100 * middle).toFixed(1)}% of its pixels to the canvas`);
        check(middle < 0.25, `in play a frame writes only what changed (${(100 * middle).toFixed(1)}% of it)`);

        // Hidden: another tab in front, and the canvas's pixels dropped
        // meanwhile, as a phone's browser may. Back, the whole picture is
        // there again at once, the game paused; P plays on.
        const other = await browser.newPage();
        await other.bringToFront();
        await sleep(500);
        await page.evaluate(() => Module.v3Link.TEST_dropCanvas(false));
        await sleep(500);
        await page.bringToFront();
        await other.close();
        const paused =
            (await page.waitForSelector("#paused:not([hidden])", {timeout: 3000}).catch(() => null)) !== null;
        check(paused, "back from hidden, the game is paused");
        const differ = await canvasOnLastFrame(page);
        check(differ === 0, `shown again, the canvas holds the whole frame again (${differ} pixels differ)`);
        await page.keyboard.press("KeyP");
        await play(1000);

        // The canvas's context lost and given back (as a GPU reset or a
        // phone short of memory does), which leaves it empty: the next frame
        // fills it again.
        await page.keyboard.down("Space");
        await page.evaluate(() => Module.v3Link.TEST_dropCanvas(true));
        await sleep(300);
        await page.keyboard.up("Space");

        // Turned upright and back, then resized as a tablet's window.
        for (const [width, height] of [
            [390, 844],
            [844, 390],
            [1280, 800],
        ]) {
            await page.setViewport({width, height, ...phone, isLandscape: width > height});
            await play(800);
        }
        const picture = await box(page, "screen");
        const seen = await checked();
        console.log(
            `    ${seen.frames} frames checked; the picture ends ${picture.width.toFixed(0)}x${picture.height.toFixed(0)} CSS px`,
        );
        check(seen.frames >= 100, `at least 100 frames checked (${seen.frames})`);
        check(seen.wrong === 0, `after every frame the canvas holds it (${seen.wrong} wrong; ${seen.firstWrong})`);
        const stage = await box(page, "stage");
        check(
            Math.abs(picture.width - Math.min(stage.width, (stage.height * 4) / 3)) <= 1 &&
                Math.abs(picture.width / picture.height - 4 / 3) < 0.01,
            `the picture fills the resized stage, 4:3 (${picture.width}x${picture.height} in ${stage.width}x${stage.height})`,
        );
        await page.close();
    },

    async "a frame worker slower than the game skips frames, and the canvas ends on the last frame shown"(
        browser,
        base,
    ) {
        const page = await openPage(browser, base + "/");
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        check(await page.evaluate(() => Module.v3Link.framesOffThread), "the frame worker draws the frames");
        // The worker is made to take six of the game's frames for each one
        // it draws, at the pace the game runs here (its wait leaves the
        // machine idle); only the frames are counted from then on, and the
        // newest kept, cheaply: the test slows the game no more than that.
        const counted = () => page.evaluate(() => Module.v3Link.presentCount);
        const from = {frame: await counted(), at: Date.now()};
        for (const end = Date.now() + 30000; (await counted()) < from.frame + 30 && Date.now() < end;) await sleep(100);
        const frameMs = (Date.now() - from.at) / Math.max(1, (await counted()) - from.frame);
        await page.evaluate((delay) => {
            const link = Module.v3Link;
            link.TEST_frameWorkerDelay = delay;
            window.TEST_drawn = 0;
            window.TEST_shown = 0;
            link.TEST_onDrawn = () => (window.TEST_drawn += 1);
            link.TEST_onPresent = (canvas, {bytes, width, height, pitchPixels}) => {
                if (!window.TEST_lastFrame || window.TEST_lastFrame.bytes.length !== bytes.length)
                    window.TEST_lastFrame = {bytes: new Uint8Array(bytes.length), width, height, pitchPixels};
                window.TEST_lastFrame.bytes.set(bytes);
                window.TEST_shown += 1;
            };
        }, 6 * frameMs);
        await page.keyboard.press("Space");
        await page.keyboard.down("Space");
        const shownSoFar = () => page.evaluate(() => window.TEST_shown);
        for (const end = Date.now() + 30000; (await shownSoFar()) < 60 && Date.now() < end;) await sleep(100);
        await page.keyboard.press("KeyP");
        await page.waitForSelector("#paused:not([hidden])", {timeout: 3000}).catch(() => null);
        const differ = await canvasOnLastFrame(page);
        const seen = await page.evaluate(() => ({shown: window.TEST_shown, drawn: window.TEST_drawn}));
        console.log(
            `    the game at ${frameMs.toFixed(1)} ms a frame, the worker ${(6 * frameMs).toFixed(0)} ms: ` +
                `${seen.shown} frames shown, ${seen.drawn} drawn; ${differ} pixels differ at the end`,
        );
        check(seen.shown >= 60, `the game shows frames meanwhile (${seen.shown})`);
        check(seen.drawn < seen.shown / 2, `frames are skipped (${seen.drawn} of ${seen.shown} drawn)`);
        check(differ === 0, `paused, the canvas holds the last frame shown (${differ} pixels differ)`);
        await page.close();
    },

    async "after an error in the frame worker the picture comes back at once, drawn here, with one console line"(
        browser,
        base,
    ) {
        const page = await openPage(browser, base + "/");
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        check(await page.evaluate(() => Module.v3Link.framesOffThread), "the frame worker draws the frames");
        await page.keyboard.press("Space");
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");
        await page.keyboard.down("Space");
        const before = await box(page, "screen");
        await page.evaluate(() => {
            window.TEST_handedCanvas = Module.v3Link.canvas;
            Module.v3Link.TEST_failFrameWorker();
        });
        await page
            .waitForFunction(() => !Module.v3Link.framesOffThread, {timeout: 5000})
            .catch(() => check(false, "the frames are drawn here once the frame worker failed"));
        // From here on every frame is checked in the canvas, the game played on.
        await page.evaluate(watchFrames);
        const log = await readLog(page);
        await page.keyboard.down("ArrowLeft");
        await waitForLog(page, (l) => frames(l) >= frames(log) + 40, "40 frames more", 30000);
        await page.keyboard.up("ArrowLeft");
        await page.keyboard.up("Space");
        const seen = await page.evaluate(() => ({
            ...window.TEST_checked,
            shares: undefined,
            fresh: document.getElementById("screen") !== window.TEST_handedCanvas,
            canvases: document.querySelectorAll("canvas").length,
            linked: Module.v3Link.canvas === document.getElementById("screen"),
            focused: document.activeElement === document.getElementById("screen"),
            problem: !document.getElementById("problem").hidden || document.getElementById("message").open,
        }));
        const after = await box(page, "screen");
        const lines = page.consoleLines.filter((l) => l.includes("frame worker"));
        console.log(`    ${seen.frames} frames checked after the error; console: ${lines.join(" | ")}`);
        check(seen.fresh && seen.linked && seen.canvases === 1, "a fresh canvas takes the handed-over one's place");
        check(seen.frames >= 40, `the game goes on, its frames drawn (${seen.frames} checked)`);
        check(seen.wrong === 0, `after every frame the canvas holds it (${seen.wrong} wrong; ${seen.firstWrong})`);
        check(
            ["left", "top", "width", "height"].every((side) => Math.abs(after[side] - before[side]) < 0.5),
            `the picture stays where it was (${JSON.stringify(before)} -> ${JSON.stringify(after)})`,
        );
        check(seen.focused, "the fresh canvas has the keys as the old one had");
        check(lines.length === 1, `one console line says so (${lines.length})`);
        check(!seen.problem, "nothing is asked of the player");
        await page.close();
    },

    async "at a whole-number factor the screen shows each frame pixel as a square, smooth at others, beneath the pause sign"(
        browser,
        base,
    ) {
        // Full screen: the stage is the whole 1024x768 window, at two device
        // pixels to the CSS pixel a factor of 2. The game paused, the picture
        // stands still; the sign is taken out of the screenshot.
        const page = await openPage(browser, base + "/", {width: 1024, height: 768, viewport: {deviceScaleFactor: 2}});
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        await page.keyboard.press("Space");
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");
        await page.click("#fullscreen");
        await page
            .waitForFunction(() => document.fullscreenElement !== null, {timeout: 3000})
            .catch(() => check(false, "the full-screen button enters full screen"));
        await page.keyboard.press("KeyP");
        await page.waitForSelector("#paused:not([hidden])", {timeout: 3000}).catch(() => null);
        await page.evaluate(() => {
            document.getElementById("paused").style.visibility = "hidden";
        });
        await sleep(300);
        const result = await page.evaluate(
            async (png) => {
                const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
                const image = await createImageBitmap(new Blob([bytes], {type: "image/png"}));
                const canvas = new OffscreenCanvas(image.width, image.height);
                const context = canvas.getContext("2d");
                context.drawImage(image, 0, 0);
                const seen = context.getImageData(0, 0, image.width, image.height).data;
                const screen = document.getElementById("screen");
                const frame = window.TEST_canvasPixels(screen);
                const r = screen.getBoundingClientRect();
                const left = Math.round(r.left * 2),
                    top = Math.round(r.top * 2);
                let wrong = 0,
                    first = "";
                for (let y = 0; y < 2 * screen.height && top + y < image.height; ++y) {
                    for (let x = 0; x < 2 * screen.width && left + x < image.width; ++x) {
                        const s = 4 * ((top + y) * image.width + left + x),
                            f = 4 * ((y >> 1) * screen.width + (x >> 1));
                        if (seen[s] !== frame[f] || seen[s + 1] !== frame[f + 1] || seen[s + 2] !== frame[f + 2]) {
                            if (wrong === 0) first = `${x},${y}: ${seen.slice(s, s + 3)} for ${frame.slice(f, f + 3)}`;
                            wrong += 1;
                        }
                    }
                }
                return {width: image.width, height: image.height, left, top, wrong, first};
            },
            await page.screenshot({encoding: "base64"}),
        );
        console.log(
            `    screenshot ${result.width}x${result.height}, the picture from ${result.left},${result.top}: ` +
                `${result.wrong} device pixels differ from their frame pixel${result.first ? " (" + result.first + ")" : ""}`,
        );
        check(
            result.width === 2048 && result.height === 1536 && result.left === 0 && result.top === 0,
            `the picture fills the full screen (${result.width}x${result.height} from ${result.left},${result.top})`,
        );
        check(result.wrong === 0, `each frame pixel is a 2x2 square of its own colour (${result.wrong} differ)`);

        // At 1.5 device pixels to the CSS pixel the factor is 1.5: the
        // picture is filtered, so along edges the screen shows colours that
        // none of the four frame pixels nearest to a screen pixel has.
        await page.setViewport({width: 1024, height: 768, deviceScaleFactor: 1.5});
        // (The emulated ratio's change reaches no media query listener here;
        // a window moved to another screen tells the page's.)
        await page.evaluate(() => window.dispatchEvent(new Event("resize")));
        await sleep(500);
        const blended = await page.evaluate(
            async (png) => {
                const bytes = Uint8Array.from(atob(png), (c) => c.charCodeAt(0));
                const image = await createImageBitmap(new Blob([bytes], {type: "image/png"}));
                const canvas = new OffscreenCanvas(image.width, image.height);
                const context = canvas.getContext("2d");
                context.drawImage(image, 0, 0);
                const seen = context.getImageData(0, 0, image.width, image.height).data;
                const screen = document.getElementById("screen");
                const frame = window.TEST_canvasPixels(screen);
                const r = screen.getBoundingClientRect();
                const [left, top, width, height] = [r.left, r.top, r.width, r.height].map((v) => Math.round(v * 1.5));
                const factor = width / screen.width;
                let count = 0;
                for (let y = 1; y < height - 1; ++y) {
                    for (let x = 1; x < width - 1; ++x) {
                        const s = 4 * ((top + y) * image.width + left + x);
                        const fx = Math.floor((x + 0.5) / factor - 0.5),
                            fy = Math.floor((y + 0.5) / factor - 0.5);
                        let known = false;
                        for (const [dx, dy] of [
                            [0, 0],
                            [1, 0],
                            [0, 1],
                            [1, 1],
                        ]) {
                            const f = 4 * ((fy + dy) * screen.width + fx + dx);
                            if (seen[s] === frame[f] && seen[s + 1] === frame[f + 1] && seen[s + 2] === frame[f + 2])
                                known = true;
                        }
                        if (!known) count += 1;
                    }
                }
                return {factor, share: count / (width * height)};
            },
            await page.screenshot({encoding: "base64"}),
        );
        console.log(
            `    at a factor of ${blended.factor.toFixed(3)}: ${(100 * blended.share).toFixed(2)}% of the picture's ` +
                `pixels are blends of their frame pixels`,
        );
        check(
            blended.share > 0.005,
            `at a factor of 1.5 the picture is filtered (${(100 * blended.share).toFixed(2)}%)`,
        );
        await page.close();
    },
};

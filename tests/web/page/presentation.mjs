// What reaches the page's canvas: only the rectangles of a frame that
// changed, and still, after every frame, exactly the game's frame, through
// play, a hidden page, resizes and turns; and what the screen shows of it
// once the compositor has scaled it.
import {check, phone, openPage, waitForLog, frames, sleep, box} from "../harness.mjs";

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
// the frame written for each).
function watchFrames() {
    const checked = {frames: 0, wrong: 0, firstWrong: "", shares: []};
    window.TEST_checked = checked;
    const link = Module.v3Link;
    const fail = (what) => {
        checked.wrong += 1;
        if (!checked.firstWrong)
            checked.firstWrong = `frame ${link.presentCount} (${innerWidth}x${innerHeight}): ${what}`;
    };
    if (link.framesOffThread) {
        // The frame worker draws the canvas: it compares the two as it has drawn each frame.
        link.TEST_checkCanvas = true;
        link.TEST_onDrawn = ({written, TEST_wrong, TEST_firstWrong}) => {
            checked.shares.push(written / (link.frameCanvas.width * link.frameCanvas.height));
            checked.frames += 1;
            if (TEST_wrong > 0) fail(`${TEST_wrong} pixels differ, the first at ${TEST_firstWrong}`);
        };
        return;
    }
    link.TEST_onPresent = (canvas, frame) => {
        const {bytes, width, height, pitchPixels} = frame;
        const written = window.TEST_written.splice(0).reduce((a, b) => a + b, 0);
        checked.shares.push(written / (width * height));
        checked.frames += 1;
        if (canvas.width !== width || canvas.height !== height) {
            fail(`canvas ${canvas.width}x${canvas.height}, frame ${width}x${height}`);
            return;
        }
        const shown = canvas.getContext("2d").getImageData(0, 0, width, height).data;
        let wrong = 0,
            first = "";
        for (let y = 0; y < height; ++y) {
            for (let x = 0; x < width; ++x) {
                // The frame's A R G B values are B G R A bytes; the canvas's R G B A, opaque.
                const s = 4 * (y * pitchPixels + x),
                    d = 4 * (y * width + x);
                if (
                    shown[d] !== bytes[s + 2] ||
                    shown[d + 1] !== bytes[s + 1] ||
                    shown[d + 2] !== bytes[s] ||
                    shown[d + 3] !== 255
                ) {
                    if (wrong === 0) first = `${x},${y}`;
                    wrong += 1;
                }
            }
        }
        if (wrong > 0) fail(`${wrong} pixels differ, the first at ${first}`);
    };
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

        // Hidden: another tab in front. Back, the game is paused; P plays on.
        const other = await browser.newPage();
        await other.bringToFront();
        await sleep(1000);
        await page.bringToFront();
        await other.close();
        const paused =
            (await page.waitForSelector("#paused:not([hidden])", {timeout: 3000}).catch(() => null)) !== null;
        check(paused, "back from hidden, the game is paused");
        await page.keyboard.press("KeyP");
        await play(1000);

        // The canvas's context lost and given back (as a GPU reset or a
        // phone short of memory does), which leaves it empty: the next frame
        // fills it again.
        await page.keyboard.down("Space");
        await page.evaluate(() => {
            const screen = document.getElementById("screen");
            if (Module.v3Link.framesOffThread) {
                Module.v3Link.frameWorker.postMessage({TEST_loseCanvas: true});
                return;
            }
            screen.getContext("2d").clearRect(0, 0, screen.width, screen.height);
            screen.dispatchEvent(new Event("contextrestored"));
        });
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
        // Each frame takes the worker 50 ms, three of the game's: a frame
        // shown meanwhile waits, and a newer one takes its place.
        const page = await openPage(browser, base + "/", {settings: {TEST_frameWorkerDelay: 50}});
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        check(await page.evaluate(() => Module.v3Link.framesOffThread), "the frame worker draws the frames");
        await page.evaluate(() => {
            const link = Module.v3Link;
            window.TEST_drawn = 0;
            link.TEST_onDrawn = () => (window.TEST_drawn += 1);
            // The last frame shown, copied as it is (a copy costs the game
            // little, so that it runs at its own pace, faster than the worker
            // draws, on a busy machine too).
            link.TEST_onPresent = (canvas, {bytes, width, height, pitchPixels}) => {
                window.TEST_lastFrame = {bytes: bytes.slice(), width, height, pitchPixels};
                window.TEST_shown = (window.TEST_shown || 0) + 1;
            };
        });
        await page.keyboard.press("Space");
        await page.keyboard.down("Space");
        await sleep(1500);
        await page.keyboard.press("KeyP");
        await page.waitForSelector("#paused:not([hidden])", {timeout: 3000}).catch(() => null);
        await sleep(500);
        const seen = await page.evaluate(() => {
            const shown = window.TEST_canvasPixels(document.getElementById("screen"));
            // The game's A R G B values (B G R A bytes) against the canvas's R G B A.
            const {bytes, width, height, pitchPixels} = window.TEST_lastFrame;
            let differ = 0;
            for (let y = 0; y < height; ++y) {
                for (let x = 0; x < width; ++x) {
                    const s = 4 * (y * pitchPixels + x),
                        d = 4 * (y * width + x);
                    if (shown[d] !== bytes[s + 2] || shown[d + 1] !== bytes[s + 1] || shown[d + 2] !== bytes[s])
                        differ += 1;
                }
            }
            return {differ, shown: window.TEST_shown, drawn: window.TEST_drawn};
        });
        console.log(`    ${seen.shown} frames shown, ${seen.drawn} drawn; ${seen.differ} pixels differ at the end`);
        check(seen.drawn < seen.shown / 2, `frames are skipped (${seen.drawn} of ${seen.shown} drawn)`);
        check(seen.differ === 0, `paused, the canvas holds the last frame shown (${seen.differ} pixels differ)`);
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

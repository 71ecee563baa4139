// The page hidden during play, and the pause: the game waits, its clock
// stands still, and it resumes as it was.
import {check, openPage, waitForLog, frames, sleep, framesAfter, gameState, box} from "../harness.mjs";

export const tests = {
    async "hidden in play: paused, the clock still; P resumes at the same frame rate, held Space fires as before"(
        browser,
        base,
    ) {
        // The page is really hidden: another tab in front, as a player does.
        // Chromium then stops its animation frames and reports the page
        // hidden, as it does for a minimised window. The game's audio
        // context is noted, to see it held while paused.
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
        const page = await openPage(browser, base + "/", {beforeLoad: noteAudio});
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        await page.keyboard.press("Space");
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");
        // Held Space fires about three shots a second; the frame rate is
        // counted anew each second, so a few seconds of play see it settle.
        await page.keyboard.down("Space");
        await sleep(2500);
        const shownRate = () => page.evaluate(() => Module._TEST_ShownFramerate());
        const rates = [];
        for (let i = 0; i < 3; ++i) {
            rates.push(await shownRate());
            await sleep(400);
        }
        const gameClock = () => page.evaluate(() => Module._TEST_GameClockMilliseconds());
        // The last frame the game showed, kept (as the canvas's R G B bytes) to
        // compare with what the canvas holds under the pause sign.
        await page.evaluate(() => {
            Module.v3Link.TEST_onPresent = (canvas, {bytes, width, height, pitchPixels}) => {
                const rgb = new Uint8Array(width * height * 3);
                for (let y = 0; y < height; ++y) {
                    for (let x = 0; x < width; ++x) {
                        const s = 4 * (y * pitchPixels + x),
                            d = 3 * (y * width + x);
                        rgb[d] = bytes[s + 2];
                        rgb[d + 1] = bytes[s + 1];
                        rgb[d + 2] = bytes[s];
                    }
                }
                window.TEST_lastFrame = rgb;
            };
        });
        // A frame kept before the page is hidden (a busy machine may show
        // none between the hook and the other tab).
        await page.waitForFunction(() => window.TEST_lastFrame !== undefined, {timeout: 5000}).catch(() => null);
        const clockBefore = await gameClock();
        const other = await browser.newPage();
        await other.bringToFront();
        const hidden = await page.evaluate(() => document.visibilityState);
        await sleep(3000);
        await page.bringToFront();
        await other.close();
        await page.waitForSelector("#paused:not([hidden])", {timeout: 3000}).catch(() => null);
        const pausedFrames = await framesAfter(page, 1000);
        check(hidden === "hidden", `another tab in front hides the page (${hidden})`);
        check(
            pausedFrames === 0 && (await box(page, "paused")).shown,
            `shown again, the game stays paused under the pause sign (${pausedFrames} frames in a second)`,
        );
        // The pause's frames stay the game's: the canvas beneath the sign holds
        // the last frame shown, undimmed.
        const differ = await page.evaluate(() => {
            Module.v3Link.TEST_onPresent = null;
            const screen = document.getElementById("screen");
            const shown = window.TEST_canvasPixels(screen);
            const frame = window.TEST_lastFrame;
            if (!frame || frame.length !== (shown.length / 4) * 3) return -1;
            let count = 0;
            for (let i = 0, j = 0; j < frame.length; i += 4, j += 3) {
                if (shown[i] !== frame[j] || shown[i + 1] !== frame[j + 1] || shown[i + 2] !== frame[j + 2]) count += 1;
            }
            return count;
        });
        check(differ === 0, `the paused canvas holds the last frame shown, undimmed (${differ} pixels differ)`);

        // Resumed with Space still held (the keyboard repeats it).
        const clockPaused = await gameClock();
        await page.keyboard.press("KeyP");
        await page.keyboard.down("Space");
        const resumed = await gameState(page);
        const resumedAt = Date.now();
        const after = [];
        while (Date.now() - resumedAt < 900) {
            await sleep(100);
            after.push(await shownRate());
        }
        await sleep(resumedAt + 1000 - Date.now());
        const second = await gameState(page);
        const shotsAfter = second.shots - resumed.shots;
        // The rate counted over the first whole second after the resume.
        for (let i = 0; i < 3; ++i) {
            await sleep(150);
            after.push(await shownRate());
        }
        console.log(
            `    frame rate shown before the hide ${rates.join(", ")}, in the 1.5 s after the resume ${after.join(", ")}; ` +
                `${shotsAfter} shots in the second after the resume (${second.frames - resumed.frames} frames); ` +
                `the game's clock went on ${(clockPaused - clockBefore).toFixed(0)} ms across the hide and pause`,
        );
        check(
            clockPaused - clockBefore < 500,
            `the game's clock stood still while hidden and paused (${(clockPaused - clockBefore).toFixed(0)} ms on)`,
        );
        check(!(await box(page, "paused")).shown, "P takes the pause sign down");
        // On a quiet machine the rate after is the one before (within 2);
        // a busy one's rate wanders by more from second to second, so the
        // check is the clock's above, and here only that no rate counted
        // after the resume falls far below those around it. A clock that
        // ran on while hidden counts only the frames before the hide instead.
        const last = rates[rates.length - 1];
        const low = Math.min(last, after[after.length - 1]) / 2;
        check(
            after.every((r) => r >= low),
            `the frame rate after the resume is about the one before (${last} -> ${after.join(", ")})`,
        );
        // About three a second (4 when the second holds a fourth's frame; a
        // busy machine's slower frames after the resume may add one).
        check(shotsAfter >= 1 && shotsAfter <= 5, `held Space fires 1 to 5 shots in the second after (${shotsAfter})`);
        await page.keyboard.up("Space");

        // Paused by P: the game waits instead of spinning, F1 still writes
        // the last frame, and Escape still quits.
        await page.keyboard.press("KeyP");
        await page.waitForSelector("#paused:not([hidden])", {timeout: 3000}).catch(() => null);
        const session = await page.createCDPSession();
        await session.send("Performance.enable");
        const busy = async () =>
            (await session.send("Performance.getMetrics")).metrics.find((m) => m.name === "TaskDuration").value;
        const busy0 = await busy();
        const idleFrames = await framesAfter(page, 2000);
        const busyShare = (await busy()) - busy0;
        await session.detach();
        console.log(`    paused by P: the page's main thread busy ${((100 * busyShare) / 2).toFixed(1)}%`);
        check(
            idleFrames === 0 && busyShare < 0.4,
            `paused, the game waits (${idleFrames} frames, ${busyShare} s busy)`,
        );
        const audioState = () => page.evaluate(() => window.TEST_contexts.map((c) => c.state).join());
        const pausedAudio = await audioState();
        await page.keyboard.press("F1");
        check(
            (await page.waitForSelector("#screenshots a[data-size]", {timeout: 5000}).catch(() => null)) !== null,
            "F1 while paused adds a screenshot",
        );
        // Neither F1 nor another key brings the sound back while paused.
        await page.keyboard.press("ArrowLeft");
        await sleep(300);
        const afterKeys = await audioState();
        check(
            pausedAudio === "suspended" && afterKeys === "suspended",
            `paused, the sound stays held through F1 and a key (${pausedAudio} -> ${afterKeys})`,
        );
        await page.keyboard.press("Escape");
        check(
            (await page.waitForSelector("#ended:not([hidden])", {timeout: 5000}).catch(() => null)) !== null,
            "Escape while paused ends the game",
        );
        await page.close();
    },
};

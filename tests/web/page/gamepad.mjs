// A gamepad through the Gamepad API: starts, moves, pauses and ends a game;
// behind another window it counts for nothing.
import {check, connectTestPad, openPage, readLog, waitForLog, frames, sleep, framesAfter} from "../harness.mjs";

const started = (log) => log.includes("\nSpiel zur\xfcckgesetzt\n");

export const tests = {
    async "a gamepad plays: A starts, the D-pad moves, the stick's dead zone holds, Back ends"(browser, base) {
        // The page sees one pad, whose buttons and axes the test sets.
        const page = await openPage(browser, base + "/", {beforeLoad: connectTestPad});
        const setButton = (i, pressed) =>
            page.evaluate(
                (i, p) => {
                    window.TEST_pad.buttons[i].pressed = p;
                },
                i,
                pressed,
            );
        const setAxis = (i, v) =>
            page.evaluate(
                (i, v) => {
                    window.TEST_pad.axes[i] = v;
                },
                i,
                v,
            );
        const x = () => page.evaluate(() => Module._TEST_PlayerX());
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        await setButton(0, true);
        await waitForLog(page, (l) => l.includes("\nSpiel zur\xfcckgesetzt\n"), "a game started by A");
        await setButton(0, false);
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");
        const x0 = await x();
        await setButton(14, true);
        await sleep(400);
        await setButton(14, false);
        await sleep(100);
        const x1 = await x();
        check(x1 < x0 - 50, `D-pad left moves the ship left (${x0} -> ${x1})`);
        await setAxis(0, 0.25);
        await sleep(300);
        const x2 = await x();
        check(x2 === x1, `a stick inside the dead zone leaves the ship (${x1} -> ${x2})`);
        await setAxis(0, 0.9);
        await sleep(300);
        const x3 = await x();
        await setAxis(0, 0);
        check(x3 > x2 + 30, `the stick pushed right moves the ship right (${x2} -> ${x3})`);
        // A key is held while any source holds it: the pad lets go, the keyboard still holds.
        await page.keyboard.down("ArrowRight");
        await setButton(15, true);
        await sleep(200);
        await setButton(15, false);
        await sleep(100);
        const x4 = await x();
        await sleep(300);
        const x5 = await x();
        await page.keyboard.up("ArrowRight");
        check(x5 > x4 + 30, `the keyboard's Right still moves the ship after the pad's is released (${x4} -> ${x5})`);
        // Start pauses during play; held on, it does not resume; pressed again, it does.
        await setButton(9, true);
        await page.waitForSelector("#paused:not([hidden])", {timeout: 3000}).catch(() => null);
        const p0 = await framesAfter(page, 600);
        await setButton(9, false);
        const p1 = await framesAfter(page, 300);
        check(p0 === 0 && p1 === 0, `Start pauses, held or let go (${p0}, ${p1} frames)`);
        await setButton(9, true);
        await sleep(200);
        await setButton(9, false);
        check((await framesAfter(page, 600)) > 5, "Start pressed again resumes");
        await setButton(8, true);
        const ended = await page.waitForSelector("#ended:not([hidden])", {timeout: 5000}).catch(() => null);
        check(
            ended !== null && (await page.evaluate(() => document.getElementById("ended").dataset.code)) === "0",
            "Back ends the game normally",
        );
        await page.close();
    },

    async "a gamepad behind another window counts for nothing; held when the focus returns, only once let go"(
        browser,
        base,
    ) {
        const page = await openPage(browser, base + "/", {beforeLoad: connectTestPad});
        const setA = (pressed) =>
            page.evaluate((p) => {
                window.TEST_pad.buttons[0].pressed = p;
            }, pressed);
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        await page.evaluate(() => window.dispatchEvent(new Event("blur")));
        await setA(true);
        await sleep(400);
        check(!started(await readLog(page)), "A behind another window starts no game");
        await page.evaluate(() => window.dispatchEvent(new Event("focus")));
        await sleep(400);
        check(!started(await readLog(page)), "A held when the focus returns starts no game");
        await setA(false);
        await sleep(100);
        await setA(true);
        await waitForLog(page, started, "a game started by A pressed anew");
        await setA(false);
        await page.close();
    },

    async "a hit rumbles the gamepad a quarter second, the strong motor at three quarters, the weak at half"(
        browser,
        base,
    ) {
        // (Run in the page before it loads: the harness's test pad, written
        // out, with a rumble that notes each effect.)
        const padThatRumbles = () => {
            window.TEST_effects = [];
            const pad = {
                id: "test pad",
                index: 0,
                connected: true,
                mapping: "standard",
                buttons: Array.from({length: 17}, () => ({pressed: false, value: 0})),
                axes: [0, 0, 0, 0],
                vibrationActuator: {
                    playEffect: (type, params) => {
                        window.TEST_effects.push({type, ...params});
                        return Promise.resolve("complete");
                    },
                },
            };
            window.TEST_pad = pad;
            navigator.getGamepads = () => [pad, null, null, null];
        };
        const page = await openPage(browser, base + "/", {beforeLoad: padThatRumbles});
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        await page.evaluate(() => {
            window.TEST_pad.buttons[0].pressed = true;
        });
        await waitForLog(page, started, "a game started by A");
        await page.evaluate(() => {
            window.TEST_pad.buttons[0].pressed = false;
        });
        // The ship waits where it starts until an asteroid or a shot hits it.
        const hit = await page
            .waitForFunction(() => Module._TEST_Health() < 100, {timeout: 90000, polling: 20})
            .then(() => true)
            .catch(() => check(false, "the ship is hit within 90 s"));
        if (hit) {
            await sleep(100);
            const effects = await page.evaluate(() => window.TEST_effects);
            check(
                effects.length >= 1 &&
                    effects.every(
                        (e) =>
                            e.type === "dual-rumble" &&
                            e.duration === 250 &&
                            Math.abs(e.strongMagnitude - 0.75) < 0.01 &&
                            Math.abs(e.weakMagnitude - 0.5) < 0.01,
                    ),
                `the hit rumbles the pad (${JSON.stringify(effects)})`,
            );
        }
        await page.close();
    },
};

// The screen kept on while a game is played and not paused, and only then.
import {check, openPage, waitForLog, frames, sleep} from "../harness.mjs";

export const tests = {
    async "the screen is kept on while playing, not on the start screen, while paused nor while hidden"(browser, base) {
        // The page's Wake Lock API and visibility, played by the test.
        const playWakeLockAndVisibility = () => {
            window.TEST_wakeLocks = [];
            let hidden = false;
            Object.defineProperty(document, "hidden", {get: () => hidden, configurable: true});
            Object.defineProperty(document, "visibilityState", {
                get: () => (hidden ? "hidden" : "visible"),
                configurable: true,
            });
            window.TEST_setHidden = (h) => {
                hidden = h;
                document.dispatchEvent(new Event("visibilitychange"));
            };
            Object.defineProperty(navigator, "wakeLock", {
                configurable: true,
                value: {
                    request: async (type) => {
                        const lock = new EventTarget();
                        lock.type = type;
                        lock.released = false;
                        lock.release = async () => {
                            if (lock.released) return;
                            lock.released = true;
                            lock.dispatchEvent(new Event("release"));
                        };
                        window.TEST_wakeLocks.push(lock);
                        return lock;
                    },
                },
            });
        };
        // The data comes late, so the page waits long for the game, and the
        // game's start-up then waits while the browser decodes its art: in
        // neither is a game played.
        const page = await openPage(browser, base + "/slow-data/", {beforeLoad: playWakeLockAndVisibility});
        const held = () =>
            page.evaluate(() => window.TEST_wakeLocks.filter((l) => !l.released && l.type === "screen").length);
        const until = (count, what) =>
            page
                .waitForFunction(
                    (n) => window.TEST_wakeLocks.filter((l) => !l.released).length === n,
                    {timeout: 10000},
                    count,
                )
                .then(
                    () => true,
                    () => check(false, what),
                );
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        await sleep(1500);
        check((await held()) === 0, "the start screen does not keep the screen on");
        const early = await page.evaluate(() => window.TEST_wakeLocks.length);
        check(early === 0, `no lock asked while loading or on the start screen (asked ${early})`);
        await page.keyboard.press("Space");
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");
        await until(1, "playing keeps the screen on");
        await page.keyboard.press("KeyP");
        await until(0, "a paused game lets the screen sleep");
        await page.keyboard.press("KeyP");
        await until(1, "resumed, the screen is kept on again");
        await page.evaluate(() => window.TEST_setHidden(true));
        await until(0, "a hidden page lets the screen sleep");
        await page.evaluate(() => window.TEST_setHidden(false));
        // Hidden, play paused; shown again it stays paused until P.
        await sleep(1500);
        check((await held()) === 0, "shown again, the paused game lets the screen sleep");
        await page.keyboard.press("KeyP");
        await until(1, "resumed after the page came back, the screen is kept on again");
        await page.keyboard.press("Escape");
        await page.waitForSelector("#ended:not([hidden])", {timeout: 5000}).catch(() => null);
        await until(0, "the ended game lets the screen sleep");
        const asked = await page.evaluate(() => window.TEST_wakeLocks.length);
        check(asked === 3, `one lock asked for each stretch of play (asked ${asked})`);
        await page.close();
    },
};

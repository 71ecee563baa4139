// The keyboard: a game started, played, captured and ended with keys.
import {check, openPage, readLog, waitForLog, frames, sleep} from "../harness.mjs";

export const tests = {
    async "Space starts a game, a held arrow moves the ship, F1 lists a screenshot, Escape ends"(browser, base) {
        const page = await openPage(browser, base + "/");
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        await page.keyboard.press("Space");
        let log = await waitForLog(
            page,
            (l) => l.includes("\nSpiel zur\xfcckgesetzt\n"),
            '"Spiel zur\\xfcckgesetzt" (Windows-1252) in the log',
        );
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");

        const x0 = await page.evaluate(() => Module._TEST_PlayerX());
        await page.keyboard.down("ArrowLeft");
        await sleep(500);
        const x1 = await page.evaluate(() => Module._TEST_PlayerX());
        await page.keyboard.up("ArrowLeft");
        await sleep(200);
        const x2 = await page.evaluate(() => Module._TEST_PlayerX());
        await sleep(300);
        const x3 = await page.evaluate(() => Module._TEST_PlayerX());
        check(x1 < x0 - 50, `held ArrowLeft moves the ship left (${x0} -> ${x1})`);
        check(x3 === x2, `released, the ship stays (${x2} -> ${x3})`);

        // Focus lost while a key is held: its release never reaches the page,
        // so every key counts as released.
        await page.keyboard.down("ArrowRight");
        await sleep(300);
        await page.evaluate(() => window.dispatchEvent(new Event("blur")));
        await sleep(150);
        const y0 = await page.evaluate(() => Module._TEST_PlayerX());
        await sleep(300);
        const y1 = await page.evaluate(() => Module._TEST_PlayerX());
        check(y0 > x3 + 30, `held ArrowRight moves the ship right (${x3} -> ${y0})`);
        check(y1 === y0, `after focus loss the ship stops (${y0} -> ${y1})`);
        await page.keyboard.up("ArrowRight");
        // The player went away, as from a desktop window: play paused until
        // they resume it, the focus back.
        check(await page.evaluate(() => !document.getElementById("paused").hidden), "focus loss pauses play");
        await page.evaluate(() => window.dispatchEvent(new Event("focus")));
        await page.keyboard.press("KeyP");
        await page.waitForSelector("#paused[hidden]", {timeout: 3000}).catch(() => null);

        await page.keyboard.press("F1");
        const shot = await page.waitForSelector("#screenshots a[data-size]", {timeout: 5000}).catch(() => null);
        if (check(shot !== null, "F1 adds a screenshot to the page's list")) {
            const info = await page.evaluate(async () => {
                const a = document.querySelector("#screenshots a");
                const bytes = new Uint8Array(await (await fetch(a.href)).arrayBuffer());
                return {name: a.download, size: bytes.length, magic: String.fromCharCode(bytes[0], bytes[1])};
            });
            check(/^screen\d+\.bmp$/.test(info.name), `screenshot named like the desktop's (${info.name})`);
            check(info.size === 3145782, `the screenshot is a 3,145,782-byte BMP (${info.size})`);
            check(info.magic === "BM", "the download is a BMP file");
            // The same screenshot as PNG, converted in the page.
            const png = await page.evaluate(async () => {
                let clicked = null;
                const original = HTMLAnchorElement.prototype.click;
                HTMLAnchorElement.prototype.click = function () {
                    clicked = {href: this.href, name: this.download};
                };
                document.querySelector("#screenshots a.png").dispatchEvent(new MouseEvent("click", {cancelable: true}));
                for (let i = 0; i < 100 && !clicked; ++i) await new Promise((r) => setTimeout(r, 50));
                HTMLAnchorElement.prototype.click = original;
                if (!clicked) return null;
                const blob = await (await fetch(clicked.href)).blob();
                const bytes = new Uint8Array(await blob.arrayBuffer());
                const pixels = async (b) => {
                    const image = await createImageBitmap(b);
                    const context = new OffscreenCanvas(image.width, image.height).getContext("2d");
                    context.drawImage(image, 0, 0);
                    return {
                        width: image.width,
                        height: image.height,
                        data: context.getImageData(0, 0, image.width, image.height).data,
                    };
                };
                const image = await pixels(blob);
                const bmp = await pixels(await (await fetch(document.querySelector("#screenshots a").href)).blob());
                return {
                    name: clicked.name,
                    magic: String.fromCharCode(...bytes.subarray(1, 4)),
                    width: image.width,
                    height: image.height,
                    same: image.data.length === bmp.data.length && image.data.every((v, i) => v === bmp.data[i]),
                };
            });
            check(
                png &&
                    /^screen\d+\.png$/.test(png.name) &&
                    png.magic === "PNG" &&
                    png.width === 1024 &&
                    png.height === 768 &&
                    png.same,
                `the screenshot downloads as a 1024x768 PNG of the same pixels (${JSON.stringify(png)})`,
            );
        }

        await page.keyboard.press("Escape");
        const ended = await page.waitForSelector("#ended:not([hidden])", {timeout: 5000}).catch(() => null);
        if (check(ended !== null, "the page says the game has ended")) {
            const state = await page.evaluate(() => ({
                text: document.getElementById("ended").innerText,
                code: document.getElementById("ended").dataset.code,
                restart: !!document.getElementById("restart"),
            }));
            check(/game has ended/i.test(state.text) && state.restart, "ended message with a restart button");
            check(state.code === "0", `the game ended normally (exit ${state.code})`);
        }
        log = await readLog(page);
        const count = frames(log);
        await sleep(300);
        check(frames(await readLog(page)) === count, "no frame after Escape");
        await page.close();
    },
};

// Loading the game, and what stops it with a clear message.
import fs from "node:fs";
import path from "node:path";
import {check, openPage, readLog, frames, site, sleep, waitForLog, orangePixels} from "../harness.mjs";

export const tests = {
    async "while the data loads, the progress bar shows how much of all of it has come"(browser, base) {
        // The data's first half comes at once, the rest 1.5 s later.
        const page = await openPage(browser, base + "/slow-data/");
        const size = fs.statSync(path.join(site, "vantora3.data.gz")).size;
        const progress = () =>
            page.evaluate(() => {
                const bar = document.getElementById("progress");
                return {value: bar.value, max: bar.max, shown: !document.getElementById("status").hidden};
            });
        const halfWay = await page
            .waitForFunction(() => document.getElementById("progress").value > 0, {polling: 20, timeout: 10000})
            .then(progress)
            .catch(() => null);
        check(
            halfWay !== null && halfWay.shown && halfWay.max === size && halfWay.value > 0 && halfWay.value < size,
            `part way, the bar shows the part of the ${size} bytes come so far (${JSON.stringify(halfWay)})`,
        );
        await page
            .waitForFunction(() => window.Module && Module.v3Link.presentCount > 0, {timeout: 15000})
            .catch(() => check(false, "the game starts once the data is in"));
        check(!(await progress()).shown, "the loading notice is gone once the game runs");
        await page.close();
    },

    async "a data set with one image missing shows the start-up error naming the file"(browser, base) {
        const page = await openPage(browser, base + "/missing-image/");
        const dialog = await page.waitForSelector("#message[open]", {timeout: 10000}).catch(() => null);
        if (check(dialog !== null, "a message box shows in the page")) {
            const text = await page.evaluate(() => document.getElementById("message").innerText);
            check(text.includes("Fehler beim initialisieren des Spiels"), "the start-up error's text");
            check(text.includes("..//GFX//ASTEROID//ASTEROID3.png"), `the missing file is named: ${text}`);
        }
        check(
            page.consoleLines.some((l) => l.includes("message box: Fehler")),
            "the message box is on the console",
        );
        await page.waitForSelector("#ended:not([hidden])", {timeout: 5000}).catch(() => null);
        const code = await page.evaluate(() => document.getElementById("ended").dataset.code);
        check(code !== undefined && code !== "0", `the game ends with an error (exit ${code})`);
        const log = await readLog(page);
        check(!log.includes("Alle Sprites geladen") && frames(log) === 0, "no frame runs");
        await page.close();
    },

    async "the packed files: unpacked by the browser on the way, damaged, missing or mismatched on the server; no frame worker, or one that cannot draw"(
        browser,
        base,
    ) {
        for (const {way, problem} of [
            {way: "encoded", problem: null},
            {way: "no-frame-worker", problem: null},
            {way: "worker-cannot-draw", problem: null},
            {way: "damaged-data", problem: "vantora3.data.gz from the server is damaged"},
            {way: "no-module", problem: "Could not load vantora3.wasm.gz from the server."},
            {way: "mismatched-data", problem: "vantora3.data does not belong with this page's scripts"},
        ]) {
            const page = await openPage(browser, `${base}/${way}/`);
            const outcome = await page
                .waitForFunction(
                    () =>
                        !document.getElementById("problem").hidden || (window.Module && Module.v3Link.presentCount > 0),
                    {timeout: 15000},
                )
                .then(() => page.evaluate(() => document.getElementById("problem").innerText))
                .catch(() => "neither the game nor a message");
            if (problem === null) {
                check(outcome === "", `${way}: the game runs (${outcome})`);
                await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
                check(
                    (await orangePixels(page, "#screen", 100)) > 100,
                    `${way}: the start screen shows on the page's canvas`,
                );
                // A frame worker that is missing or cannot draw is left out
                // before the first frame, without a word.
                const said = page.consoleLines.filter((l) => l.includes("frame worker"));
                check(said.length === 0, `${way}: nothing goes wrong with the picture (${said.join(" | ")})`);
            } else check(outcome.includes(problem), `${way}: "${problem}" shows in place of the game (${outcome})`);
            await page.close();
        }
    },

    async "a browser without WebAssembly gets a clear message instead of the game"(browser, base) {
        const page = await openPage(browser, base + "/", {
            beforeLoad: () => {
                delete window.WebAssembly;
            },
        });
        const text = await page.evaluate(() => {
            const box = document.getElementById("problem");
            return box.hidden ? "" : box.innerText;
        });
        check(/cannot run in this browser/.test(text) && text.includes("WebAssembly"), `the message: "${text}"`);
        check(await page.evaluate(() => typeof Module === "undefined"), "the game is not loaded");
        await page.close();
    },

    async "a test page's link settings may set the link's TEST_ members and nothing else"(browser, base) {
        for (const {settings, refused} of [
            {settings: {TEST_milliseconds: 4242}, refused: null},
            {settings: {presentCount: 5}, refused: "presentCount"},
            {settings: {TEST_noSuchMember: 1}, refused: "TEST_noSuchMember"},
        ]) {
            const what = JSON.stringify(settings);
            const setLink = (s) => {
                window.TEST_linkSettings = s;
            };
            const page = await openPage(browser, base + "/", {beforeLoad: [setLink, settings]});
            if (refused) {
                const said = () =>
                    page.consoleLines.some((l) =>
                        l.includes(`page error: no test setting ${refused} in the game link`),
                    );
                for (let i = 0; i < 40 && !said(); ++i) await sleep(50);
                const loaded = await page.evaluate(() => typeof Module !== "undefined");
                check(said() && !loaded, `${what}: ${refused} refused, the game not loaded (${page.consoleLines})`);
            } else {
                const taken = await page
                    .waitForFunction(() => window.Module && Module.v3Link.presentCount > 0, {timeout: 15000})
                    .then(() => page.evaluate(() => Module.v3Link.TEST_milliseconds))
                    .catch(() => null);
                check(taken === 4242, `${what}: taken, and the game runs (${taken})`);
            }
            await page.close();
        }
    },
};

// The start screen: what it draws and logs, the same pixels and log lines as
// the desktop's, the legend, the log's download and full screen.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import {execFileSync} from "node:child_process";
import {
    referenceProgram,
    repository,
    check,
    openPage,
    readLog,
    waitForLog,
    frames,
    sleep,
    orangePixels,
} from "../harness.mjs";

export const tests = {
    async "start screen is drawn, with its log lines and orange text"(browser, base) {
        const page = await openPage(browser, base + "/");
        const log = await waitForLog(page, (l) => frames(l) >= 5, "five start-screen frames");
        check(log.startsWith("Init Direct3D: TRUE\n"), "the log opens with the device's line");
        for (const line of [
            "Alle Sprites geladen",
            "Spiel Initialisiert",
            "Hintergrund gezeichnet",
            "Vantora gezeichnet",
            "Objekte gezeichnet",
            "Textausgabe",
        ])
            check(log.includes("\n" + line + "\n"), `log line "${line}"`);
        check(!log.includes("Framerate berechnet"), "no play-screen frame before Space");
        check((await orangePixels(page, null, 300)) > 300, "orange text in the presented frame");
        check((await orangePixels(page, "#screen", 100)) > 100, "orange text on the page's canvas");
        const canvas = await page.evaluate(() => {
            const c = document.getElementById("screen");
            const r = c.getBoundingClientRect();
            return {w: c.width, h: c.height, cw: r.width * devicePixelRatio, ch: r.height * devicePixelRatio};
        });
        check(
            canvas.w === 1024 && canvas.h === 768,
            `the canvas holds the frame at its size (${canvas.w}x${canvas.h})`,
        );
        check(
            Math.abs(canvas.cw / canvas.ch - 4 / 3) < 0.01 &&
                Math.abs(canvas.cw - Math.round(canvas.cw)) < 0.01 &&
                Math.abs(canvas.ch - Math.round(canvas.ch)) < 0.01,
            `the picture keeps 4:3 on whole device pixels (${canvas.cw}x${canvas.ch})`,
        );

        // The legend lists every key of packaging/keys.txt with what it does.
        const legend = await page.evaluate(() => document.getElementById("legend").innerText);
        for (const line of fs.readFileSync(path.join(repository, "packaging/keys.txt"), "utf8").split("\n")) {
            if (!line.trim() || line.startsWith("#")) continue;
            const [keys, pad, action] = line.split("|").map((t) => t.trim());
            check(
                legend.includes(keys.replaceAll(", ", " ") + " " + action) && legend.includes(pad),
                `the legend lists "${line}"`,
            );
        }

        // The log download hands the browser the log's bytes as they are.
        const download = await page.evaluate(async () => {
            let clicked = null;
            const original = HTMLAnchorElement.prototype.click;
            HTMLAnchorElement.prototype.click = function () {
                clicked = {href: this.href, name: this.download};
            };
            document.getElementById("download-log").click();
            HTMLAnchorElement.prototype.click = original;
            if (!clicked) return null;
            const got = new Uint8Array(await (await fetch(clicked.href)).arrayBuffer());
            const log = window.TEST_readLog();
            return {
                name: clicked.name,
                same: got.length > 0 && got.length <= log.length && got.every((b, i) => b === log.charCodeAt(i)),
            };
        });
        check(download && download.name === "log.txt" && download.same, "the log downloads as log.txt");

        // Full screen: the stage (without the page's bars) fills the window,
        // which headless Chromium keeps at the viewport's size, and the
        // picture follows.
        await page.click("#fullscreen");
        await page
            .waitForFunction(() => document.fullscreenElement !== null, {timeout: 3000})
            .catch(() => check(false, "the full-screen button enters full screen"));
        await sleep(200);
        const full = await page.evaluate(() => ({
            w: document.getElementById("screen").getBoundingClientRect().width * devicePixelRatio,
            sw: innerWidth * devicePixelRatio,
            sh: innerHeight * devicePixelRatio,
            h: document.getElementById("screen").getBoundingClientRect().height * devicePixelRatio,
        }));
        check(
            Math.abs(full.w - Math.min(full.sw, (full.sh * 4) / 3)) <= 1,
            `in full screen the canvas fills the window (${full.w}x${full.h} on ${full.sw}x${full.sh})`,
        );
        // The legend's full-screen keys do as the button does: F11 leaves,
        // Alt+Enter enters, the stage alone.
        const fullScreenIs = (on, what) =>
            page
                .waitForFunction((want) => (document.fullscreenElement?.id === "stage") === want, {timeout: 3000}, on)
                .catch(() => check(false, what));
        await page.keyboard.press("F11");
        await fullScreenIs(false, "F11 leaves full screen");
        await page.keyboard.down("Alt");
        await page.keyboard.press("Enter");
        await page.keyboard.up("Alt");
        await fullScreenIs(true, "Alt+Enter enters full screen, the stage alone");
        await page.close();
    },

    async "start-screen frames have the desktop's pixels and log lines"(browser, base) {
        const frame = 30;
        const raw = path.join(os.tmpdir(), `vantora3-reference-${process.pid}.raw`);
        const rawLog = raw + ".log";
        execFileSync(referenceProgram, [String(frame), raw, rawLog], {stdio: "inherit"});
        const reference = fs.readFileSync(raw);
        const referenceLog = fs.readFileSync(rawLog, "latin1");
        fs.rmSync(raw);
        fs.rmSync(rawLog);
        const page = await openPage(browser, base + "/", {
            settings: {TEST_drivenClock: true, TEST_milliseconds: 4242, TEST_captureFrame: frame},
        });
        await page
            .waitForFunction(() => window.Module && Module.v3Link.TEST_capturedFrame, {timeout: 15000})
            .catch(() => check(false, "no captured frame"));
        const web = Buffer.from(
            await page.evaluate(() => btoa(window.TEST_binaryString(Module.v3Link.TEST_capturedFrame || []))),
            "base64",
        );
        check(
            web.length === 1024 * 768 * 4 && reference.length === web.length,
            `both frames are 1024x768 (${web.length}, ${reference.length})`,
        );
        let worst = 0,
            differing = 0;
        for (let i = 0; i < web.length; i += 4) {
            // Reference: B G R A bytes; the canvas: R G B A.
            const d = Math.max(
                Math.abs(web[i] - reference[i + 2]),
                Math.abs(web[i + 1] - reference[i + 1]),
                Math.abs(web[i + 2] - reference[i]),
            );
            worst = Math.max(worst, d);
            if (d > 0) differing += 1;
        }
        console.log(`    frame ${frame}: largest channel difference ${worst}, ${differing} pixels differ`);
        check(worst <= 2, `web and desktop frames agree within 2 per channel (worst ${worst})`);
        check((await orangePixels(page, null, 300)) > 300, "the compared frame is the start screen");
        // The same log lines in the same order, up to the end of that frame
        // (the desktop's run then quits; the page's goes on).
        const endOfFrame = (log) => {
            let at = -1;
            for (let n = 0; n < frame; ++n) at = log.indexOf("\nScene ended\n", at + 1);
            return at < 0 ? log : log.slice(0, at + "\nScene ended\n".length);
        };
        const webLog = endOfFrame(await readLog(page));
        const nativeLog = endOfFrame(referenceLog);
        check(
            frames(nativeLog) === frame && webLog === nativeLog,
            `the page's log matches the desktop's for ${frame} frames ` +
                `(${webLog.split("\n").length} and ${nativeLog.split("\n").length} lines)`,
        );
        await page.close();
    },
};

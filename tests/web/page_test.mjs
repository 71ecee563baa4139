// The web build in a real browser: serves build-web/site from 127.0.0.1 and
// runs the tests of tests/web/page/ (a file per feature, each exporting its
// tests by name) in headless Chromium through puppeteer-core, with the
// helpers of harness.mjs.
//
//   node page_test.mjs --build-web DIR --reference PROGRAM [--only TEXT]   the tests
//   node page_test.mjs --build-web DIR --measure [--against DIR] [--seconds S]   the page's cost (measure.mjs)
//   node page_test.mjs --build-web DIR --reference PROGRAM --without-simd  a few tests, WebAssembly SIMD,
//                                                                           DecompressionStream and
//                                                                           workers' canvases hidden
//
// Every test has a browser of its own; a failed check fails the run (exit 1),
// and so does any Content-Security-Policy violation a page reports. A file
// whose tests mostly wait on a clock says so (mostlyWaits): those run beside
// each other, before the others.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import {args, check, failureCount, measuring, option, runTest, startServer} from "./harness.mjs";
import {measure} from "./measure.mjs";

function launchBrowser() {
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vantora3-chromium-"));
    // No GPU here: SwiftShader gives WebGL2 (the image read-back needs it),
    // and compositing in software keeps requestAnimationFrame at 60 Hz.
    return puppeteer
        .launch({
            executablePath: process.env.CHROMIUM || "/usr/bin/chromium",
            headless: true,
            args: [
                "--no-sandbox",
                "--disable-gpu",
                "--enable-unsafe-swiftshader",
                "--disable-dev-shm-usage",
                "--disable-background-networking",
                "--disable-component-update",
                "--disable-sync",
                "--no-first-run",
                "--no-default-browser-check",
                `--user-data-dir=${profile}`,
            ],
        })
        .then((browser) => ({browser, profile}));
}

// Every page a test opens reports each Content-Security-Policy violation it
// sees (securitypolicyviolation) into the list returned.
function watchPolicy(browser) {
    const violations = [];
    const newPage = browser.newPage.bind(browser);
    browser.newPage = async (...args) => {
        const page = await newPage(...args);
        page.on("console", (m) => {
            if (m.text().startsWith("TEST_csp-violation ")) violations.push(m.text().slice(19));
        });
        await page.evaluateOnNewDocument(() => {
            document.addEventListener("securitypolicyviolation", (e) => {
                console.error(
                    `TEST_csp-violation ${e.violatedDirective}: ${e.blockedURI} (${e.sourceFile}:${e.lineNumber})`,
                );
            });
        });
        return page;
    };
    return violations;
}

// With --without-simd the pages run as in a browser without WebAssembly
// SIMD: WebAssembly.validate refuses every module with a SIMD instruction
// (its opcode prefix, 0xFD, anywhere in the bytes: the page's probe has it).
// The page must then load the game's build without SIMD, and only that.
// Such a browser (Safari before 16.4) lacks DecompressionStream and a
// canvas a worker can draw as well: the page then unpacks its files in
// script (web/gunzip.js), and the game draws its canvas on the main thread.
const withoutSimd = args.includes("--without-simd");
const simdTests = [
    "start-screen frames have the desktop's pixels and log lines",
    "Space starts a game, a held arrow moves the ship, F1 lists a screenshot, Escape ends",
    "the canvas holds exactly each frame, only changed rectangles written, through play, a hidden page, resizes and turns",
    "at a whole-number factor the screen shows each frame pixel as a square, smooth at others, beneath the pause sign",
    "hidden in play: paused, the clock still; P resumes at the same frame rate, held Space fires as before",
];

// The game's modules the pages of browser fetched, into the list returned.
function hideSimd(browser) {
    const modules = [];
    const newPage = browser.newPage.bind(browser);
    browser.newPage = async (...args) => {
        const page = await newPage(...args);
        page.on("request", (r) => {
            if (/\.wasm(\.gz)?$/.test(r.url())) modules.push(path.basename(new URL(r.url()).pathname));
        });
        await page.evaluateOnNewDocument(() => {
            const validate = WebAssembly.validate;
            WebAssembly.validate = (bytes) =>
                !new Uint8Array(ArrayBuffer.isView(bytes) ? bytes.buffer : bytes).includes(0xfd) && validate(bytes);
            delete window.DecompressionStream;
            delete HTMLCanvasElement.prototype.transferControlToOffscreen;
        });
        return page;
    };
    return modules;
}

// Each test has a browser of its own, with a fresh profile: no page, worker
// or cache of one test can reach into the next (a page closed as the next
// one opens has made Chromium refuse the new page's target).
async function withBrowser(run) {
    const {browser, profile} = await launchBrowser();
    const violations = watchPolicy(browser);
    const modules = withoutSimd ? hideSimd(browser) : null;
    try {
        await run(browser);
        check(violations.length === 0, `the page's Content-Security-Policy was violated: ${violations.join(" | ")}`);
        if (modules)
            check(
                modules.length > 0 && modules.every((name) => name === "vantora3-scalar.wasm.gz"),
                `without SIMD the page loads the build without it, and only that (it loaded: ${modules.join(", ")})`,
            );
    } finally {
        await browser.close();
        fs.rmSync(profile, {recursive: true, force: true});
    }
}

// The tests of every file in page/, by file name, each file's in its order:
// [name, test, whether it mostly waits].
async function allTests() {
    const folder = new URL("./page/", import.meta.url);
    const tests = [];
    const files = fs.readdirSync(folder).filter((f) => f.endsWith(".mjs"));
    for (const file of files.sort()) {
        const feature = await import(new URL(file, folder));
        for (const [name, test] of Object.entries(feature.tests)) tests.push([name, test, !!feature.mostlyWaits]);
    }
    return tests;
}

const server = await startServer();
const base = `http://127.0.0.1:${server.address().port}`;
const run = ([name, test]) => runTest(name, () => withBrowser((browser) => test(browser, base)));
try {
    if (measuring) {
        await withBrowser((browser) => measure(browser, base));
    } else {
        // --only TEXT runs the tests whose names contain TEXT. Those that
        // spend their time waiting on a clock (a soak, the browser's own
        // timers) run beside each other first, each in its own browser;
        // then the others, one at a time.
        const only = option("--only");
        const tests = (await allTests()).filter(
            ([name]) => (!only || name.includes(only)) && (!withoutSimd || simdTests.includes(name)),
        );
        check(!withoutSimd || only || tests.length === simdTests.length, "every test of the run without SIMD is there");
        await Promise.all(tests.filter(([, , waits]) => waits).map(run));
        for (const test of tests.filter(([, , waits]) => !waits)) await run(test);
    }
} finally {
    server.close();
}
if (failureCount() > 0) {
    console.log(`${failureCount()} check(s) failed`);
    process.exit(1);
}

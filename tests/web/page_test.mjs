// The web build in a real browser: serves build-web/site from 127.0.0.1 and
// runs the tests of tests/web/page/ (a file per feature, each exporting its
// tests by name) in headless Chromium through puppeteer-core, with the
// helpers of harness.mjs.
//
//   node page_test.mjs --build-web DIR --reference PROGRAM [--only TEXT]   the tests
//   node page_test.mjs --build-web DIR --measure                          frame rate, start time, page size
//
// Every test has a browser of its own; a failed check fails the run (exit 1),
// and so does any Content-Security-Policy violation a page reports.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import puppeteer from "puppeteer-core";
import {check, failureCount, measuring, option, startServer} from "./harness.mjs";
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

// Each test has a browser of its own, with a fresh profile: no page, worker
// or cache of one test can reach into the next (a page closed as the next
// one opens has made Chromium refuse the new page's target).
async function withBrowser(run) {
    const {browser, profile} = await launchBrowser();
    const violations = watchPolicy(browser);
    try {
        await run(browser);
        check(violations.length === 0, `the page's Content-Security-Policy was violated: ${violations.join(" | ")}`);
    } finally {
        await browser.close();
        fs.rmSync(profile, {recursive: true, force: true});
    }
}

// The tests of every file in page/, by file name, each file's in its order.
async function allTests() {
    const folder = new URL("./page/", import.meta.url);
    const tests = [];
    for (const file of fs
        .readdirSync(folder)
        .filter((f) => f.endsWith(".mjs"))
        .sort())
        tests.push(...Object.entries((await import(new URL(file, folder))).tests));
    return tests;
}

const server = await startServer();
const base = `http://127.0.0.1:${server.address().port}`;
try {
    if (measuring) {
        await withBrowser((browser) => measure(browser, base));
    } else {
        // --only TEXT runs the tests whose names contain TEXT.
        const only = option("--only");
        for (const [name, test] of await allTests()) {
            if (only && !name.includes(only)) continue;
            const before = failureCount();
            const started = Date.now();
            try {
                await withBrowser((browser) => test(browser, base));
            } catch (e) {
                check(false, `threw: ${e.stack || e}`);
            }
            console.log(`${failureCount() === before ? "ok  " : "FAIL"} ${name} (${Date.now() - started} ms)`);
        }
    }
} finally {
    server.close();
}
if (failureCount() > 0) {
    console.log(`${failureCount()} check(s) failed`);
    process.exit(1);
}

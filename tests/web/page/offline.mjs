// Installing the page, and its service worker: offline after one visit, a
// new build taken whole or not at all.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import crypto from "node:crypto";
import {execFileSync} from "node:child_process";
import {site, repository, startServer, check, openPage, waitForLog, frames} from "../harness.mjs";

// Chromium holds the first update check after a worker's install for about
// a minute: the runner runs this beside the other tests that mostly wait.
export const mostlyWaits = true;

export const tests = {
    async "installable; offline after one visit; a rebuilt site is taken whole, a half-uploaded one not at all"(
        browser,
    ) {
        // A copy of the site on a server of its own: an origin, and so a
        // service worker, of its own, and files the test may change.
        const copy = fs.mkdtempSync(path.join(os.tmpdir(), "vantora3-site-"));
        fs.cpSync(site, copy, {recursive: true});
        const server = await startServer(copy);
        const origin = `http://127.0.0.1:${server.address().port}`;
        const startScreen = (page) =>
            page.waitForFunction(() => window.Module && Module.v3Link.presentCount > 0, {
                polling: "raf",
                timeout: 10000,
            });
        try {
            const page = await openPage(browser, origin + "/");
            await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
            const state = await page.evaluate(async () => {
                const worker = (await navigator.serviceWorker.ready).active;
                if (worker.state !== "activated")
                    await new Promise((resolve) => worker.addEventListener("statechange", resolve));
                return worker.state;
            });
            check(state === "activated", `the service worker is active (${state})`);
            const session = await page.createCDPSession();
            const {installabilityErrors} = await session.send("Page.getInstallabilityErrors");
            console.log(`    installability errors: ${JSON.stringify(installabilityErrors)}`);
            check(installabilityErrors.length === 0, "Chromium finds the page installable");

            await page.setOfflineMode(true);
            const t0 = Date.now();
            await page.reload();
            const started = await startScreen(page).then(
                () => true,
                () => false,
            );
            const offlineMs = Date.now() - t0;
            console.log(`    offline reload to the start screen: ${offlineMs} ms`);
            check(
                started && offlineMs <= 2000,
                `offline, a reload reaches the start screen within 2 s (${offlineMs} ms)`,
            );
            await page.setOfflineMode(false);

            // An update: the worker is written again by the build's own step
            // after one file changed. The page looks for it, as it does on
            // each load, and the new worker installs (or not) and takes over.
            const writeWorker = () =>
                execFileSync("cmake", [
                    `-DSITE=${copy}`,
                    `-DTEMPLATE=${path.join(repository, "web/service-worker.js")}`,
                    "-P",
                    path.join(repository, "web/service_worker.cmake"),
                ]);
            const version = () =>
                /const version = "([0-9a-f]+)"/.exec(
                    fs.readFileSync(path.join(copy, "service-worker.js"), "latin1"),
                )[1];
            const update = () =>
                page.evaluate(async () => {
                    const registration = await navigator.serviceWorker.getRegistration();
                    await registration.update();
                    const worker = registration.installing || registration.waiting;
                    if (worker) {
                        await new Promise((resolve) => {
                            const settled = () => {
                                if (["activated", "redundant"].includes(worker.state)) resolve();
                            };
                            worker.addEventListener("statechange", settled);
                            settled();
                        });
                    }
                    return {state: worker ? worker.state : "none", caches: await caches.keys()};
                });
            const cacheVersions = (names) => names.map((n) => n.split(" ")[1]);
            const v1 = version();
            const index = path.join(copy, "index.html");
            const oldIndex = fs.readFileSync(index, "latin1");
            const newIndex = oldIndex.replace("<title>", '<meta name="test-build" content="2">\n<title>');
            fs.writeFileSync(index, newIndex, "latin1");
            writeWorker();
            const v2 = version();
            check(v2 !== v1, `a changed file changes the version (${v1} -> ${v2})`);

            // Half uploaded: the new worker beside the old index.html.
            fs.writeFileSync(index, oldIndex, "latin1");
            const half = await update();
            check(
                half.state !== "activated" && cacheVersions(half.caches).join() === v1,
                `a half-uploaded site is not taken (${half.state}, caches ${cacheVersions(half.caches)})`,
            );

            // Uploaded whole: taken, and the old set is gone.
            fs.writeFileSync(index, newIndex, "latin1");
            const whole = await update();
            check(
                whole.state === "activated" && cacheVersions(whole.caches).join() === v2,
                `the whole new site is taken (${whole.state}, caches ${cacheVersions(whole.caches)})`,
            );

            // The next load is the new build's, every file from the cache,
            // which holds exactly the new files.
            server.requests.length = 0;
            await page.reload();
            check(
                await startScreen(page).then(
                    () => true,
                    () => false,
                ),
                "the new build reaches the start screen",
            );
            check(
                await page.evaluate(() => document.querySelector('meta[name="test-build"]') !== null),
                "the reload shows the changed page",
            );
            check(
                server.requests.every((url) => url === "/service-worker.js"),
                `the reload's files come from the cache (the server saw ${server.requests.join(", ")})`,
            );
            const cached = await page.evaluate(async () => {
                const out = {};
                const cache = await caches.open((await caches.keys())[0]);
                for (const request of await cache.keys()) {
                    const body = await (await cache.match(request)).arrayBuffer();
                    out[new URL(request.url).pathname.slice(1)] = Array.from(
                        new Uint8Array(await crypto.subtle.digest("SHA-256", body)),
                        (b) => b.toString(16).padStart(2, "0"),
                    ).join("");
                }
                return out;
            });
            // This browser runs WebAssembly SIMD: the worker keeps that build's
            // module and not the other.
            const onDisk = {};
            const kept = (n) => n !== "service-worker.js" && n !== "vantora3-scalar.wasm.gz";
            for (const name of fs.readdirSync(copy).filter(kept))
                onDisk[name] = crypto
                    .createHash("sha256")
                    .update(fs.readFileSync(path.join(copy, name)))
                    .digest("hex");
            check(
                JSON.stringify(Object.entries(cached).sort()) === JSON.stringify(Object.entries(onDisk).sort()),
                `the cache holds the new build's files and no others (${Object.keys(cached).length} files)`,
            );
            await page.close();
        } finally {
            server.close();
            fs.rmSync(copy, {recursive: true, force: true});
        }
    },

    async "a service worker that cannot unpack the game's module keeps both builds' modules, and the page runs offline"(
        browser,
    ) {
        // The site's worker as a browser without DecompressionStream in its
        // workers runs it (the page itself keeps its own).
        const copy = fs.mkdtempSync(path.join(os.tmpdir(), "vantora3-site-"));
        fs.cpSync(site, copy, {recursive: true});
        const worker = path.join(copy, "service-worker.js");
        fs.writeFileSync(worker, "delete self.DecompressionStream;\n" + fs.readFileSync(worker, "utf8"));
        const server = await startServer(copy);
        try {
            const page = await openPage(browser, `http://127.0.0.1:${server.address().port}/`);
            await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
            const cached = await page.evaluate(async () => {
                const worker = (await navigator.serviceWorker.ready).active;
                if (worker.state !== "activated")
                    await new Promise((resolve) => worker.addEventListener("statechange", resolve));
                const cache = await caches.open((await caches.keys())[0]);
                return (await cache.keys()).map((request) => new URL(request.url).pathname.slice(1));
            });
            check(
                cached.includes("vantora3.wasm.gz") && cached.includes("vantora3-scalar.wasm.gz"),
                `both modules are kept (${cached.filter((n) => n.endsWith(".gz")).join(", ")})`,
            );
            await page.setOfflineMode(true);
            await page.reload();
            const started = await page
                .waitForFunction(() => window.Module && Module.v3Link.presentCount > 0, {timeout: 10000})
                .then(
                    () => true,
                    () => false,
                );
            check(started, "offline, a reload reaches the start screen");
            await page.close();
        } finally {
            server.close();
            fs.rmSync(copy, {recursive: true, force: true});
        }
    },
};

// The touch controls on a phone: fingers as a pad, the pause button, the
// stick on the start screen, and what hides and shows the controls.
import {
    check,
    connectTestPad,
    phone,
    openPage,
    readLog,
    waitForLog,
    frames,
    sleep,
    framesAfter,
    gameState,
    perFrame,
    fingers,
    box,
} from "../harness.mjs";

export const tests = {
    async "touch: two fingers move and fire at once, a cancelled or departed finger lets go, desktops show no controls"(
        browser,
        base,
    ) {
        // The driven clock keeps the game's frame rate at 60 (from its first
        // count, after a second of frames): a step of the ship and the time
        // between shots then do not depend on this machine.
        const [width, height] = [844, 390];
        const page = await openPage(browser, base + "/", {
            width,
            height,
            viewport: phone,
            settings: {TEST_drivenClock: true, TEST_milliseconds: 4242},
        });
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        const touch = await fingers(page);
        const fire = await box(page, "touch-fire");
        const move = await box(page, "touch-move");
        check(fire.shown && move.shown, "a phone shows the touch controls");
        for (const id of ["touch-screenshot", "touch-quit"]) check((await box(page, id)).shown, `${id} shows`);
        const left = [move.cx - 0.4 * move.width, move.cy],
            right = [move.cx + 0.4 * move.width, move.cy];

        // A tap on fire on the start screen is Space: a new game, on the
        // frame that follows the tap.
        await page.evaluate(() =>
            document.getElementById("touch-fire").addEventListener(
                "pointerdown",
                () => {
                    window.TEST_tapAfter = Module.v3Link.presentCount;
                },
                {once: true},
            ),
        );
        await touch("touchStart", [[fire.cx, fire.cy, 1]]);
        await touch("touchEnd", []);
        const log = await waitForLog(
            page,
            (l) => l.includes("\nSpiel zur\xfcckgesetzt\n"),
            "a game started by a tap on fire",
        );
        const tapAfter = await page.evaluate(() => window.TEST_tapAfter);
        const resetIn = frames(log.slice(0, log.indexOf("\nSpiel zur\xfcckgesetzt\n")));
        console.log(`    the tap came after ${tapAfter} presented frames; the game was reset in frame ${resetIn + 1}`);
        check(resetIn === tapAfter, `the tap reaches the game on the next frame (${tapAfter} -> ${resetIn})`);
        await waitForLog(
            page,
            (l) => l.includes("\nFramerate berechnet\n") && frames(l) >= 130,
            "play-screen frames after the frame rate's first count",
        );

        // Inside the stick's dead zone nothing moves.
        const d0 = await gameState(page);
        await touch("touchStart", [[move.cx + 0.05 * move.width, move.cy + 0.05 * move.width, 1]]);
        await sleep(300);
        const d1 = await gameState(page);
        await touch("touchEnd", []);
        check(d1.x === d0.x, `a finger near the stick's centre leaves the ship (${d0.x} -> ${d1.x})`);

        // Two fingers: the stick held left and fire held.
        await touch("touchStart", [[...left, 1]]);
        await touch("touchStart", [
            [...left, 1],
            [fire.cx, fire.cy, 2],
        ]);
        await sleep(200);
        const a0 = await gameState(page);
        await sleep(400);
        const a1 = await gameState(page);
        const touchSpeed = perFrame(a0, a1);
        check(a1.x < a0.x - 30, `the stick held left moves the ship left (${a0.x} -> ${a1.x})`);
        // The stick's finger lifted, fire held on.
        await touch("touchEnd", [[...left, 1]]);
        await sleep(150);
        const a2 = await gameState(page);
        await sleep(2500);
        const a3 = await gameState(page);
        check(a3.x === a2.x, `the lifted finger stops the ship (${a2.x} -> ${a3.x})`);
        const rate = (a3.shots - a0.shots) / ((a3.frames - a0.frames) / 60);
        console.log(
            `    fire held: ${a3.shots - a0.shots} shots in ${a3.frames - a0.frames} frames, ` +
                `${rate.toFixed(2)} a second of frames`,
        );
        check(rate > 2.5 && rate < 3.6, `fire held gives about three shots a second (${rate.toFixed(2)})`);

        // Both fingers down, then cancelled: everything lets go.
        await touch("touchStart", [
            [fire.cx, fire.cy, 2],
            [...right, 3],
        ]);
        await sleep(300);
        await touch("touchCancel", []);
        await sleep(150);
        const b0 = await gameState(page);
        await sleep(400);
        const b1 = await gameState(page);
        check(
            b1.x === b0.x && b1.shots === b0.shots,
            `a cancelled touch lets go of move and fire (x ${b0.x} -> ${b1.x}, shots ${b0.shots} -> ${b1.shots})`,
        );

        // A finger sliding off the page lets go of its key; the other holds on.
        await touch("touchStart", [[...right, 4]]);
        await touch("touchStart", [
            [...right, 4],
            [fire.cx, fire.cy, 5],
        ]);
        await sleep(300);
        await touch("touchMove", [
            [-20, right[1], 4],
            [fire.cx, fire.cy, 5],
        ]);
        await sleep(150);
        const c0 = await gameState(page);
        await sleep(800);
        const c1 = await gameState(page);
        await touch("touchEnd", []);
        check(c1.x === c0.x, `the finger off the page stops the ship (${c0.x} -> ${c1.x})`);
        check(c1.shots > c0.shots, `the finger still on fire fires (${c0.shots} -> ${c1.shots})`);

        // Focus lost with a finger down: everything lets go, as with keys.
        await touch("touchStart", [[...right, 9]]);
        await sleep(300);
        await page.evaluate(() => window.dispatchEvent(new Event("blur")));
        await sleep(150);
        const e0 = await gameState(page);
        await sleep(400);
        const e1 = await gameState(page);
        await touch("touchEnd", []);
        check(
            e0.x > c1.x + 30 && e1.x === e0.x,
            `after focus loss the finger's stick lets go (${c1.x} -> ${e0.x} -> ${e1.x})`,
        );
        // Play paused by the focus loss; the focus back, P resumes it.
        await page.evaluate(() => window.dispatchEvent(new Event("focus")));
        await page.keyboard.press("KeyP");
        await page.waitForSelector("#paused[hidden]", {timeout: 3000}).catch(() => null);

        // The keyboard moves the ship as far per frame, and puts the controls away.
        await page.keyboard.down("ArrowLeft");
        await sleep(200);
        const k0 = await gameState(page);
        await sleep(400);
        const k1 = await gameState(page);
        await page.keyboard.up("ArrowLeft");
        const keySpeed = perFrame(k0, k1);
        console.log(`    per frame: the stick ${touchSpeed.toFixed(2)} px, the arrow key ${keySpeed.toFixed(2)} px`);
        check(
            keySpeed < 0 && Math.abs(touchSpeed - keySpeed) < 1e-3,
            `the stick moves the ship as far per frame as the key (${touchSpeed}, ${keySpeed})`,
        );
        check(!(await box(page, "touch-fire")).shown, "keyboard use hides the touch controls");

        // A touch anywhere shows them again; the small buttons are F1 and Escape.
        await touch("touchStart", [[width / 2, 100, 6]]);
        await touch("touchEnd", []);
        const screenshotButton = await box(page, "touch-screenshot");
        check(screenshotButton.shown, "a touch shows the controls again");
        await touch("touchStart", [[screenshotButton.cx, screenshotButton.cy, 7]]);
        await touch("touchEnd", []);
        check(
            (await page.waitForSelector("#screenshots a[data-size]", {timeout: 5000}).catch(() => null)) !== null,
            "the screenshot button adds a screenshot to the page's list",
        );
        const quit = await box(page, "touch-quit");
        await touch("touchStart", [[quit.cx, quit.cy, 8]]);
        await touch("touchEnd", []);
        const ended = await page.waitForSelector("#ended:not([hidden])", {timeout: 5000}).catch(() => null);
        check(
            ended !== null && (await page.evaluate(() => document.getElementById("ended").dataset.code)) === "0",
            "the quit button ends the game normally, with the page's message",
        );
        await page.close();

        const desktop = await openPage(browser, base + "/");
        await waitForLog(desktop, (l) => frames(l) >= 3, "the start screen");
        for (const id of ["touch-move", "touch-fire", "touch-screenshot", "touch-quit", "menu"])
            check(!(await box(desktop, id)).shown, `a desktop without touch shows no ${id}`);
        check((await box(desktop, "fullscreen")).shown, "a desktop shows the header");
        await desktop.close();
    },

    async "touch: a tap inside one frame is one press and one release, on fire and on the stick"(browser, base) {
        // The game reads the controls once a frame; here a finger goes down
        // and up again between two reads (both in one task of the page), so
        // only the list of taps the game has not seen yet can tell it.
        const page = await openPage(browser, base + "/", {
            width: 844,
            height: 390,
            viewport: phone,
            settings: {TEST_drivenClock: true, TEST_milliseconds: 4242},
        });
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        // A tap at lean (a share of the control's width off its centre) on
        // the control id; true when no frame was shown in between.
        const tapInOneFrame = (id, lean = 0) =>
            page.evaluate(
                (id, lean) => {
                    const el = document.getElementById(id);
                    const r = el.getBoundingClientRect();
                    const at = {
                        pointerId: 41,
                        pointerType: "touch",
                        isPrimary: true,
                        bubbles: true,
                        cancelable: true,
                        clientX: r.left + r.width * (0.5 + lean),
                        clientY: r.top + r.height / 2,
                    };
                    const shown = Module.v3Link.presentCount;
                    el.dispatchEvent(new PointerEvent("pointerdown", at));
                    el.dispatchEvent(new PointerEvent("pointerup", at));
                    return Module.v3Link.presentCount === shown;
                },
                id,
                lean,
            );

        // On the start screen fire is Space: a new game, and no shot after it.
        check(await tapInOneFrame("touch-fire"), "the tap on fire fits in one frame");
        await waitForLog(
            page,
            (l) => l.includes("\nSpiel zur\xfcckgesetzt\n"),
            "a game started by a tap on fire inside one frame",
        );
        await waitForLog(
            page,
            (l) => l.includes("\nFramerate berechnet\n") && frames(l) >= 130,
            "play-screen frames after the frame rate's first count",
        );
        const a0 = await gameState(page);
        await sleep(600);
        const a1 = await gameState(page);
        check(a1.shots === a0.shots, `the tap that started the game is let go (${a1.shots - a0.shots} shots after)`);

        // In play: the ship's step for one frame of the stick held left (the
        // step a held stick makes each frame), and one shot.
        const touch = await fingers(page);
        const move = await box(page, "touch-move");
        await touch("touchStart", [[move.cx - 0.4 * move.width, move.cy, 1]]);
        await sleep(200);
        const h0 = await gameState(page);
        await sleep(400);
        const h1 = await gameState(page);
        await touch("touchEnd", []);
        await sleep(200);
        const step = perFrame(h0, h1);
        const b0 = await gameState(page);
        check(await tapInOneFrame("touch-move", -0.4), "the tap on the stick fits in one frame");
        await sleep(300);
        const b1 = await gameState(page);
        await sleep(300);
        const b2 = await gameState(page);
        check(
            step < 0 && Math.abs(b1.x - b0.x - step) < 1e-3 && b2.x === b1.x,
            `a tap on the stick moves the ship one frame's step (${step}): ${b0.x} -> ${b1.x} -> ${b2.x}`,
        );
        await sleep(500); // the next shot is due
        check(await tapInOneFrame("touch-fire"), "the tap on fire fits in one frame");
        await sleep(1200);
        const c1 = await gameState(page);
        check(c1.shots - b2.shots === 1, `a tap on fire fires once (${c1.shots - b2.shots} shots)`);
        await page.close();
    },

    async "touch: the pause button pauses and resumes play, and does nothing on the start screen"(browser, base) {
        const page = await openPage(browser, base + "/", {width: 844, height: 390, viewport: phone});
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        const touch = await fingers(page);
        const tap = async (id) => {
            const b = await box(page, id);
            await touch("touchStart", [[b.cx, b.cy, 1]]);
            await sleep(50);
            await touch("touchEnd", []);
        };
        check((await box(page, "touch-pause")).shown, "a phone shows the pause button");
        await tap("touch-pause");
        const startFrames = await framesAfter(page, 500);
        const log = await readLog(page);
        check(
            startFrames > 5 && !log.includes("\nSpiel zur\xfcckgesetzt\n") && !(await box(page, "paused")).shown,
            `on the start screen the pause button neither pauses nor starts a game (${startFrames} frames)`,
        );
        await tap("touch-fire");
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");
        await tap("touch-pause");
        await page.waitForSelector("#paused:not([hidden])", {timeout: 3000}).catch(() => null);
        const pausedFrames = await framesAfter(page, 800);
        check(pausedFrames === 0, `the pause button pauses play (${pausedFrames} frames)`);
        const sign = await box(page, "paused");
        const screen = await box(page, "screen");
        check(
            sign.shown && ["left", "top", "width", "height"].every((k) => Math.abs(sign[k] - screen[k]) < 1),
            `the pause sign covers the picture (${JSON.stringify(sign)} over ${JSON.stringify(screen)})`,
        );
        await tap("touch-pause");
        const resumedFrames = await framesAfter(page, 500);
        check(
            resumedFrames > 5 && !(await box(page, "paused")).shown,
            `tapped again, it resumes (${resumedFrames} frames)`,
        );
        await page.close();
    },

    async "touch on the start screen: the stick's up and down change the difficulty as the arrows do; a pad hides the controls"(
        browser,
        base,
    ) {
        const [width, height] = [844, 390];
        const page = await openPage(browser, base + "/", {width, height, viewport: phone});
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        const touch = await fingers(page);
        const move = await box(page, "touch-move");
        check(move.shown, "a phone shows the touch controls");
        const difficulty = () => page.evaluate(() => Module._TEST_Difficulty());
        const up = [move.cx, move.cy - 0.4 * move.height],
            down = [move.cx, move.cy + 0.4 * move.height];
        // A short push is one key press; the keyboard's arrows give the same steps.
        const push = (at, id) => async () => {
            await touch("touchStart", [[...at, id]]);
            await sleep(150);
            await touch("touchEnd", []);
        };
        const cases = [
            {what: "the stick pushed up", act: push(up, 1), want: 1},
            {what: "the stick pushed down", act: push(down, 2), want: 0},
            {what: "the stick pushed down again", act: push(down, 3), want: 3},
            {what: "the Up arrow", act: () => page.keyboard.press("ArrowUp"), want: 0},
        ];
        check((await difficulty()) === 0, "the game starts on LEICHT (0)");
        for (const c of cases) {
            await c.act();
            await sleep(150);
            const got = await difficulty();
            check(got === c.want, `${c.what} sets the difficulty to ${c.want} (got ${got})`);
        }
        // A pad's button hides the touch controls; a touch shows them again.
        await touch("touchStart", [[width / 2, 100, 5]]);
        await touch("touchEnd", []);
        check((await box(page, "touch-fire")).shown, "a touch shows the controls");
        await page.evaluate(connectTestPad, 12); // the D-pad's up held
        await sleep(600);
        check(!(await box(page, "touch-fire")).shown, "a pad in use hides the touch controls");
        await page.close();
    },
};

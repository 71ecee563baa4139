// The sound: Web Audio begun by the first key, a buffer per effect, mute,
// the vibration of a hit, and a silent game where the audio fails.
import fs from "node:fs";
import path from "node:path";
import {check, openPage, phone, site, waitForLog, frames, shots, sleep, fingers, box} from "../harness.mjs";

export const tests = {
    async "sound: the first key starts the audio, each shot starts its buffer, M and the speaker button mute"(
        browser,
        base,
    ) {
        // Watches Web Audio from outside: every context and buffer source
        // started (its buffer, whether it loops, the place it starts from and
        // when), those stopped (and when), and those still playing.
        const watchAudio = () => {
            const audio = {contexts: [], starts: [], stops: [], playing: new Set()};
            window.TEST_audio = audio;
            const Original = window.AudioContext;
            window.AudioContext = class extends Original {
                constructor(...a) {
                    super(...a);
                    audio.contexts.push(this);
                }
            };
            const start = AudioBufferSourceNode.prototype.start;
            AudioBufferSourceNode.prototype.start = function (...a) {
                const at = this.context.currentTime;
                audio.starts.push({buffer: this.buffer, loop: this.loop, offset: a[1] || 0, at});
                audio.playing.add(this);
                this.addEventListener("ended", () => audio.playing.delete(this));
                return start.apply(this, a);
            };
            const stop = AudioBufferSourceNode.prototype.stop;
            AudioBufferSourceNode.prototype.stop = function (...a) {
                audio.stops.push({loop: this.loop, at: this.context.currentTime});
                return stop.apply(this, a);
            };
        };
        const page = await openPage(browser, base + "/", {beforeLoad: watchAudio});
        await waitForLog(page, (l) => frames(l) >= 10, "start-screen frames");
        const running = () =>
            page.evaluate(
                () => window.TEST_audio.contexts.length === 1 && window.TEST_audio.contexts[0].state === "running",
            );
        check(!(await running()), "no audio runs before the page's first key");

        // The first key (Space, which also starts a game) begins the audio and the looped music.
        await page.keyboard.press("Space");
        await page
            .waitForFunction(
                () =>
                    window.TEST_audio.contexts[0]?.state === "running" &&
                    window.TEST_audio.starts.some((s) => s.loop && s.buffer.duration >= 60),
                {timeout: 5000},
            )
            .catch(() => check(false, "the first key starts the audio and the music, a loop of a minute or more"));
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "play-screen frames");
        // The shot's own sound: its buffer lasts as long as the packed file.
        await page.evaluate(async () => {
            const bytes = Module.FS.readFile("/vantora3/SFX/player_shot.wav");
            window.TEST_audio.shotSeconds = (
                await window.TEST_audio.contexts[0].decodeAudioData(bytes.buffer)
            ).duration;
        });
        await sleep(300);
        // Shot buffers started, shots logged, sources playing (the music
        // among them) and the buttons, read at one moment.
        const sound = async () => {
            const state = await page.evaluate(() => ({
                log: window.TEST_readLog(),
                starts: window.TEST_audio.starts.filter(
                    (s) => !s.loop && Math.abs(s.buffer.duration - window.TEST_audio.shotSeconds) < 0.001,
                ).length,
                all: window.TEST_audio.starts.length,
                playing: window.TEST_audio.playing.size,
                music: [...window.TEST_audio.playing].filter((s) => s.loop).length,
                button: document.getElementById("mute").getAttribute("aria-pressed"),
            }));
            return {...state, shots: shots(state.log), log: undefined};
        };
        // The music's place in its loop when it was last stopped, and where
        // its last start began, in seconds.
        const musicPlaces = () =>
            page.evaluate(() => {
                const starts = window.TEST_audio.starts.filter((s) => s.loop);
                const stops = window.TEST_audio.stops.filter((s) => s.loop);
                const started = starts[starts.length - 2];
                const stopped = stops[stops.length - 1];
                const restart = starts[starts.length - 1];
                return {
                    heldAt: started && stopped ? started.offset + stopped.at - started.at : -1,
                    goesOnFrom: restart ? restart.offset : -1,
                };
            });
        const fireFor = async (ms) => {
            const before = await sound();
            await page.keyboard.down("Space");
            await sleep(ms);
            await page.keyboard.up("Space");
            await sleep(100);
            const after = await sound();
            return {shots: after.shots - before.shots, starts: after.starts - before.starts, after};
        };
        const heard = await fireFor(1500);
        check(
            heard.shots >= 3 && heard.starts === heard.shots,
            `each shot starts the shot's buffer (${heard.starts} started for ${heard.shots} shots)`,
        );
        check(
            heard.after.music === 1 && heard.after.button === "false",
            `unmuted: the music plays, the button shows sound on (${heard.after.music}, ${heard.after.button})`,
        );

        // M, then the speaker button: every source stops at once (a shot
        // under way too, Space held through the mute), none starts, and
        // the music goes on from where it was held.
        for (const [what, toggle] of [
            ["M", () => page.keyboard.press("KeyM")],
            ["the speaker button", () => page.click("#mute")],
        ]) {
            await page.keyboard.down("Space");
            await sleep(400);
            await toggle();
            await sleep(100);
            const muted = await sound();
            await page.keyboard.up("Space");
            const silent = await fireFor(800);
            check(
                muted.playing === 0 &&
                    muted.button === "true" &&
                    silent.shots >= 2 &&
                    silent.after.all === muted.all &&
                    silent.after.playing === 0,
                `${what} mutes: ${muted.playing} sources play 100 ms after, button pressed ${muted.button}, ` +
                    `${silent.after.all - muted.all} sources started for ${silent.shots} shots`,
            );
            await toggle();
            await sleep(200);
            const places = await musicPlaces();
            const back = await fireFor(800);
            check(
                back.after.music === 1 &&
                    back.after.button === "false" &&
                    back.shots >= 2 &&
                    back.starts === back.shots,
                `${what} again brings the sound back: ${back.after.music} music, ` +
                    `${back.starts} started for ${back.shots} shots`,
            );
            check(
                places.heldAt > 1 && Math.abs(places.goesOnFrom - places.heldAt) < 0.05,
                `${what}: the music goes on from where the mute held it ` +
                    `(held at ${places.heldAt.toFixed(3)} s, goes on from ${places.goesOnFrom.toFixed(3)} s)`,
            );
        }
        check(
            !page.consoleLines.some((l) => /vantora3: .*(silent|no sound)/.test(l)),
            `no sound failure on the console (${page.consoleLines.filter((l) => /silent/.test(l))})`,
        );
        await page.close();
    },

    async "sound: a hit on a phone asks for a short vibration"(browser, base) {
        const noteVibrations = () => {
            window.TEST_vibrations = [];
            navigator.vibrate = (pattern) => {
                window.TEST_vibrations.push(pattern);
                return true;
            };
        };
        const page = await openPage(browser, base + "/", {
            width: 844,
            height: 390,
            viewport: phone,
            beforeLoad: noteVibrations,
        });
        await waitForLog(page, (l) => frames(l) >= 3, "the start screen");
        const touch = await fingers(page);
        const fire = await box(page, "touch-fire");
        await touch("touchStart", [[fire.cx, fire.cy, 1]]);
        await touch("touchEnd", []);
        await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), "a game started by a tap on fire");
        // (Read with the health at one moment: on a slow machine the first
        // hit may come before the frame rate's first count.)
        const early = await page.evaluate(() => ({
            vibrations: window.TEST_vibrations.length,
            health: Module._TEST_Health(),
        }));
        check(early.vibrations === 0 || early.health < 100, `no vibration before a hit (${JSON.stringify(early)})`);
        // The ship waits where it starts until an asteroid or a shot hits it.
        const hit = await page
            .waitForFunction(() => Module._TEST_Health() < 100, {timeout: 90000, polling: 20})
            .then(() => true)
            .catch(() => check(false, "the ship is hit within 90 s"));
        if (hit) {
            await sleep(100);
            const vibrations = await page.evaluate(() => window.TEST_vibrations);
            check(
                vibrations.length >= 1 && vibrations.every((v) => v > 0 && v <= 300),
                `the hit asks for a short vibration (${JSON.stringify(vibrations)})`,
            );
        }
        await page.close();
    },

    async "sound: without Web Audio, or with files that do not decode, one console line and a silent game"(
        browser,
        base,
    ) {
        // A line for each sound file the site packs (music included), or one in all.
        const soundFiles = (
            fs.readFileSync(path.join(site, "vantora3-data.js"), "latin1").match(/"\/vantora3\/SFX\/[^."][^"]*"/g) || []
        ).length;
        for (const {what, breakAudio, says, lines} of [
            {
                what: "no Web Audio",
                breakAudio: () => {
                    delete window.AudioContext;
                    delete window.webkitAudioContext;
                },
                says: /^vantora3: this browser has no Web Audio: the game plays silently$/,
                lines: 1,
            },
            {
                what: "no file decodes",
                breakAudio: () => {
                    BaseAudioContext.prototype.decodeAudioData = () => Promise.reject(new Error("TEST_broken"));
                },
                says: /^vantora3: sound file \.\.\/\/SFX\/\/\S+ did not decode \(.*TEST_broken\): it stays silent$/,
                lines: soundFiles,
            },
        ]) {
            const page = await openPage(browser, base + "/", {beforeLoad: breakAudio});
            await waitForLog(page, (l) => frames(l) >= 3, `${what}: the start screen`);
            await page.keyboard.press("Space");
            await waitForLog(page, (l) => l.includes("\nFramerate berechnet\n"), `${what}: a game starts`);
            await page.keyboard.down("Space");
            await sleep(500);
            await page.keyboard.up("Space");
            await page.keyboard.press("KeyM");
            const played = await waitForLog(page, (l) => shots(l) >= 1, `${what}: the game plays on`);
            const said = page.consoleLines.filter((l) => l.startsWith("vantora3: "));
            check(
                shots(played) >= 1 &&
                    lines > 0 &&
                    said.length === lines &&
                    new Set(said).size === said.length &&
                    said.every((l) => says.test(l)) &&
                    !page.consoleLines.some((l) => l.startsWith("page error")),
                `${what}: ${lines} console line(s) saying why, the game plays (${said.join(" | ")})`,
            );
            await page.close();
        }
    },
};

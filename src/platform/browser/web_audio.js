// The browser backend's sound, an emscripten library beside the backend's
// own (web_backend.js), linked the same way: the sound files read from the
// page's file system and decoded once into Web Audio buffers, the audio begun
// at the page's first key, touch or click (browsers allow it no earlier), an
// effect played as a new buffer source over whatever plays, the music as one
// looped source, and pause as a suspended context. Mute means what it means
// on the desktop: every effect stops at once and the music holds where it
// is (its source stopped, its place kept), to go on from there.
// Needs the backend library's link to tell the page about mute (showMuted);
// its own state stays here, in v3Sound. A browser without Web Audio, or a
// sound file that does not decode, costs one console line and leaves the game
// silent.
"use strict";

mergeInto(LibraryManager.library, {
    // Each file's bytes until decoded (by index: the effects in the game's
    // order, then the music), the decoded AudioBuffers, and the Web Audio
    // context, made at the page's first key, touch or click. The effects that
    // play (for mute to stop), and the music: its index, its source while it
    // plays, and its place in the loop (musicAt at the context's time
    // musicSince while it plays; held there while muted).
    $v3Sound: {
        files: [],
        buffers: [],
        context: null,
        muted: false,
        paused: false,
        effects: null, // a Set, made with the context
        musicIndex: -1,
        music: null,
        musicAt: 0,
        musicSince: 0,
    },

    // Starts the looped music from its held place, unless muted, held
    // already, or not yet possible (no context or not yet decoded).
    $v3StartMusic__deps: ["$v3Sound"],
    $v3StartMusic: function () {
        const context = v3Sound.context;
        const buffer = v3Sound.buffers[v3Sound.musicIndex];
        if (v3Sound.music || v3Sound.muted || !context || !buffer) return;
        const music = context.createBufferSource();
        music.buffer = buffer;
        music.loop = true;
        music.connect(context.destination);
        music.start(0, v3Sound.musicAt % buffer.duration);
        v3Sound.music = music;
        v3Sound.musicSince = context.currentTime;
    },

    // Reads the sound file at path (relative to the game's folder) from the
    // page's file system, for WebSoundStart to decode; a file that
    // cannot be read is named on the console and stays silent.
    WebSoundLoad__deps: ["$v3Sound", "$FS"],
    WebSoundLoad: function (index, path) {
        const name = UTF8ToString(path);
        try {
            v3Sound.files[index] = {name, bytes: FS.readFile(name)};
        } catch (e) {
            console.warn(`vantora3: sound file ${name} could not be read (${e.message || e}): it stays silent`);
        }
    },

    // Decodes every file read once into an AudioBuffer, at once (an offline
    // context needs no gesture, and its buffers play in any context), and
    // begins the audio at the page's first key, touch or click (resuming a
    // context the browser suspended at any later one, unless paused); the
    // music (the file at musicIndex) then loops from its start.
    WebSoundStart__deps: ["$v3Sound", "$v3StartMusic"],
    WebSoundStart: function (musicIndex) {
        const Context = window.AudioContext || window.webkitAudioContext;
        const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
        if (typeof Context !== "function" || typeof Offline !== "function") {
            console.warn("vantora3: this browser has no Web Audio: the game plays silently");
            return;
        }
        v3Sound.musicIndex = musicIndex;
        try {
            const decoder = new Offline(1, 1, 44100);
            v3Sound.files.forEach((file, index) => {
                if (!file) return;
                decoder.decodeAudioData(file.bytes.buffer).then(
                    (buffer) => {
                        v3Sound.buffers[index] = buffer;
                        if (index === musicIndex) v3StartMusic();
                    },
                    (e) => console.warn(`vantora3: sound file ${file.name} did not decode (${e}): it stays silent`),
                );
            });
        } catch (e) {
            console.warn(`vantora3: no sound (${e.message || e}): the game plays silently`);
            return;
        }
        // Decoded once: the bytes are not needed again.
        v3Sound.files = [];
        const gestures = ["keydown", "pointerdown", "touchend"];
        const begin = () => {
            if (!v3Sound.context) {
                let context;
                try {
                    context = new Context();
                } catch (e) {
                    console.warn(`vantora3: no sound (${e.message || e}): the game plays silently`);
                    for (const type of gestures) window.removeEventListener(type, begin, true);
                    return;
                }
                v3Sound.context = context;
                v3Sound.effects = new Set();
                v3StartMusic();
                if (v3Sound.paused) context.suspend();
            }
            if (!v3Sound.paused && v3Sound.context.state === "suspended") v3Sound.context.resume();
        };
        for (const type of gestures) window.addEventListener(type, begin, true);
    },

    // Starts the decoded effect index now, over whatever plays; nothing
    // before the audio began or while it is held.
    WebSoundPlay__deps: ["$v3Sound"],
    WebSoundPlay: function (index) {
        const context = v3Sound.context;
        const buffer = v3Sound.buffers[index];
        if (!context || !buffer || context.state !== "running") return;
        const source = context.createBufferSource();
        source.buffer = buffer;
        source.connect(context.destination);
        v3Sound.effects.add(source);
        source.onended = () => v3Sound.effects.delete(source);
        source.start();
    },

    // Mutes (muted 1: every effect stopped, the music held where it is) or
    // brings the music back from there, and tells the page (link.showMuted).
    WebSoundSetMuted__deps: ["$v3Sound", "$v3Backend", "$v3StartMusic"],
    WebSoundSetMuted: function (muted) {
        v3Sound.muted = muted !== 0;
        if (v3Sound.muted) {
            if (v3Sound.effects) {
                for (const effect of v3Sound.effects) effect.stop();
                v3Sound.effects.clear();
            }
            if (v3Sound.music) {
                // The context's time stands while paused: the place is the music's own.
                v3Sound.musicAt += v3Sound.context.currentTime - v3Sound.musicSince;
                v3Sound.music.stop();
                v3Sound.music = null;
            }
        } else {
            v3StartMusic();
        }
        const link = v3Backend.link();
        if (typeof link.showMuted === "function") link.showMuted(v3Sound.muted);
    },

    // Holds (paused 1) every sound and the music where they are, or resumes them.
    WebSoundSetPaused__deps: ["$v3Sound"],
    WebSoundSetPaused: function (paused) {
        v3Sound.paused = paused !== 0;
        const context = v3Sound.context;
        if (!context) return;
        if (v3Sound.paused) context.suspend();
        else context.resume();
    },
});

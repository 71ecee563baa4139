// The browser backend's sound, an emscripten library beside the backend's
// own (web_backend.js), linked the same way: the sound files read from the
// page's file system and decoded once into Web Audio buffers, the audio begun
// at the page's first key, touch or click (browsers allow it no earlier), an
// effect played as a new buffer source over whatever plays, the music as one
// looped source, mute as a master gain of 0 and pause as a suspended context.
// Needs the backend library's link to tell the page about mute (showMuted);
// its own state stays here, in v3Sound. A browser without Web Audio, or a
// sound file that does not decode, costs one console line and leaves the game
// silent.
"use strict";

mergeInto(LibraryManager.library, {
    // Each file's bytes until decoded (by index: the effects in the game's
    // order, then the music), the decoded AudioBuffers, and the Web Audio
    // graph (a context and a master gain for mute), made at the page's first
    // key, touch or click.
    $v3Sound: {
        files: [],
        buffers: [],
        context: null,
        master: null,
        muted: false,
        paused: false,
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
    WebSoundStart__deps: ["$v3Sound"],
    WebSoundStart: function (musicIndex) {
        const Context = window.AudioContext || window.webkitAudioContext;
        const Offline = window.OfflineAudioContext || window.webkitOfflineAudioContext;
        if (typeof Context !== "function" || typeof Offline !== "function") {
            console.warn("vantora3: this browser has no Web Audio: the game plays silently");
            return;
        }
        let music = null;
        const startMusic = () => {
            const context = v3Sound.context;
            const buffer = v3Sound.buffers[musicIndex];
            if (music || !context || !buffer) return;
            music = context.createBufferSource();
            music.buffer = buffer;
            music.loop = true;
            music.connect(v3Sound.master);
            music.start();
        };
        try {
            const decoder = new Offline(1, 1, 44100);
            v3Sound.files.forEach((file, index) => {
                if (!file) return;
                decoder.decodeAudioData(file.bytes.buffer).then(
                    (buffer) => {
                        v3Sound.buffers[index] = buffer;
                        if (index === musicIndex) startMusic();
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
                v3Sound.master = context.createGain();
                v3Sound.master.gain.value = v3Sound.muted ? 0 : 1;
                v3Sound.master.connect(context.destination);
                startMusic();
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
        source.connect(v3Sound.master);
        source.start();
    },

    // Mutes (muted 1) or brings back everything, music included, and tells
    // the page (link.showMuted).
    WebSoundSetMuted__deps: ["$v3Sound", "$v3Backend"],
    WebSoundSetMuted: function (muted) {
        v3Sound.muted = muted !== 0;
        if (v3Sound.master) v3Sound.master.gain.value = v3Sound.muted ? 0 : 1;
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

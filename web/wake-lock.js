// Keeps the screen on while a game is played; on the start screen, once the
// game has ended or while the page is hidden, it may sleep again. Needs the
// game link (link.presentCount) and the game's export _v3_IsGamePlayed.

// The game is asked only once it has shown a frame: its exports can be
// called as soon as the module is compiled, and its start-up gives the
// thread back while the browser decodes the art, so before that it answers
// for a game not yet made.
export function keepAwakeWhilePlaying(Module, link, ended) {
    let wakeLock = null;
    let asked = false;
    const playing = () => link.presentCount > 0 && !ended() && Module._v3_IsGamePlayed() === 1;
    function update() {
        if (!navigator.wakeLock) return;
        const want = playing() && !document.hidden;
        if (want && !wakeLock && !asked) {
            asked = true;
            navigator.wakeLock
                .request("screen")
                .then((lock) => {
                    wakeLock = lock;
                    lock.addEventListener("release", () => {
                        if (wakeLock === lock) wakeLock = null;
                    });
                })
                .catch(() => {})
                .finally(() => {
                    asked = false;
                });
        } else if (!want && wakeLock) {
            const lock = wakeLock;
            wakeLock = null;
            lock.release().catch(() => {});
        }
    }
    setInterval(update, 1000);
    document.addEventListener("visibilitychange", update);
    return update;
}

// The page's part of keeping the screen on: the game says when
// (link.keepScreenOn, from the platform's one rule: a game played and not
// paused); this holds a screen wake lock then, while the page is shown and
// the game has not ended. The browser lets go of the lock when the page is
// hidden, and a hidden page pauses play, so the lock is asked for again only
// when the game says so once more. Needs the Wake Lock API; without it the
// screen sleeps as the system decides.

// Starts it for a game (ended: whether it has ended); returns the setter for
// link.keepScreenOn and the check, for a change the page sees first.
export function startWakeLock(ended) {
    let wanted = false;
    let wakeLock = null;
    let asked = false;
    function update() {
        if (!navigator.wakeLock) return;
        const want = wanted && !ended() && !document.hidden;
        if (want && !wakeLock && !asked) {
            asked = true;
            navigator.wakeLock
                .request("screen")
                .then((lock) => {
                    wakeLock = lock;
                    lock.addEventListener("release", () => {
                        if (wakeLock === lock) wakeLock = null;
                    });
                    // The game may have let go while the lock was on its way.
                    update();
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
    document.addEventListener("visibilitychange", () => {
        if (document.hidden) wanted = false;
        update();
    });
    const keepScreenOn = (on) => {
        wanted = on;
        update();
    };
    return {keepScreenOn, update};
}

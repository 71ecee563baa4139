// Offline use and install: registers the service worker (service-worker.js),
// which keeps the site's files. Call startOffline() once this page has all
// of its own; needs nothing else, and without a worker the page runs as it is.

// A new version the worker finds then takes over at once, for the next load:
// a page never mixes two versions.
export function startOffline() {
    if (!navigator.serviceWorker) return;
    navigator.serviceWorker
        .register("service-worker.js", {updateViaCache: "none"})
        .then((registration) => {
            const takeOver = () => {
                if (registration.waiting) registration.waiting.postMessage("take over");
            };
            const watch = (worker) => {
                if (worker) worker.addEventListener("statechange", takeOver);
            };
            registration.addEventListener("updatefound", () => watch(registration.installing));
            watch(registration.installing);
            takeOver();
            return registration.update();
        })
        .catch(() => {
            // offline, or no worker here: the page runs as it is
        });
}

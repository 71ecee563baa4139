#include "platform/api/power.h"

#include "platform/api/pause.h"

namespace platform {
namespace {

struct PowerSession {
    bool told = false;
    PowerRequest last;
};

// Never destroyed, like the pause: the window's end at exit may still ask.
PowerSession& Session() {
    static auto* session = new PowerSession();
    return *session;
}

}  // namespace

PowerRequest PowerRequestNow(bool windowOpen) {
    // The game's clock stands still exactly while no frame runs: play
    // paused, or the page hidden.
    const bool framesRun = windowOpen && !GameClock().Stopped();
    PowerRequest request;
    request.screenOn = framesRun && IsGamePlayed();
    request.fineTimer = framesRun;
    return request;
}

void UpdatePowerRequest(Backend& backend, bool windowOpen) {
    PowerSession& session = Session();
    const PowerRequest request = PowerRequestNow(windowOpen);
    if (session.told && request == session.last) return;
    session.told = true;
    session.last = request;
    backend.SetPowerRequest(request);
}

void ResetPowerRequest() { Session() = PowerSession(); }

}  // namespace platform

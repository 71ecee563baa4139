// The system's power, decided once for every backend: the screen stays on
// only while a game is played and runs (not paused, the page not hidden),
// so that a paused game or the start screen lets a laptop sleep; the
// system's timer is made fine only while frames run, the only time the
// frame pacer sleeps to a point. Each backend does the native part
// (Backend::SetPowerRequest).
#pragma once

#include "platform/api/backend.h"

namespace platform {

// The rule: what to ask of the system now, with the game's window open or not.
PowerRequest PowerRequestNow(bool windowOpen);
// Tells the backend the rule's answer when it differs from the last one
// told (the first one told always): the message loop calls it at each
// pump, the window's end before the backend closes it.
void UpdatePowerRequest(Backend& backend, bool windowOpen);
// Forgets what was told (a new backend, which holds nothing yet).
void ResetPowerRequest();

}  // namespace platform

// Pause, in the platform: the game never knows. While play is paused the
// message loop gets no frames (PeekMessageA waits for events instead of
// reporting an empty queue) and the clock QueryPerformanceCounter reads
// stands still, so play goes on afterwards as if no time had passed. P, the
// Pause key and a pad's Start pause and resume play; the player being away
// (the window lost the focus or was minimised, the page was hidden) pauses
// it. Outside play (the start and game-over screens) nothing pauses. M,
// the other key the platform takes for itself, mutes the sound at any time.
#pragma once

#include <cstdint>

#include "platform/api/backend.h"

namespace platform {

// A raw clock that stands still while anything holds it: the time spent
// held is taken out of every later reading.
class StoppableClock {
public:
    // Reasons to stand still; several may hold at once.
    static constexpr unsigned kPaused = 1u;  // play is paused
    static constexpr unsigned kHidden = 2u;  // the page is hidden (no frames run)

    // Sets or clears one reason at raw time rawNow.
    void Hold(unsigned reason, bool held, int64_t rawNow);
    // The clock at raw time rawNow: the raw time less the time spent held.
    int64_t Read(int64_t rawNow) const;
    // True while any reason holds the clock.
    bool Stopped() const { return holds_ != 0; }

private:
    unsigned holds_ = 0;
    int64_t stoppedAt_ = 0;  // the raw time at which it last stopped
    int64_t lost_ = 0;       // raw time spent standing, before stoppedAt_
};

// Installs the question "is a game being played now?" (not the start or
// game-over screen); the process entry does, before WinMain. Without one,
// nothing is play and nothing pauses.
void SetPlayQuery(bool (*isGamePlayed)());
// The installed query's answer; false without one.
bool IsGamePlayed();

// True for the keys whose key-down pauses and resumes play (P, Pause; a
// pad's Start acts as Pause during play).
bool IsPauseKey(int virtualKey);

// True while play is paused.
bool IsPaused();
// Takes one native event's part in pausing: a pause key-down (not an
// auto-repeat) during play pauses or resumes, the player being away pauses.
// Tells the backend of every change.
void TakePauseInput(const NativeEvent& event, Backend& backend);
// Takes one native event's part in muting: a key-down of M (not an
// auto-repeat, so a held M does not flicker the sound) toggles the mute,
// in play or not. The key reaches the window as well: the game ignores it.
void TakeMuteInput(const NativeEvent& event);
// The clock QueryPerformanceCounter reads, over the backend's raw clock.
StoppableClock& GameClock();
// Forgets the pause and restarts the game clock (a new backend).
void ResetPause();

// How long one wait of the paused loop sleeps at most when no event comes,
// on every system: twice a second without a pad; with one (whose buttons
// send no events, or whose system's own wait would poll it every
// millisecond) every 20 ms, soon enough for its Start to resume.
inline constexpr int kPausedWaitMs = 500;
inline constexpr int kPausedPadPollMs = 20;
// The wait for a paused loop with or without a pad plugged in.
constexpr int PausedWaitMs(bool padPresent) { return padPresent ? kPausedPadPollMs : kPausedWaitMs; }

}  // namespace platform

#include "platform/api/pause.h"

#include "platform/api/sound.h"
#include "platform/api/sound_output.h"
#include "platform/api/win32.h"

namespace platform {
namespace {

// 'P' and 'M' are also the Win32 virtual keys of the letters; VK_PAUSE the Pause key.
constexpr int kVirtualKeyP = 'P';
constexpr int kVirtualKeyM = 'M';

struct PauseSession {
    bool (*isGamePlayed)() = nullptr;
    bool paused = false;
    StoppableClock clock;
};

// Never destroyed, like the window session: destructors at exit still read clocks.
PauseSession& Session() {
    static auto* session = new PauseSession();
    return *session;
}

void SetPausedState(bool paused, Backend& backend) {
    PauseSession& session = Session();
    if (session.paused == paused) return;
    session.paused = paused;
    session.clock.Hold(StoppableClock::kPaused, paused, backend.CounterNanoseconds());
    backend.SetPaused(paused);
    // The sound holds with the picture, and goes on where it stood.
    if (SoundOutput* sounds = backend.Sounds()) sounds->SetPaused(paused);
}

}  // namespace

void StoppableClock::Hold(unsigned reason, bool held, int64_t rawNow) {
    const unsigned before = holds_;
    holds_ = held ? (holds_ | reason) : (holds_ & ~reason);
    if (before == 0 && holds_ != 0) stoppedAt_ = rawNow;
    if (before != 0 && holds_ == 0) lost_ += rawNow - stoppedAt_;
}

int64_t StoppableClock::Read(int64_t rawNow) const { return (holds_ != 0 ? stoppedAt_ : rawNow) - lost_; }

void SetPlayQuery(bool (*isGamePlayed)()) { Session().isGamePlayed = isGamePlayed; }

bool IsGamePlayed() {
    const PauseSession& session = Session();
    return session.isGamePlayed != nullptr && session.isGamePlayed();
}

bool IsPauseKey(int virtualKey) { return virtualKey == kVirtualKeyP || virtualKey == VK_PAUSE; }

bool IsPaused() { return Session().paused; }

void TakePauseInput(const NativeEvent& event, Backend& backend) {
    // The start and game-over screens are the attract screen: nothing pauses there.
    if (!IsGamePlayed()) return;
    switch (event.type) {
        case NativeEvent::Type::KeyDown:
            if (IsPauseKey(event.virtualKey) && !event.repeat) SetPausedState(!IsPaused(), backend);
            break;
        case NativeEvent::Type::Away:
            // Coming back does not resume: the player does, when ready.
            SetPausedState(true, backend);
            break;
        case NativeEvent::Type::Close: break;
    }
}

void TakeMuteInput(const NativeEvent& event) {
    if (event.type == NativeEvent::Type::KeyDown && event.virtualKey == kVirtualKeyM && !event.repeat) ToggleMute();
}

StoppableClock& GameClock() { return Session().clock; }

void ResetPause() {
    PauseSession& session = Session();
    session.paused = false;
    session.clock = StoppableClock();
}

}  // namespace platform

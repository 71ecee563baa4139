// Gamepads on Windows: XInput's four slots read each time the events are
// pumped, their changes turned into keys through the common pad mapping
// (pad_keys.h), as on every system: the D-pad and the left stick as the
// arrow keys, A and Start as Space, Start as Pause during play, Back as
// Escape. Each slot holds its keys as a source of its own. A hit rumbles
// every pad for a quarter of a second; a later poll stops the motors, so no
// timer is needed. Pads come and go while the game runs; a slot found empty
// is asked again only once a second, as XInput is slow to answer for one.
// Plain C++ over PadSlots: the XInput calls are in xinput_pad_slots.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input/key_tracker.h"
#include "platform/input/pad_keys.h"
#include "platform/windows/pad_slots.h"

namespace platform {

// Turns what changed between two states of one pad into its keys' changes,
// appended to changes. playing: a game is being played (Start is Pause then).
void ApplyGamepadChange(const XInputGamepad& before, const XInputGamepad& now, int64_t nowNs, bool playing,
                        PadKeys* keys, std::vector<PadKeyEvent>* changes);

class WindowsPads {
public:
    // The first KeyTracker source of the pads: slot n holds its keys as kFirstSource + n.
    static constexpr int kFirstSource = 1;
    // How long a hit rumbles.
    static constexpr int64_t kRumbleNs = 250'000'000;
    // How long an empty slot is left alone before it is asked again.
    static constexpr int64_t kEmptySlotNs = 1'000'000'000;

    // Over the system's XInput slots unless given others (a test's).
    explicit WindowsPads(std::unique_ptr<PadSlots> slots = MakeXInputPadSlots());
    // Stops any rumble.
    ~WindowsPads();
    WindowsPads(const WindowsPads&) = delete;
    WindowsPads& operator=(const WindowsPads&) = delete;

    // Reads the pads at nowNs: a press reaches keys (and, as a key-down, the
    // events) as a typed key does; a pad gone lets go of what it held. Also
    // the due auto-repeats of held directions, and the end of a rumble.
    // While play is paused, call it every few tens of milliseconds, so that
    // Start resumes.
    void Poll(int64_t nowNs, bool playing, KeyTracker* keys, std::vector<NativeEvent>* events);
    // Whether a pad was there at the last poll.
    bool AnyPresent() const;
    // Starts a quarter-second jolt on every pad there.
    void Rumble(int64_t nowNs);
    // Forgets what the pads hold (the caller lets go of the keys
    // themselves): a button still down counts again only once pressed anew.
    // Stops any rumble.
    void ReleaseAllInput();

private:
    struct Slot {
        bool present = false;
        int64_t askAgainNs = 0;  // an empty slot's next look
        XInputGamepad state;
        PadKeys keys;
    };
    void StopRumble();

    std::unique_ptr<PadSlots> slots_;
    std::array<Slot, PadSlots::kCount> slot_;
    bool rumbling_ = false;
    int64_t rumbleEndNs_ = 0;
};

}  // namespace platform

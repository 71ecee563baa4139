// Gamepads on Windows: XInput's four slots read each time the events are
// pumped and handed, as readings, to the rules every system shares
// (player_input.h: the pads' keys, the focus, a pad pulled out, a button
// held through a let-go): the D-pad and the left stick as the arrow keys, A
// and Start as Space, Start as Pause during play, Back as Escape. Slot n is
// the shared input's pad n. A hit rumbles every pad as on every system
// (pad_mapping.h); a later poll stops the motors, so no timer is needed. Pads come and go while the game runs; a slot
// found empty is asked again only once a second, as XInput is slow to answer for one. Plain C++ over PadSlots: the
// XInput calls are in xinput_pad_slots.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/input/pad_mapping.h"
#include "platform/input/player_input.h"
#include "platform/windows/pad_slots.h"

namespace platform {

// One state of XInput's as the shared input reads a pad (y turned downwards).
PadReading ReadingOf(const XInputGamepad& state);

class WindowsPads {
public:
    // How long a hit rumbles.
    static constexpr int64_t kRumbleNs = int64_t{kRumbleMs} * 1'000'000;
    // How long an empty slot is left alone before it is asked again.
    static constexpr int64_t kEmptySlotNs = 1'000'000'000;

    // Over the system's XInput slots unless given others (a test's).
    explicit WindowsPads(std::unique_ptr<PadSlots> slots = MakeXInputPadSlots());
    // Stops any rumble.
    ~WindowsPads();
    WindowsPads(const WindowsPads&) = delete;
    WindowsPads& operator=(const WindowsPads&) = delete;

    // Reads the pads at nowNs into input (a pad found gone is unplugged
    // there); also the due auto-repeats of held directions, and the end of
    // a rumble. While play is paused, call it every few tens of
    // milliseconds, so that Start resumes.
    void Poll(int64_t nowNs, bool playing, PlayerInput* input, std::vector<NativeEvent>* events);
    // Starts a hit's jolt on every pad there.
    void Rumble(int64_t nowNs);
    // Stops any rumble now (the player went away).
    void StopRumble();

private:
    struct Slot {
        bool present = false;
        int64_t askAgainNs = 0;  // an empty slot's next look
    };

    std::unique_ptr<PadSlots> slots_;
    std::array<Slot, PadSlots::kCount> slot_;
    bool rumbling_ = false;
    int64_t rumbleEndNs_ = 0;
};

}  // namespace platform

// Everything the player holds, from every source (the keyboard, each pad,
// the page's touch controls), under the rules every system shares. A
// backend only turns its native input into key changes and pad readings
// and says when its window loses and regains the focus; the rest is here:
// - focus lost: every key and button let go, the player away (play pauses),
//   and pads ignored until the focus returns;
// - a let-go (focus lost, play paused): a pad's button or stick direction
//   still held counts again only after it was let go, so a Start held
//   through Alt+Tab neither resumes nor pauses by itself;
// - a pad pulled out: what it held is let go, its source forgotten;
// - a pad plugged in holding a button: the button counts at once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/api/backend.h"
#include "platform/input/key_change.h"
#include "platform/input/key_tracker.h"
#include "platform/input/pad_keys.h"
#include "platform/input/pad_mapping.h"

namespace platform {

// One pad as read at one moment: its buttons and its left stick.
struct PadReading {
    std::array<bool, static_cast<std::size_t>(PadButton::Count)> buttons{};
    float x = 0.0f;  // -1..1, to the right
    float y = 0.0f;  // -1..1, downwards

    // Sets a button down or up (a button outside the layout is ignored).
    void Set(PadButton button, bool down);
};

class PlayerInput {
public:
    // Pads 0..kMaxPads-1; pad n holds its keys as KeyTracker source PadSource(n).
    static constexpr int kMaxPads = KeyTracker::kSourceCount - 1;
    static constexpr int PadSource(int pad) { return KeyTracker::kKeyboard + 1 + pad; }

    // A key of the keyboard changed.
    void Key(const KeyChange& change, std::vector<NativeEvent>* events);
    // The pad was read at nowNs (plugged in now or earlier): what changed
    // since its last reading acts as keys, unless the focus is elsewhere or
    // the input is held through a let-go. playing: a game is being played
    // (Start is Pause then).
    void ReadPad(int pad, const PadReading& reading, int64_t nowNs, bool playing, std::vector<NativeEvent>* events);
    // The pad was pulled out: what it held is let go.
    void UnplugPad(int pad, std::vector<NativeEvent>* events);
    // The auto-repeats of held pad directions due by nowNs.
    void RepeatPads(int64_t nowNs, std::vector<NativeEvent>* events);
    // Whether any pad is plugged in.
    bool AnyPad() const;

    // The window lost the focus (or was minimised, or the page was hidden):
    // every key and button let go, the player away, pads ignored from now on.
    void LoseFocus(std::vector<NativeEvent>* events);
    // The window has the focus again: pads count again, but what they hold
    // now only once let go.
    void RegainFocus();
    // Whether the window has the focus (as far as the backend said).
    bool Focused() const { return focused_; }
    // Every key and button let go (play paused, the window closed); a pad
    // input still held counts again only after it was let go.
    void LetGo();

    // GetAsyncKeyState for the key (see KeyTracker::Query).
    SHORT Query(int virtualKey) { return keys_.Query(virtualKey); }
    // True while any source holds the key.
    bool IsHeld(int virtualKey) const { return keys_.IsHeld(virtualKey); }
    // True while the source holds the key.
    bool IsHeldBy(int source, int virtualKey) const { return keys_.IsHeldBy(source, virtualKey); }
    // The held keys themselves, for a source of a test's.
    KeyTracker& Keys() { return keys_; }

private:
    // A pad's inputs: its buttons, then the stick's four directions.
    static constexpr std::size_t kButtons = static_cast<std::size_t>(PadButton::Count);
    static constexpr std::size_t kInputs = kButtons + static_cast<std::size_t>(StickDirection::Count);
    using InputSet = std::array<bool, kInputs>;
    static InputSet HeldInputs(const PadReading& reading);

    struct Pad {
        bool present = false;
        PadReading last;
        InputSet waiting{};                    // held through a let-go: ignored until let go
        std::array<bool, kButtons> counted{};  // the buttons down as the keys know them
        PadKeys keys;
    };
    Pad* Find(int pad);
    void Apply(int pad, const std::vector<PadKeyEvent>& changes, std::vector<NativeEvent>* events);

    KeyTracker keys_;
    std::array<Pad, kMaxPads> pads_;
    bool focused_ = true;  // a window just opened has the focus
};

}  // namespace platform

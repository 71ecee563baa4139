#include "platform/input/player_input.h"

namespace platform {

void PadReading::Set(PadButton button, bool down) {
    const auto index = static_cast<std::size_t>(button);
    if (index < buttons.size()) buttons[index] = down;
}

void PlayerInput::Key(const KeyChange& change, std::vector<NativeEvent>* events) {
    ApplyKeyChange(&keys_, KeyTracker::kKeyboard, change, events);
}

void PlayerInput::ReadPad(int pad, const PadReading& reading, int64_t nowNs, bool playing,
                          std::vector<NativeEvent>* events) {
    Pad* p = Find(pad);
    if (p == nullptr) return;
    p->present = true;
    p->last = reading;
    const InputSet held = HeldInputs(reading);
    if (!focused_) {
        // Behind another window nothing counts, and whatever is held when
        // the focus comes back waits for its release: Start pressed to
        // resume another program's game must not resume ours.
        p->waiting = held;
        return;
    }
    for (std::size_t i = 0; i < kInputs; ++i) p->waiting[i] = p->waiting[i] && held[i];
    std::vector<PadKeyEvent> changes;
    for (std::size_t b = 0; b < kButtons; ++b) {
        const bool down = held[b] && !p->waiting[b];
        if (down == p->counted[b]) continue;
        p->counted[b] = down;
        p->keys.SetButton(static_cast<PadButton>(b), down, nowNs, &changes, playing);
    }
    // A direction still waiting reads as the stick at rest along its axis.
    const auto waits = [&](StickDirection d) { return p->waiting[kButtons + static_cast<std::size_t>(d)]; };
    const float x = waits(StickDirection::Left) || waits(StickDirection::Right) ? 0.0f : reading.x;
    const float y = waits(StickDirection::Up) || waits(StickDirection::Down) ? 0.0f : reading.y;
    p->keys.SetStick(x, y, nowNs, &changes);
    Apply(pad, changes, events);
}

void PlayerInput::UnplugPad(int pad, std::vector<NativeEvent>* events) {
    Pad* p = Find(pad);
    if (p == nullptr || !p->present) return;
    // What the pad held is let go: a ship stops when its pad is pulled out.
    std::vector<PadKeyEvent> changes;
    p->keys.ReleaseAllInput(&changes);
    Apply(pad, changes, events);
    keys_.ReleaseSource(PadSource(pad));
    *p = Pad{};
}

void PlayerInput::RepeatPads(int64_t nowNs, std::vector<NativeEvent>* events) {
    for (int n = 0; n < kMaxPads; ++n) {
        Pad& p = pads_[static_cast<std::size_t>(n)];
        if (!p.present) continue;
        std::vector<PadKeyEvent> changes;
        p.keys.Repeat(nowNs, &changes);
        Apply(n, changes, events);
    }
}

bool PlayerInput::AnyPad() const {
    for (const Pad& p : pads_) {
        if (p.present) return true;
    }
    return false;
}

void PlayerInput::LoseFocus(std::vector<NativeEvent>* events) {
    // Whatever was held when another window took the keyboard would never
    // see its release: no ship drifts on after Alt+Tab.
    LetGo();
    focused_ = false;
    // And the player is away: play pauses.
    if (events != nullptr) events->push_back(NativeEvent::PlayerAway());
}

void PlayerInput::RegainFocus() { focused_ = true; }

void PlayerInput::LetGo() {
    keys_.ReleaseAllInput();
    for (Pad& p : pads_) {
        std::vector<PadKeyEvent> released;
        p.keys.ReleaseAllInput(&released);
        p.counted.fill(false);
        // A held Start would otherwise toggle the pause again at once.
        p.waiting = HeldInputs(p.last);
    }
}

PlayerInput::InputSet PlayerInput::HeldInputs(const PadReading& reading) {
    InputSet held{};
    for (std::size_t b = 0; b < kButtons; ++b) held[b] = reading.buttons[b];
    for (std::size_t d = 0; d < static_cast<std::size_t>(StickDirection::Count); ++d) {
        held[kButtons + d] = StickLeans(static_cast<StickDirection>(d), reading.x, reading.y);
    }
    return held;
}

PlayerInput::Pad* PlayerInput::Find(int pad) {
    if (pad < 0 || pad >= kMaxPads) return nullptr;
    return &pads_[static_cast<std::size_t>(pad)];
}

void PlayerInput::Apply(int pad, const std::vector<PadKeyEvent>& changes, std::vector<NativeEvent>* events) {
    // A press reaches the window as a typed key does.
    for (const PadKeyEvent& change : changes) ApplyKeyChange(&keys_, PadSource(pad), change, events);
}

}  // namespace platform

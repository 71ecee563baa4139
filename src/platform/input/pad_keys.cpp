#include "platform/input/pad_keys.h"

#include <cstddef>

namespace platform {
namespace {

bool ValidKey(int virtualKey) { return virtualKey > 0 && virtualKey < 256; }

}  // namespace

void PadKeys::SetButton(PadButton button, bool down, int64_t nowNs, std::vector<PadKeyEvent>* events, bool playing) {
    const auto index = static_cast<std::size_t>(button);
    if (index >= buttonKeys_.size()) return;
    const KeySet before = HeldKeys();
    // A button already down keeps its key: Start held from the start screen
    // into play stays Space until it is let go.
    if (!down) {
        buttonKeys_[index] = 0;
    } else if (buttonKeys_[index] == 0) {
        buttonKeys_[index] = VirtualKeyForButton(button, playing);
    }
    Changes(before, nowNs, events);
}

void PadKeys::SetStick(float x, float y, int64_t nowNs, std::vector<PadKeyEvent>* events) {
    const KeySet before = HeldKeys();
    for (std::size_t d = 0; d < stick_.size(); ++d) stick_[d] = StickLeans(static_cast<StickDirection>(d), x, y);
    Changes(before, nowNs, events);
}

void PadKeys::Repeat(int64_t nowNs, std::vector<PadKeyEvent>* events) {
    std::vector<int> due;
    repeat_.Due(nowNs, &due);
    for (int vk : due) events->push_back({vk, true, true});
}

void PadKeys::ReleaseAllInput(std::vector<PadKeyEvent>* events) {
    const KeySet before = HeldKeys();
    buttonKeys_.fill(0);
    stick_.fill(false);
    Changes(before, 0, events);
}

bool PadKeys::Holds(int virtualKey) const { return ValidKey(virtualKey) && HeldKeys()[virtualKey]; }

PadKeys::KeySet PadKeys::HeldKeys() const {
    KeySet held{};
    for (const int vk : buttonKeys_) {
        if (ValidKey(vk)) held[vk] = true;
    }
    for (std::size_t d = 0; d < stick_.size(); ++d) {
        const int vk = VirtualKeyForStick(static_cast<StickDirection>(d));
        if (stick_[d] && ValidKey(vk)) held[vk] = true;
    }
    return held;
}

void PadKeys::Changes(const KeySet& before, int64_t nowNs, std::vector<PadKeyEvent>* events) {
    const KeySet after = HeldKeys();
    for (int vk = 1; vk < 256; ++vk) {
        if (before[vk] == after[vk]) continue;
        events->push_back({vk, after[vk], false});
        if (!after[vk]) {
            repeat_.Release(vk);
        } else if (PadKeyRepeats(vk)) {
            repeat_.Press(vk, nowNs);
        }
    }
}

}  // namespace platform

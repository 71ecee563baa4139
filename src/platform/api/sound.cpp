#include "platform/api/sound.h"

#include <array>
#include <cstdint>
#include <memory>

#include "platform/api/backend.h"
#include "platform/api/sound_output.h"

namespace platform {
namespace {

// The same effect started again within this time is heard once, not louder.
constexpr int64_t kRepeatNs = 30 * 1000000;

// When each effect last started, on one backend's clock.
struct Starts {
    std::weak_ptr<Backend> backend;  // whose clock the times are read from
    std::array<bool, kSoundCount> started{};
    std::array<int64_t, kSoundCount> at{};
};

// The installed backend's output, with the backend held for the call.
struct Output {
    std::shared_ptr<Backend> backend = InstalledBackend();
    SoundOutput* output = backend ? backend->Sounds() : nullptr;
};

// Never destroyed, like the window session.
Starts& LastStarts() {
    static auto* starts = new Starts();
    return *starts;
}

// Whether sound may start at now on backend's clock; notes the start if so.
bool AdmitStart(const std::shared_ptr<Backend>& backend, Sound sound, int64_t now) {
    Starts& starts = LastStarts();
    // Another backend, another clock: what the last one heard says nothing.
    if (starts.backend.lock() != backend) starts = Starts{backend};
    const auto n = static_cast<size_t>(sound);
    if (starts.started[n] && now - starts.at[n] < kRepeatNs) return false;
    starts.started[n] = true;
    starts.at[n] = now;
    return true;
}

}  // namespace

void OpenSoundAndStartMusic() {
    const Output out;
    if (out.output != nullptr) out.output->Open(kSoundFolder);
}

void StartSound(Sound sound) {
    const Output out;
    if (!out.backend || static_cast<int>(sound) < 0 || static_cast<int>(sound) >= kSoundCount) return;
    // Felt as well as heard: the rumble does not follow the mute.
    if (sound == Sound::PlayerHit) out.backend->Rumble();
    // A start not heard (muted, a frame passed over) holds back no later one.
    if (out.output == nullptr || !out.output->Heard()) return;
    if (AdmitStart(out.backend, sound, out.backend->CounterNanoseconds())) out.output->Play(sound);
}

void ToggleMute() {
    const Output out;
    if (out.output != nullptr) out.output->SetMuted(!out.output->IsMuted());
}

bool SoundMuted() {
    const Output out;
    return out.output != nullptr && out.output->IsMuted();
}

}  // namespace platform

// The rules in front of every backend's sound output: an effect started
// again within 30 ms is heard once (on the backend's clock, driven here),
// a muted start is not heard and holds back nothing, a hit rumbles the pads
// muted or not, and without a backend nothing happens.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <vector>

#include "platform/api/sound.h"
#include "platform/headless/headless_backend.h"

namespace {

using platform::Sound;
using Sounds = std::vector<Sound>;

constexpr int64_t kMs = 1000000;

// The effects recorded as heard so far.
Sounds Heard(platform::HeadlessBackend& backend) {
    Sounds heard;
    for (const auto& played : backend.SoundRecord().PlayedSounds()) heard.push_back(played.sound);
    return heard;
}

// One start of an effect at a time on the backend's clock, muted or not.
struct Start {
    int64_t atNs;
    Sound sound;
    bool muted = false;
};

struct RepeatCase {
    const char* name;
    std::vector<Start> starts;
    Sounds heard;
};

void PrintTo(const RepeatCase& c, std::ostream* out) { *out << c.name; }

const RepeatCase kRepeatCases[] = {
    {"TheSameEffectWithin30MsOnce",
     {{0, Sound::LargeExplosion}, {30 * kMs - 1, Sound::LargeExplosion}},
     {Sound::LargeExplosion}},
    {"TheSameEffect30MsLaterAgain",
     {{0, Sound::LargeExplosion}, {30 * kMs, Sound::LargeExplosion}},
     {Sound::LargeExplosion, Sound::LargeExplosion}},
    {"DifferentEffectsAtOnceEach",
     {{0, Sound::LargeExplosion}, {0, Sound::SmallExplosion}, {0, Sound::PlayerShot}},
     {Sound::LargeExplosion, Sound::SmallExplosion, Sound::PlayerShot}},
    {"ADroppedStartPutsOffNoLaterOne",
     {{0, Sound::SmallExplosion}, {20 * kMs, Sound::SmallExplosion}, {35 * kMs, Sound::SmallExplosion}},
     {Sound::SmallExplosion, Sound::SmallExplosion}},
    {"AMutedStartHoldsBackNoLaterOne", {{0, Sound::EnemyShot, true}, {10 * kMs, Sound::EnemyShot}}, {Sound::EnemyShot}},
};

class StartSoundRepeat : public ::testing::TestWithParam<RepeatCase> {};

TEST_P(StartSoundRepeat, IsHeardOnlyWhereTheRulesSay) {
    auto backend = platform::InstallHeadlessBackend();
    const int64_t origin = 5000 * kMs;
    for (const Start& start : GetParam().starts) {
        backend->SetCounter(origin + start.atNs);
        backend->SoundRecord().SetMuted(start.muted);
        platform::StartSound(start.sound);
    }
    EXPECT_EQ(Heard(*backend), GetParam().heard);
}

INSTANTIATE_TEST_SUITE_P(Starts, StartSoundRepeat, ::testing::ValuesIn(kRepeatCases),
                         [](const ::testing::TestParamInfo<RepeatCase>& info) { return std::string(info.param.name); });

// A new backend brings a new clock: what the last one heard holds back nothing.
TEST(StartSound, ANewBackendForgetsTheLastStarts) {
    auto first = platform::InstallHeadlessBackend();
    first->SetCounter(0);
    platform::StartSound(Sound::LevelUp);
    auto second = platform::InstallHeadlessBackend();
    second->SetCounter(0);
    platform::StartSound(Sound::LevelUp);
    EXPECT_EQ(Heard(*first), Sounds{Sound::LevelUp});
    EXPECT_EQ(Heard(*second), Sounds{Sound::LevelUp});
}

TEST(StartSound, AHitRumblesThePadsMutedOrNotAndNothingElseDoes) {
    auto backend = platform::InstallHeadlessBackend();
    backend->SetCounter(0);
    platform::StartSound(Sound::PlayerHit);
    backend->SetCounter(100 * kMs);
    platform::ToggleMute();
    platform::StartSound(Sound::PlayerHit);
    for (int n = 0; n < platform::kSoundCount; ++n) {
        if (static_cast<Sound>(n) != Sound::PlayerHit) platform::StartSound(static_cast<Sound>(n));
    }
    EXPECT_EQ(backend->RumbleCount(), 2);
    EXPECT_EQ(Heard(*backend), Sounds{Sound::PlayerHit});
}

TEST(StartSound, WithoutABackendNothingHappens) {
    platform::InstallBackend(nullptr);
    platform::OpenSoundAndStartMusic();
    platform::StartSound(Sound::PlayerHit);
    platform::ToggleMute();
    EXPECT_FALSE(platform::SoundMuted());
}

}  // namespace

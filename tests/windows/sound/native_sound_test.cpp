// The Windows program's sound on XAudio2 itself, under Wine, on a PulseAudio
// null sink of the run's own (tests/windows/sound/with-pulse): the voices a
// burst of one effect takes, mute stopping what plays, and the device lost
// (XAudio2's critical error, raised through the engine's own callback):
// the sound opened again, the music where it was, mute and pause as they
// were; and with no device left (through a seam: Wine's XAudio2 finds its
// device again, server or not), one line, then the sound back with one.
#include "platform/windows/native_sound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/api/sound_output.h"

namespace {

using platform::NativeSound;
using platform::Sound;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The music's rate, as the generator writes it.
constexpr uint64_t kRate = 44100;
// The longest MS-ADPCM block the generator writes, in samples, with room.
constexpr uint64_t kBlockAtMost = 4096;

class NativeSoundOutput : public ::testing::Test {
protected:
    void SetUp() override {
        sound.Open(std::string(V3_RUN_DIR) + "\\" + V3_SOUND_FOLDER + "\\");
        ASSERT_FALSE(sound.TEST_EffectVoiceStarts(Sound::LargeExplosion).empty())
            << "no sound device: run through ctest, which gives Wine a PulseAudio server (with-pulse)";
    }

    // How many voices of sound's effect play.
    int Busy(Sound effect) const {
        const std::vector<bool> busy = sound.TEST_EffectVoicesBusy(effect);
        return static_cast<int>(std::count(busy.begin(), busy.end(), true));
    }

    // Waits until the sound has been opened again `count` times in all.
    bool WaitForReopens(int count) const {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (sound.TEST_Reopens() < count) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(milliseconds(10));
        }
        return true;
    }

    // The music's place now, in samples; ADD_FAILURE when none plays.
    uint64_t MusicAt() const {
        uint64_t at = 0;
        if (!sound.TEST_MusicAt(&at)) ADD_FAILURE() << "no music";
        return at;
    }

    NativeSound sound;
};

// Five starts of the large explosion (1.6 s long) in quick succession: the
// fifth finds every voice busy and takes the one the first started, so the
// four voices play the second to fifth starts.
TEST_F(NativeSoundOutput, TheFifthStartOfAnEffectTakesTheOldestVoiceAndTheNewestFourPlay) {
    const auto first = Clock::now();
    for (int n = 0; n < 5; ++n) {
        sound.Play(Sound::LargeExplosion);
        std::this_thread::sleep_for(milliseconds(20));
    }
    // A voice names its start once it has begun it, at the engine's next pass.
    std::this_thread::sleep_for(milliseconds(100));
    EXPECT_EQ(Busy(Sound::LargeExplosion), 4);
    std::vector<uint64_t> playing = sound.TEST_EffectVoiceStarts(Sound::LargeExplosion);
    ASSERT_LT(Clock::now() - first, milliseconds(1000))
        << "the test itself was held up: the first start may have ended";
    std::sort(playing.begin(), playing.end());
    EXPECT_EQ(playing, (std::vector<uint64_t>{2, 3, 4, 5})) << "the starts the voices play";
}

TEST_F(NativeSoundOutput, MuteStopsALongExplosionWithin50Ms) {
    sound.Play(Sound::LargeExplosion);
    sound.Play(Sound::AsteroidSplit);
    std::this_thread::sleep_for(milliseconds(100));
    ASSERT_EQ(Busy(Sound::LargeExplosion), 1);
    sound.SetMuted(true);
    std::this_thread::sleep_for(milliseconds(50));
    EXPECT_EQ(Busy(Sound::LargeExplosion), 0) << "still heard 50 ms after M";
    EXPECT_EQ(Busy(Sound::AsteroidSplit), 0);
    // Nothing starts while muted.
    sound.Play(Sound::LargeExplosion);
    EXPECT_EQ(Busy(Sound::LargeExplosion), 0);
}

// Mute holds the music where it is, and it goes on from there.
TEST_F(NativeSoundOutput, MuteHoldsTheMusicWhereItIs) {
    std::this_thread::sleep_for(milliseconds(300));
    sound.SetMuted(true);
    std::this_thread::sleep_for(milliseconds(50));
    const uint64_t held = MusicAt();
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(MusicAt(), held) << "the music went on while muted";
    sound.SetMuted(false);
    std::this_thread::sleep_for(milliseconds(500));
    const uint64_t on = MusicAt();
    EXPECT_GT(on, held + kRate / 5) << "the music did not go on after the mute";
    EXPECT_LT(on, held + kRate) << "the music jumped";
}

// The device lost in each state the player may be in: the sound opens
// again at once (here the same null sink is the new default device), the
// music where it was, mute and pause kept, and the effects heard again.
TEST_F(NativeSoundOutput, ALostDeviceOpensAgainWithTheMusicWhereItWasAndMuteAndPauseKept) {
    struct Case {
        const char* what;
        bool muted;
        bool paused;
    };
    const Case cases[] = {{"playing", false, false}, {"muted", true, false}, {"paused", false, true}};
    int reopens = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::this_thread::sleep_for(milliseconds(400));
        sound.SetMuted(c.muted);
        sound.SetPaused(c.paused);
        std::this_thread::sleep_for(milliseconds(50));
        const uint64_t before = MusicAt();
        const auto lost = Clock::now();
        sound.TEST_RaiseCriticalError();
        ASSERT_TRUE(WaitForReopens(++reopens));
        const auto back = Clock::now();
        const uint64_t after = MusicAt();
        // Where it was, back to the start of its MS-ADPCM block at most,
        // or (playing) as far on as the time between.
        const auto took = static_cast<uint64_t>(std::chrono::duration_cast<milliseconds>(back - lost).count());
        EXPECT_LE(after, before + (c.muted || c.paused ? 0 : (took + 100) * kRate / 1000))
            << "before " << before << ", after " << after;
        EXPECT_GE(after + kBlockAtMost, before) << "before " << before << ", after " << after;
        // Held while muted or paused; on as soon as neither.
        std::this_thread::sleep_for(milliseconds(300));
        const uint64_t later = MusicAt();
        if (c.muted || c.paused) {
            EXPECT_EQ(later, after) << "the music plays though " << c.what;
        } else {
            EXPECT_GT(later, after + kRate / 10) << "the music stands";
        }
        sound.SetMuted(false);
        sound.SetPaused(false);
        sound.Play(Sound::LargeExplosion);
        EXPECT_EQ(Busy(Sound::LargeExplosion), 1);
        std::this_thread::sleep_for(milliseconds(300));
        EXPECT_GT(MusicAt(), later + kRate / 10) << "the music stands after mute and pause ended";
    }
}

// No device left: one line, no sound, a look again every 3 s; a device
// back, the sound is back within one look, the music where it stopped.
TEST_F(NativeSoundOutput, WithNoDeviceLeftOneLineThenTheSoundComesBackWithADevice) {
    std::this_thread::sleep_for(milliseconds(400));
    const uint64_t before = MusicAt();
    ::testing::internal::CaptureStderr();
    NativeSound::TEST_SetNoDevice(true);
    sound.TEST_RaiseCriticalError();
    // Two looks at least, and no device.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const int reopensWithout = sound.TEST_Reopens();
    const bool silent = sound.TEST_EffectVoicesBusy(Sound::LargeExplosion).empty();
    sound.Play(Sound::LargeExplosion);  // silent, and harmless
    NativeSound::TEST_SetNoDevice(false);
    const auto plugged = Clock::now();
    const bool back = WaitForReopens(1);
    const auto took = Clock::now() - plugged;
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(reopensWithout, 0) << "opened again without a device";
    EXPECT_TRUE(silent);
    ASSERT_TRUE(back) << said;
    EXPECT_LT(took, milliseconds(3500)) << "not back within one look";
    const uint64_t after = MusicAt();
    EXPECT_GE(after + kBlockAtMost, before) << "before " << before << ", after " << after;
    EXPECT_LE(after, before + kRate / 2) << "before " << before << ", after " << after;
    EXPECT_EQ(said.rfind("vantora3: the sound device is gone (error 0x80070490); silent until one comes back\n", 0), 0u)
        << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace

// The Windows program's sound on XAudio2 itself, under Wine, on a PulseAudio
// null sink of the run's own (tests/windows/sound/with-pulse): the voices a
// burst of one effect takes, mute stopping what plays, and the device lost
// (XAudio2's critical error, raised through the engine's own callback) or
// replaced (the device list's word of a new default output, through the
// sound's own listener; Wine sends none): the sound opened again, the
// music where it was, mute and pause as they were; and with no device at
// the start or none left (through a seam: Wine's XAudio2 finds its device
// again, server or not), one line, then the sound with one. The music's
// progress is waited for, never assumed from a sleep: Wine's mixer falls
// behind on a busy machine.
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
// How long a wait for the sound may take on the busiest machine.
constexpr auto kPatience = std::chrono::seconds(20);
// The device list's flows and roles (EDataFlow, ERole).
constexpr int kOutput = 0;
constexpr int kInput = 1;
constexpr int kConsole = 0;
constexpr int kCommunications = 2;

// Waits at most kPatience for done.
template <typename Done>
bool WaitFor(Done done) {
    const auto end = Clock::now() + kPatience;
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(milliseconds(10));
    }
    return true;
}

// The run directory's sound folder, as the game names it.
std::string SoundFolder() { return std::string(V3_RUN_DIR) + "\\" + V3_SOUND_FOLDER + "\\"; }

// The music's place in sound now, in samples; ADD_FAILURE when none plays.
uint64_t MusicAt(const NativeSound& sound) {
    uint64_t at = 0;
    if (!sound.TEST_MusicAt(&at)) ADD_FAILURE() << "no music";
    return at;
}

// Waits until sound's music has played on past `at`: false when it stands.
bool WaitForMusicPast(const NativeSound& sound, uint64_t at) {
    return WaitFor([&] {
        uint64_t now = 0;
        return sound.TEST_MusicAt(&now) && now > at;
    });
}

class NativeSoundOutput : public ::testing::Test {
protected:
    void SetUp() override {
        sound.Open(SoundFolder());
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
        return WaitFor([&] { return sound.TEST_Reopens() >= count; });
    }

    uint64_t MusicAt() const { return ::MusicAt(sound); }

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

// Mute holds the music where it is, and it goes on from there, no farther
// than the time since.
TEST_F(NativeSoundOutput, MuteHoldsTheMusicWhereItIs) {
    ASSERT_TRUE(WaitForMusicPast(sound, kRate / 10)) << "the music does not play";
    sound.SetMuted(true);
    std::this_thread::sleep_for(milliseconds(50));
    const uint64_t held = MusicAt();
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(MusicAt(), held) << "the music went on while muted";
    const auto unmuted = Clock::now();
    sound.SetMuted(false);
    ASSERT_TRUE(WaitForMusicPast(sound, held + kRate / 5)) << "the music did not go on after the mute";
    const auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - unmuted).count();
    EXPECT_LT(MusicAt(), held + static_cast<uint64_t>(took + 100) * kRate / 1000) << "the music jumped";
}

// The device lost, or a new default device, in each state the player may
// be in: the sound opens again at once on the default device (here the
// same null sink), the music where it was, mute and pause kept, and the
// effects heard again.
TEST_F(NativeSoundOutput, ALostOrReplacedDeviceOpensAgainWithTheMusicWhereItWasAndMuteAndPauseKept) {
    struct Case {
        const char* what;
        bool lost;  // XAudio2's critical error, or a new default output
        bool muted;
        bool paused;
    };
    const Case cases[] = {
        {"lost while playing", true, false, false},   {"lost while muted", true, true, false},
        {"lost while paused", true, false, true},     {"replaced while playing", false, false, false},
        {"replaced while muted", false, true, false}, {"replaced while paused", false, false, true},
    };
    int reopens = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Half a second on, far from the loop's start, so a start from there shows.
        ASSERT_TRUE(WaitForMusicPast(sound, MusicAt() + kRate / 2)) << "the music stands";
        sound.SetMuted(c.muted);
        sound.SetPaused(c.paused);
        std::this_thread::sleep_for(milliseconds(50));
        const uint64_t before = MusicAt();
        const auto lost = Clock::now();
        if (c.lost) {
            sound.TEST_RaiseCriticalError();
        } else {
            sound.TEST_RaiseDefaultDeviceChanged(kOutput, kConsole);
        }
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
        if (c.muted || c.paused) {
            std::this_thread::sleep_for(milliseconds(300));
            EXPECT_EQ(MusicAt(), after) << "the music plays though " << c.what;
        } else {
            EXPECT_TRUE(WaitForMusicPast(sound, after + kRate / 10)) << "the music stands";
        }
        const uint64_t later = MusicAt();
        sound.SetMuted(false);
        sound.SetPaused(false);
        sound.Play(Sound::LargeExplosion);
        EXPECT_EQ(Busy(Sound::LargeExplosion), 1);
        EXPECT_TRUE(WaitForMusicPast(sound, later + kRate / 10)) << "the music stands after mute and pause ended";
    }
}

// A new default device for recording, or for the communications role (a
// voice-chat headset), is not where the game is heard: nothing reopens.
TEST_F(NativeSoundOutput, ANewDefaultDeviceForAnotherUseLeavesTheSoundWhereItIs) {
    sound.TEST_RaiseDefaultDeviceChanged(kInput, kConsole);
    sound.TEST_RaiseDefaultDeviceChanged(kOutput, kCommunications);
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(sound.TEST_Reopens(), 0);
    EXPECT_FALSE(sound.TEST_EffectVoicesBusy(Sound::LargeExplosion).empty());
}

// No device left: one line, no sound, a look again every 3 s; a device
// back, the sound is back, the music where it stopped.
TEST_F(NativeSoundOutput, WithNoDeviceLeftOneLineThenTheSoundComesBackWithADevice) {
    ASSERT_TRUE(WaitForMusicPast(sound, kRate / 2)) << "the music does not play";
    ::testing::internal::CaptureStderr();
    const uint64_t before = MusicAt();
    const auto lost = Clock::now();
    NativeSound::TEST_SetNoDevice(true);
    sound.TEST_RaiseCriticalError();
    const bool silent = WaitFor([&] { return sound.TEST_EffectVoicesBusy(Sound::LargeExplosion).empty(); });
    const auto gone = Clock::now();
    // Two looks at least, and no device.
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const int reopensWithout = sound.TEST_Reopens();
    sound.Play(Sound::LargeExplosion);  // silent, and harmless
    NativeSound::TEST_SetNoDevice(false);
    const bool back = WaitForReopens(1);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(silent) << "the lost device still plays";
    EXPECT_EQ(reopensWithout, 0) << "opened again without a device";
    ASSERT_TRUE(back) << said;
    // Where the device went: on from `before` no farther than the time
    // until it was let go, back to its block's start at most.
    const uint64_t after = MusicAt();
    const auto took = static_cast<uint64_t>(std::chrono::duration_cast<milliseconds>(gone - lost).count());
    EXPECT_GE(after + kBlockAtMost, before) << "before " << before << ", after " << after;
    EXPECT_LE(after, before + (took + 100) * kRate / 1000) << "before " << before << ", after " << after;
    EXPECT_EQ(said,
              "vantora3: the sound device is gone: no audio device (error 0x80070490); silent until one comes "
              "back\n");
}

// No device at the start (headphones plugged in once the game runs): one
// line, silence, and the sound with the device, the music from its start.
TEST(NativeSoundWithoutADevice, NoDeviceAtTheStartOneLineThenTheSoundStartsWithOne) {
    NativeSound sound;
    ::testing::internal::CaptureStderr();
    NativeSound::TEST_SetNoDevice(true);
    sound.Open(SoundFolder());
    const bool silent = sound.TEST_EffectVoicesBusy(Sound::LargeExplosion).empty();
    sound.Play(Sound::LargeExplosion);  // silent, and harmless
    NativeSound::TEST_SetNoDevice(false);
    const bool came = WaitFor([&] { return sound.TEST_Reopens() == 1; });
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(silent);
    ASSERT_TRUE(came) << "no sound once a device came; " << said;
    EXPECT_LT(MusicAt(sound), 5 * kRate) << "the music did not start from its start";
    EXPECT_TRUE(WaitForMusicPast(sound, MusicAt(sound) + kRate / 10)) << "the music stands";
    sound.Play(Sound::LargeExplosion);
    const std::vector<bool> busy = sound.TEST_EffectVoicesBusy(Sound::LargeExplosion);
    EXPECT_EQ(std::count(busy.begin(), busy.end(), true), 1) << "the effects are not heard";
    EXPECT_EQ(said,
              "vantora3: no sound: no audio device (error 0x80070490); playing silently until a sound device comes\n");
    sound.Close();
}

}  // namespace

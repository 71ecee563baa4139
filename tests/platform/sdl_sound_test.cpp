// The desktop's sound output on SDL2_mixer itself, through SDL's "disk"
// audio driver (no sound server; the mix goes to /dev/null), slowed ten
// times, so that a 0.2 s effect lasts seconds and nothing ends while a test
// looks: the shot's own channel, mute holding the music, and the device
// lost (the backend's SDL_AUDIODEVICEREMOVED), opened again with the music
// where it was and mute and pause kept.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/api/sound_output.h"
#include "platform/sdl/sdl_sound.h"

namespace {

using platform::Sound;

class SdlSoundOutput : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
        // One mixer buffer (about 23 ms of sound) each quarter second.
        setenv("SDL_DISKAUDIODELAY", "250", 1);
        sound.Open(folder);
        ASSERT_NE(Mix_QuerySpec(nullptr, nullptr, nullptr), 0) << "no mixer: " << Mix_GetError();
    }
    void TearDown() override { sound.Close(); }

    // The length in bytes of sound's effect as the mixer holds it.
    Uint32 Length(Sound sound) const {
        Mix_Chunk* chunk = Mix_LoadWAV((folder + platform::SoundFileName(sound)).c_str());
        if (chunk == nullptr) return 0;
        const Uint32 length = chunk->alen;
        Mix_FreeChunk(chunk);
        return length;
    }

    // The length of what channel plays; 0 when it plays nothing.
    static Uint32 Playing(int channel) {
        Mix_Chunk* chunk = Mix_GetChunk(channel);
        return Mix_Playing(channel) != 0 && chunk != nullptr ? chunk->alen : 0;
    }

    // The music's place, in seconds into its loop.
    static double MusicAt() { return Mix_GetMusicPosition(nullptr); }

    // Waits (at most 10 s) until the mixer has played on to past `seconds`.
    static bool WaitForMusicPast(double seconds) {
        for (int n = 0; n < 1000 && MusicAt() <= seconds; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return MusicAt() > seconds;
    }

    const std::string folder = std::string(V3_RUN_DIR) + "/" + V3_SOUND_FOLDER + "/";
    platform::SdlSound sound;
};

// The shot has a channel of its own: explosions filling every other
// channel, and a burst of them after the shot, leave it playing.
TEST_F(SdlSoundOutput, ABurstOfExplosionsNeverCutsOffThePlayersShot) {
    const Uint32 shot = Length(Sound::PlayerShot);
    const Uint32 explosion = Length(Sound::LargeExplosion);
    ASSERT_NE(shot, 0u);
    ASSERT_NE(shot, explosion);
    const int channels = Mix_AllocateChannels(-1);
    ASSERT_GE(channels, 2);

    for (int n = 0; n < channels; ++n) sound.Play(Sound::LargeExplosion);
    sound.Play(Sound::PlayerShot);
    for (int n = 0; n < channels; ++n) sound.Play(Sound::LargeExplosion);

    int shots = 0;
    int explosions = 0;
    for (int channel = 0; channel < channels; ++channel) {
        shots += Playing(channel) == shot ? 1 : 0;
        explosions += Playing(channel) == explosion ? 1 : 0;
    }
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(explosions, channels - 1);
}

// Mute stops the effects and holds the music where it is; it goes on from
// there (the page does the same).
TEST_F(SdlSoundOutput, MuteStopsTheEffectsAndHoldsTheMusicWhereItIs) {
    ASSERT_TRUE(WaitForMusicPast(0.0)) << "the music does not play";
    sound.Play(Sound::LargeExplosion);
    ASSERT_GT(Mix_Playing(-1), 0);
    sound.SetMuted(true);
    EXPECT_EQ(Mix_Playing(-1), 0);
    const double held = MusicAt();
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_EQ(MusicAt(), held) << "the music went on while muted";
    sound.SetMuted(false);
    EXPECT_TRUE(WaitForMusicPast(held)) << "the music did not go on after the mute";
    EXPECT_LT(MusicAt(), held + 0.5) << "the music jumped";
}

// The device lost in each state the player may be in: the mixer opens again
// (the disk driver is the new device), the music where it was (within the
// mixer's buffers), held while muted or paused, and the effects heard again.
TEST_F(SdlSoundOutput, ALostDeviceOpensAgainWithTheMusicWhereItWasAndMuteAndPauseKept) {
    struct Case {
        const char* what;
        bool muted;
        bool paused;
    };
    const Case cases[] = {{"playing", false, false}, {"muted", true, false}, {"paused", false, true}};
    int reopens = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Far into the loop, so that a start from its beginning shows.
        ASSERT_EQ(Mix_SetMusicPosition(20.0 + 10.0 * reopens), 0) << Mix_GetError();
        ASSERT_TRUE(WaitForMusicPast(MusicAt()));
        sound.SetMuted(c.muted);
        sound.SetPaused(c.paused);
        const double before = MusicAt();
        sound.DeviceLost();
        for (int n = 0; n < 1000 && sound.TEST_Reopens() == reopens; ++n)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(sound.TEST_Reopens(), ++reopens) << "not opened again within 10 s";
        const double after = MusicAt();
        // A few of the mixer's buffers of 1024 frames either way.
        EXPECT_NEAR(after, before, 0.1) << "the music did not go on where it was";
        EXPECT_EQ(Mix_PausedMusic() != 0, c.muted || c.paused);
        if (c.muted || c.paused) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            EXPECT_EQ(MusicAt(), after) << "the music plays though " << c.what;
        }
        sound.SetMuted(false);
        sound.SetPaused(false);
        EXPECT_TRUE(WaitForMusicPast(after));
        sound.Play(Sound::LargeExplosion);
        EXPECT_GT(Mix_Playing(-1), 0) << "no effect after the device came back";
    }
}

}  // namespace

// The desktop's sound output on SDL2_mixer itself, through SDL's "disk"
// audio driver (no sound server; the mix goes to /dev/null), slowed ten
// times, so that a 0.2 s effect lasts seconds and nothing ends while a test
// looks.
#include <gtest/gtest.h>

#include <SDL_mixer.h>

#include <cstdlib>
#include <string>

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

}  // namespace

// vantora3-sfxgen: synthesises every sound of the game, nothing sampled.
//   vantora3-sfxgen <sfx dir>   the eight effects as WAV and the music as Ogg Vorbis
// The same build writes the same bytes every time.
#include <cstdio>
#include <iterator>
#include <string>

#include "audio_file.h"
#include "effects.h"
#include "music.h"
#include "platform/api/sound_output.h"

namespace {

// Mono Vorbis at this quality keeps 75 s of music to about half a megabyte.
constexpr float kMusicQuality = 0.1f;

bool WriteAll(const std::string& dir, std::string* error) {
    using platform::Sound;
    struct Effect {
        Sound sound;
        sfxgen::Samples (*make)();
    };
    const Effect effects[] = {
        {Sound::PlayerShot, sfxgen::PlayerShot},         {Sound::EnemyShot, sfxgen::EnemyShot},
        {Sound::LargeExplosion, sfxgen::LargeExplosion}, {Sound::SmallExplosion, sfxgen::SmallExplosion},
        {Sound::AsteroidSplit, sfxgen::AsteroidSplit},   {Sound::PlayerHit, sfxgen::PlayerHit},
        {Sound::HealthPickup, sfxgen::HealthPickup},     {Sound::LevelUp, sfxgen::LevelUp},
    };
    static_assert(std::size(effects) == platform::kSoundCount, "every sound is generated");
    for (const Effect& effect : effects) {
        const std::string path = dir + "/" + platform::SoundFileName(effect.sound);
        if (!sfxgen::WriteWav(path, effect.make(), sfxgen::kEffectRate, error)) return false;
    }
    return sfxgen::WriteOggVorbis(dir + "/" + platform::kMusicFileName, sfxgen::Music(), sfxgen::kMusicRate,
                                  kMusicQuality, error);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <sfx dir>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!WriteAll(argv[1], &error)) {
        std::fprintf(stderr, "vantora3-sfxgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

// vantora3-sfxgen: synthesises every sound of the game, nothing sampled.
//   vantora3-sfxgen <sfx dir>              the eight effects as WAV and the music as Ogg Vorbis
//   vantora3-sfxgen --wav-music <sfx dir>  the same effects, the music as MS-ADPCM WAV (for XAudio2)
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

bool WriteAll(const std::string& dir, bool wavMusic, std::string* error) {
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
    if (wavMusic) {
        return sfxgen::WriteMsAdpcmWav(dir + "/" + platform::kWavMusicFileName, sfxgen::Music(), sfxgen::kMusicRate,
                                       error);
    }
    return sfxgen::WriteOggVorbis(dir + "/" + platform::kMusicFileName, sfxgen::Music(), sfxgen::kMusicRate,
                                  kMusicQuality, error);
}

}  // namespace

int main(int argc, char** argv) {
    const bool wavMusic = argc == 3 && std::string(argv[1]) == "--wav-music";
    const char* dir = argc >= 2 ? argv[argc - 1] : "";
    if (argc != (wavMusic ? 3 : 2) || dir[0] == '-' || dir[0] == '\0') {
        std::fprintf(stderr, "usage: %s [--wav-music] <sfx dir>\n", argv[0]);
        return 2;
    }
    std::string error;
    if (!WriteAll(dir, wavMusic, &error)) {
        std::fprintf(stderr, "vantora3-sfxgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

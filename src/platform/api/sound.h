// The game's sounds and the one small interface through which it starts
// them. The world calls StartSound where it makes an event; the installed
// backend's SoundOutput plays it (SDL2_mixer on the desktop, Web Audio in
// the browser) or records it (headless). The game never sees either.
#pragma once

#include <string>

namespace platform {

struct NativeEvent;

// Every effect the world makes.
enum class Sound {
    PlayerShot,      // the player fires
    EnemyShot,       // a fighter fires
    LargeExplosion,  // a fighter or enemy ship destroyed, a ramming, the end of the player
    SmallExplosion,  // a small asteroid destroyed
    AsteroidSplit,   // a large asteroid splits in four
    PlayerHit,       // an asteroid, an enemy shot or a ramming hits the player
    HealthPickup,    // the player picks up a health item
    LevelUp,         // the level rises
};
constexpr int kSoundCount = 8;

// The run directory's folder of sounds as the game's paths spell it, and
// each sound's file in it: the one home of these names (the generator
// writes them, the backends load them).
constexpr const char* kSoundFolder = "..//SFX//";
const char* SoundFileName(Sound sound);
// The looped music's file in the same folder, in the form each backend
// plays: Ogg Vorbis (SDL2_mixer, Web Audio), or MS-ADPCM in a WAV for
// XAudio2, which decodes no Vorbis. A run directory holds the one its
// program plays.
constexpr const char* kMusicFileName = "music.ogg";
constexpr const char* kWavMusicFileName = "music.wav";

// What a backend does with the game's sounds.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Opens the sound device, loads every sound from folder (ending in a
    // separator) and starts the music. Never fails the game: without a
    // device it stays silent, saying why on stderr once; a file that does not
    // load is named on stderr and stays silent.
    virtual void Open(const std::string& folder) = 0;
    // Starts one effect now, over whatever plays.
    virtual void Play(Sound sound) = 0;
    // A short rumble on every gamepad that can: a hit felt as well as heard.
    virtual void Rumble() = 0;
    // Silences (true) or brings back everything, music included.
    virtual void SetMuted(bool muted) = 0;
    virtual bool IsMuted() const = 0;
    // Holds (true) or resumes every playing sound and the music where they are.
    virtual void SetPaused(bool paused) = 0;
};

// The game's calls. Each goes to the installed backend's output, and does
// nothing without a backend or an output.

// Opens the sounds from the run directory's sound folder and starts the music.
void StartSounds();
// Starts one effect, unless muted; a hit on the player also rumbles, muted or not.
void StartSound(Sound sound);
// Mutes everything, or brings it back. Not kept between runs.
void ToggleMute();
// Takes one native event's part in muting: a key-down of M (not an
// auto-repeat, so a held M does not flicker the sound) toggles the mute.
// The key reaches the window as well: the game ignores it.
void TakeMuteInput(const NativeEvent& event);
// Whether the sound is muted.
bool SoundMuted();
// Holds every sound and the music while the game is paused (true), and
// resumes them (false).
void PauseSound(bool paused);

}  // namespace platform

// The game's sounds and the calls through which it starts them. The world
// calls StartSound where it makes an event; the rules every backend shares
// (mute, a repeat heard once, the rumble of a hit) are kept here, and the
// installed backend's SoundOutput (sound_output.h) plays what passes them.
// The game never sees a backend.
#pragma once

namespace platform {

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
    Count,           // not a sound: how many there are
};
constexpr int kSoundCount = static_cast<int>(Sound::Count);

// The game's calls. Each goes to the installed backend, and does nothing
// without a backend or without its sound output.

// Opens the sound device with the run directory's sounds and starts the music.
void OpenSoundAndStartMusic();
// Starts one effect, unless muted or the same effect started less than 30 ms
// ago (several asteroids destroyed in one frame are heard once, not louder);
// a hit on the player also rumbles the pads, muted or not.
void StartSound(Sound sound);
// Mutes everything, or brings it back. Not kept between runs.
void ToggleMute();
// Whether the sound is muted.
bool SoundMuted();

}  // namespace platform

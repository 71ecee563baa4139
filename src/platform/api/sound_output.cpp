#include "platform/api/sound_output.h"

namespace platform {

const char* SoundFileName(Sound sound) {
    switch (sound) {
        case Sound::PlayerShot: return "player_shot.wav";
        case Sound::EnemyShot: return "enemy_shot.wav";
        case Sound::LargeExplosion: return "large_explosion.wav";
        case Sound::SmallExplosion: return "small_explosion.wav";
        case Sound::AsteroidSplit: return "asteroid_split.wav";
        case Sound::PlayerHit: return "player_hit.wav";
        case Sound::HealthPickup: return "health_pickup.wav";
        case Sound::LevelUp: return "level_up.wav";
        case Sound::Count: break;
    }
    return "";
}

}  // namespace platform

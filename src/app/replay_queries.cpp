#include "app/replay_queries.h"

#include <cstring>
#include <list>

#include "app/globals.h"

namespace {

// 32-bit FNV-1a, a word at a time.
class Hasher {
public:
    void Mix(uint32_t value) {
        for (int i = 0; i < 4; ++i) hash_ = (hash_ ^ ((value >> (8 * i)) & 0xFFu)) * 16777619u;
    }
    void Mix(float value) {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Mix(bits);
    }
    void Mix(const Sprite& sprite) {
        const D3DXVECTOR2 at = sprite.GetPosition();
        Mix(at.x);
        Mix(at.y);
    }
    void Mix(const std::list<Sprite*>& objects) {
        Mix(static_cast<uint32_t>(objects.size()));
        for (const Sprite* object : objects) Mix(*object);
    }
    uint32_t Value() const { return hash_; }

private:
    uint32_t hash_ = 2166136261u;
};

}  // namespace

int ReplayScore() { return game.GetScore(); }

uint32_t ReplayStateHash() {
    Hasher h;
    h.Mix(static_cast<uint32_t>(game.GetScore()));
    h.Mix(static_cast<uint32_t>(game.GetHealth()));
    h.Mix(static_cast<uint32_t>(game.GetLevel()));
    h.Mix(static_cast<uint32_t>(game.IsGameOver()));
    h.Mix(static_cast<uint32_t>(difficulty));
    h.Mix(player);
    for (const std::list<Sprite*>* objects : {&game.GetEnemies(), &game.GetEnemyShots(), &game.GetExplosions(),
                                              &game.GetAsteroids(), &game.GetShots(), &game.GetItems()}) {
        h.Mix(*objects);
    }
    return h.Value();
}

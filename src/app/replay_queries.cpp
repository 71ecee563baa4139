#include "app/replay_queries.h"

#include <cstring>
#include <list>
#include <string>

#include "app/globals.h"
#include "app/player_control.h"
#include "base/state_stream.h"

namespace {

// 32-bit FNV-1a, a word at a time.
class Hasher {
public:
    void MixByte(uint8_t byte) { hash_ = (hash_ ^ byte) * 16777619u; }
    void Mix(uint32_t value) {
        for (int i = 0; i < 4; ++i) MixByte(static_cast<uint8_t>(value >> (8 * i)));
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

// A hash of the cached images' paths, in order.
uint32_t CachedPathsHash() {
    Hasher h;
    for (const auto& entry : resManager.Cached()) {
        for (char ch : entry.first) h.Mix(static_cast<uint32_t>(static_cast<unsigned char>(ch)));
        h.Mix(0u);
    }
    return h.Value();
}

}  // namespace

int ReplayScore() { return game.GetScore(); }

uint32_t ReplayStateHash() {
    Hasher h;
    for (uint8_t byte : SaveGameState()) h.MixByte(byte);
    return h.Value();
}

uint32_t ReplayPlacesHash() {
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

std::vector<uint8_t> SaveGameState() {
    StateWriter out;
    // The images by number, their place among the cached paths in order;
    // the paths themselves only as a count and a hash (a game of these
    // rules caches the same ones).
    Sprite::TextureNumbers numbers;
    out.U32(static_cast<uint32_t>(resManager.Cached().size()));
    out.U32(CachedPathsHash());
    uint32_t number = 0;
    for (const auto& [path, texture] : resManager.Cached()) {
        if (texture != nullptr) numbers.emplace(texture, number);
        ++number;
    }
    out.U32(crt::RandomState());
    for (int value : {difficulty, shownFramerate, gameOverFrames, screenshotTaken, tiltState, bankedLeft, bankedRight})
        out.I32(value);
    out.F32(shotCooldown);
    resManager.WriteClockState(out);
    player.WriteState(out, numbers);
    background.WriteState(out, numbers);
    game.WriteState(out, numbers);
    return out.Bytes();
}

bool LoadGameState(const uint8_t* data, size_t size) {
    StateReader in(data, size);
    Sprite::NumberedTextures textures;
    const uint32_t paths = in.U32();
    if (paths != resManager.Cached().size() || in.U32() != CachedPathsHash()) return false;
    for (const auto& entry : resManager.Cached()) textures.push_back(entry.second);
    crt::SetRandomState(in.U32());
    for (int* value :
         {&difficulty, &shownFramerate, &gameOverFrames, &screenshotTaken, &tiltState, &bankedLeft, &bankedRight})
        *value = in.I32();
    shotCooldown = in.F32();
    if (in.Failed() || difficulty < 0 || difficulty > 3) return false;
    if (!resManager.ReadClockState(in)) return false;
    if (!player.ReadState(in, textures) || !background.ReadState(in, textures)) return false;
    if (!game.ReadState(in, textures)) return false;
    return in.Done();
}

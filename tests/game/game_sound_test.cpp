// Which situation makes which sound: each event of the world gives its own,
// in play only; on the start and game-over screens the world runs on in
// silence; the explosion that ends a game is heard once, those at the
// parked player never; muted, nothing plays.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "game/game.h"
#include "game/game_world.h"
#include "platform/api/sound.h"
#include "platform/api/win32.h"

namespace {

using gameworld::GameWorld;
using platform::Sound;
using Sounds = std::vector<Sound>;

class GameSound : public GameWorld {
protected:
    void SetUp() override {
        GameWorld::SetUp();
        SetFramerate(60);
        player.SetPosition(400.0f, 300.0f);
    }

    // The sounds started during one world update, a 60 Hz frame after the last.
    Sounds UpdateSounds() {
        const auto& played = world.backend->SoundRecord().PlayedSounds();
        const size_t before = played.size();
        world.backend->AdvanceCounter(1000000000 / 60);
        crt::srand(1);  // no spawn chance comes at 60 frames a second
        game.Update(player);
        Sounds sounds;
        for (size_t i = before; i < played.size(); ++i) sounds.push_back(played[i].sound);
        return sounds;
    }
};

// A situation set up on the world, and the sounds it makes in play.
struct SoundCase {
    const char* name;
    std::function<void(Game&, int& health)> arrange;
    Sounds inPlay;
};

void PrintTo(const SoundCase& c, std::ostream* out) { *out << c.name; }

// Puts the object a factory just made on the player at (400, 300).
void OnPlayer(Sprite* s) { s->SetPosition(400.0f, 300.0f); }
// Puts a shot of the player on the object a factory just made, far from the player.
void ShotOn(Game& g, Sprite* target) {
    target->SetPosition(300.0f, 500.0f);
    g.CreateShot(0, 0);
    g.GetShots().back()->SetPosition(310.0f, 510.0f);
}

// Each row sounds in play, so that its silence elsewhere means something.
const SoundCase kCases[] = {
    {"EnemyShotHitsThePlayer",
     [](Game& g, int&) {
         g.CreateEnemyShot(0, 0);
         OnPlayer(g.GetEnemyShots().back());
     },
     {Sound::PlayerHit}},
    {"ShipRamsThePlayer",
     [](Game& g, int&) {
         g.CreateEnemy(Game::kEnemyShip);
         OnPlayer(g.GetEnemies().back());
     },
     {Sound::PlayerHit, Sound::LargeExplosion}},
    {"LargeAsteroidHitsThePlayer",
     [](Game& g, int&) {
         g.CreateAsteroid();
         OnPlayer(g.GetAsteroids().back());
     },
     {Sound::PlayerHit, Sound::LargeExplosion}},
    {"SmallAsteroidHitsThePlayer",
     [](Game& g, int&) {
         g.CreateSmallAsteroid(0, 0);
         OnPlayer(g.GetAsteroids().back());
     },
     {Sound::PlayerHit, Sound::SmallExplosion}},
    {"HealthItemPickedUp",
     [](Game& g, int& health) {
         health = 50;
         g.CreateItem(Game::kHealthItem);
         OnPlayer(g.GetItems().back());
     },
     {Sound::HealthPickup}},
    {"ShotSplitsALargeAsteroid",
     [](Game& g, int&) {
         g.CreateAsteroid();
         ShotOn(g, g.GetAsteroids().back());
     },
     {Sound::AsteroidSplit}},
    {"ShotDestroysASmallAsteroid",
     [](Game& g, int&) {
         g.CreateSmallAsteroid(300, 500);
         ShotOn(g, g.GetAsteroids().front());
     },
     {Sound::SmallExplosion}},
    {"ShotDestroysAFighter",
     [](Game& g, int&) {
         g.CreateEnemy(Game::kFighter);
         ShotOn(g, g.GetEnemies().back());
     },
     {Sound::LargeExplosion}},
    {"FighterFires",
     [](Game& g, int&) {
         g.CreateEnemy(Game::kFighter);
         g.GetEnemies().back()->SetPosition(100.0f, 10.0f);
     },
     {Sound::EnemyShot}},
    {"LevelRises", [](Game& g, int&) { g.TEST_SetScore(1500); }, {Sound::LevelUp}},
    {"LastHealthLost", [](Game&, int& health) { health = 0; }, {Sound::LargeExplosion}},
};

class GameSoundCase : public GameSound, public ::testing::WithParamInterface<SoundCase> {
protected:
    // Arranges the case, with the game on (0) or on its start screen (1).
    void Arrange(int gameOver) {
        int health = 100;
        GetParam().arrange(game, health);
        game.TEST_SetHealth(health);
        game.SetGameOver(gameOver);
    }
};

TEST_P(GameSoundCase, InPlayEachEventGivesItsSound) {
    Arrange(0);
    EXPECT_EQ(UpdateSounds(), GetParam().inPlay);
}

TEST_P(GameSoundCase, OnTheStartScreenTheWorldIsSilent) {
    ASSERT_FALSE(GetParam().inPlay.empty()) << "a row that sounds in play";
    Arrange(1);
    EXPECT_EQ(UpdateSounds(), Sounds{});
}

TEST_P(GameSoundCase, MutedNothingPlays) {
    ASSERT_FALSE(GetParam().inPlay.empty()) << "a row that sounds in play";
    Arrange(0);
    platform::ToggleMute();
    ASSERT_TRUE(platform::SoundMuted());
    EXPECT_EQ(UpdateSounds(), Sounds{});
}

INSTANTIATE_TEST_SUITE_P(Events, GameSoundCase, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SoundCase>& info) { return std::string(info.param.name); });

TEST_F(GameSound, AFrameInWhichNothingHappensIsSilent) {
    game.SetGameOver(0);
    EXPECT_EQ(UpdateSounds(), Sounds{});
}

TEST_F(GameSound, TheEndOfAGameIsHeardOnceAndTheParkedExplosionsNever) {
    // A ramming takes the last health: its hit, and its explosion and the
    // end's, which start together and are heard as one.
    game.SetGameOver(0);
    game.TEST_SetHealth(5);
    game.CreateEnemy(Game::kEnemyShip);
    OnPlayer(game.GetEnemies().back());
    EXPECT_EQ(UpdateSounds(), (Sounds{Sound::PlayerHit, Sound::LargeExplosion}));
    ASSERT_EQ(game.IsGameOver(), 1);
    // Every later frame blows up the parked player again, unheard.
    for (int frame = 0; frame < 30; ++frame) {
        EXPECT_EQ(UpdateSounds(), Sounds{}) << "frame " << frame;
        EXPECT_EQ(game.GetExplosions().back()->GetPosition().x, 1024.0f) << "frame " << frame;
    }
}

TEST_F(GameSound, AHitRumblesEvenMuted) {
    platform::ToggleMute();
    game.SetGameOver(0);
    game.CreateEnemyShot(0, 0);
    OnPlayer(game.GetEnemyShots().back());
    EXPECT_EQ(UpdateSounds(), Sounds{});
    EXPECT_EQ(world.backend->RumbleCount(), 1);
}

}  // namespace

/*
 * Checks the life cycle of Game and its object factories on the GameWorld fixture: Reset and
 * Release against the six object lists, destruction, the values each factory fills in, and
 * drawing. Factories draw from crt's generator, so tests that check numbers restart it with
 * crt::srand first and trace the draws. Sprite::GetLiveCount is shared by every sprite, so counts
 * are taken relative to a value read at the start. The last lines of the game's log show which
 * step ran.
 */
#include "game/game.h"
#include "case_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <functional>

#include "game/game_world.h"
#include "platform/api/win32.h"

namespace {

using gameworld::GameWorld;

// Adds nothing to GameWorld; the tests use its game, player, world, res and difficulty directly.
class GameLifecycle : public GameWorld {};

TEST_F(GameLifecycle, ResetKeepsEnemiesEnemyShotsAndItemsAndEmptiesTheRest) {
    game.CreateShot(100, 500);
    game.CreateAsteroid();
    game.CreateExplosion(10, 10, 1.0f);
    game.CreateEnemy(Game::kFighter);
    game.CreateEnemyShot(100, 50);
    game.CreateItem(Game::kHealthItem);
    // The pointers are kept so the checks after Reset can show that the very same objects survive.
    const Sprite* enemy = Last(game.GetEnemies());
    const Sprite* enemyShot = Last(game.GetEnemyShots());
    const Sprite* item = Last(game.GetItems());
    game.TEST_SetHealth(20);
    game.TEST_SetScore(900);
    game.TEST_SetLevel(3);
    game.SetGameOver(1);

    game.Reset(player);

    EXPECT_TRUE(game.GetShots().empty());
    EXPECT_TRUE(game.GetAsteroids().empty());
    EXPECT_TRUE(game.GetExplosions().empty());
    EXPECT_EQ(game.GetEnemies().size(), 1u);
    EXPECT_EQ(game.GetEnemies().front(), enemy);
    EXPECT_EQ(game.GetEnemyShots().front(), enemyShot);
    EXPECT_EQ(game.GetItems().front(), item);
    EXPECT_EQ(game.GetHealth(), 100);
    EXPECT_EQ(game.GetScore(), 0);
    EXPECT_EQ(game.GetLevel(), 1);
    EXPECT_EQ(game.IsGameOver(), 1);  // the caller clears it
    EXPECT_EQ(player.GetPosition().x, 462.0f);
    EXPECT_EQ(player.GetPosition().y, 334.0f);
    EXPECT_EQ(LogLines().back(), "Spiel zur\374ckgesetzt");
}

// The values 7 and -2 come back unchanged, so the flag is not reduced to 0 or 1.
TEST_F(GameLifecycle, GameOverFlagIsStoredAsGiven) {
    for (int flag : {1, 0, 7, -2}) {
        game.SetGameOver(flag);
        EXPECT_EQ(game.IsGameOver(), flag);
    }
}

TEST_F(GameLifecycle, ReleaseFreesFourListsAndLeavesEnemiesAndEnemyShots) {
    // Measured first because the fixture may already hold live sprites, such as the player.
    const int before = Sprite::GetLiveCount();
    game.CreateShot(100, 500);
    game.CreateAsteroid();
    game.CreateExplosion(10, 10, 1.0f);
    game.CreateItem(Game::kHealthItem);
    game.CreateEnemy(Game::kEnemyShip);
    game.CreateEnemyShot(100, 50);
    ASSERT_EQ(Sprite::GetLiveCount(), before + 6);

    game.Release();
    // Four of the six freed; the enemy and the enemy shot remain, hence two above the start.
    EXPECT_EQ(Sprite::GetLiveCount(), before + 2);
    EXPECT_TRUE(game.GetShots().empty());
    EXPECT_TRUE(game.GetAsteroids().empty());
    EXPECT_TRUE(game.GetExplosions().empty());
    EXPECT_TRUE(game.GetItems().empty());
    EXPECT_EQ(game.GetEnemies().size(), 1u);
    EXPECT_EQ(game.GetEnemyShots().size(), 1u);
    EXPECT_EQ(LogLines().back(), " Objekt(e) Freigegeben");

    // A second run (the destructor's) finds nothing and still logs.
    game.Release();
    // Nothing more is freed, yet the log line is written again, so the last two lines are equal.
    EXPECT_EQ(Sprite::GetLiveCount(), before + 2);
    const auto lines = LogLines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], " Objekt(e) Freigegeben");
    EXPECT_EQ(lines.back(), " Objekt(e) Freigegeben");
}

TEST_F(GameLifecycle, DestructionFreesEveryWorldObjectEnemiesAndEnemyShotsIncluded) {
    const int before = Sprite::GetLiveCount();
    {
        // This Game shadows the fixture's member, hence this->world for the fixture's device.
        Game world;
        world.Init(this->world.Device(), &res, &this->world.graphics, &difficulty);
        world.CreateEnemy(Game::kFighter);
        world.CreateEnemy(Game::kEnemyShip);
        world.CreateEnemyShot(1, 2);
        world.CreateShot(1, 2);
        world.CreateItem(Game::kHealthItem);
        world.Release();  // as Escape does
        // Release leaves the two enemies and the enemy shot; leaving the scope must free those
        // three.
        ASSERT_EQ(Sprite::GetLiveCount(), before + 3);
    }
    EXPECT_EQ(Sprite::GetLiveCount(), before);
}

// One factory call and what the new object must look like.
struct FactoryCase {
    const char* name;
    std::function<void(Game&)> create;
    // Filled with member pointers such as &Game::GetShots, which std::function calls on the const
    // Game.
    std::function<const std::list<Sprite*>&(const Game&)> list;
    // Runs inside a lambda, so an ASSERT in it returns from the lambda only and the test goes on.
    std::function<void(const Sprite&)> check;
    const char* logLine;
};

// Exact float equality holds because every factory speed checked is a whole number.
void ExpectSpeed(const Sprite& s, float x, float y) {
    EXPECT_EQ(s.GetSpeedX(), x);
    EXPECT_EQ(s.GetSpeedY(), y);
}

void PrintTo(const FactoryCase& c, std::ostream* out) { *out << c.name; }

class GameFactories : public GameWorld, public ::testing::WithParamInterface<FactoryCase> {};

// The generator is restarted before each call: its first draws are 41 and
// 18467.
TEST_P(GameFactories, PlaceAndFillTheirObjects) {
    const FactoryCase& c = GetParam();
    crt::srand(1);
    c.create(game);
    const auto& list = c.list(game);
    // The fixture starts with that list empty, so the one object is the one just made.
    ASSERT_EQ(list.size(), 1u);
    c.check(*list.back());
    EXPECT_EQ(LogLines().back(), c.logLine);
}

INSTANTIATE_TEST_SUITE_P(
    GameObjects, GameFactories,
    ::testing::Values(FactoryCase{"Shot", [](Game& g) { g.CreateShot(100, 500); }, &Game::GetShots,
                                  [](const Sprite& s) {
                                      ASSERT_EQ(s.GetHeight(), 32);
                                      // The shot appears 48 pixels right of the given x.
                                      EXPECT_EQ(s.GetPosition().x, 148.0f);
                                      // 500 minus the height asserted as 32 just above gives 468.
                                      EXPECT_EQ(s.GetPosition().y, 468.0f);
                                      ExpectSpeed(s, 0, 300);
                                      EXPECT_EQ(s.GetDamage(), 20);
                                      EXPECT_EQ(s.GetFrameCount(), 10);
                                      EXPECT_EQ(s.GetAnimationSpeed(), 12.0f);
                                  },
                                  "Schuss erstellt"},
                      FactoryCase{"EnemyShot", [](Game& g) { g.CreateEnemyShot(100, 50); }, &Game::GetEnemyShots,
                                  [](const Sprite& s) {
                                      EXPECT_EQ(s.GetPosition().x, 148.0f);
                                      // Below the given point: 50 + 128 = 178.
                                      EXPECT_EQ(s.GetPosition().y, 178.0f);
                                      ExpectSpeed(s, 0, 500);
                                      EXPECT_EQ(s.GetDamage(), 10);
                                      EXPECT_EQ(s.GetFrameCount(), 1);
                                  },
                                  "Gegnerschuss erstellen"},
                      FactoryCase{"Fighter", [](Game& g) { g.CreateEnemy(Game::kFighter); }, &Game::GetEnemies,
                                  [](const Sprite& s) {
                                      // The first draw, 41, less the width; the y puts the whole
                                      // sprite just above the top edge.
                                      EXPECT_EQ(s.GetPosition().x, static_cast<float>(41 - s.GetWidth()));
                                      EXPECT_EQ(s.GetPosition().y, static_cast<float>(-s.GetHeight()));
                                      ExpectSpeed(s, 0, 300);
                                      EXPECT_EQ(s.GetKind(), Game::kFighter);
                                      EXPECT_EQ(s.GetHitPoints(), 10);
                                      EXPECT_EQ(s.GetDamage(), 10);
                                      EXPECT_EQ(s.GetFireRate(), 1.0f);
                                      EXPECT_EQ(s.GetFireDelay(), 0.0f);
                                      EXPECT_EQ(s.GetFrameCount(), 3);
                                      EXPECT_EQ(s.GetAnimationSpeed(), 5.0f);
                                  },
                                  "Gegner erstellt"},
                      FactoryCase{"EnemyShip", [](Game& g) { g.CreateEnemy(Game::kEnemyShip); }, &Game::GetEnemies,
                                  [](const Sprite& s) {
                                      EXPECT_EQ(s.GetPosition().x, static_cast<float>(41 - s.GetWidth()));
                                      EXPECT_EQ(s.GetPosition().y, static_cast<float>(-s.GetHeight()));
                                      ExpectSpeed(s, 0, 400);
                                      EXPECT_EQ(s.GetKind(), Game::kEnemyShip);
                                      EXPECT_EQ(s.GetHitPoints(), 10);
                                      EXPECT_EQ(s.GetDamage(), 30);
                                      EXPECT_EQ(s.GetFrameCount(), 30);
                                      EXPECT_EQ(s.GetAnimationSpeed(), 35.0f);
                                  },
                                  "Gegner erstellt"},
                      FactoryCase{"LargeAsteroid", [](Game& g) { g.CreateAsteroid(); }, &Game::GetAsteroids,
                                  [](const Sprite& s) {
                                      // The first draw taken modulo the room left beside the
                                      // sprite.
                                      EXPECT_EQ(s.GetPosition().x, static_cast<float>(41 % (1024 - s.GetWidth())));
                                      EXPECT_EQ(s.GetPosition().y, static_cast<float>(-s.GetHeight()));
                                      // The second draw gives the speed: 18467 % 150 = 17, so 150
                                      // + 17 = 167.
                                      ExpectSpeed(s, 0, 150 + 18467 % 150);
                                      EXPECT_EQ(s.GetKind(), Game::kLargeAsteroid);
                                      EXPECT_EQ(s.GetFrameCount(), 9);
                                  },
                                  "Gro\337en Asteroiden erstellt"},
                      FactoryCase{"Explosion", [](Game& g) { g.CreateExplosion(-7.5f, 20, 0.5f); },
                                  &Game::GetExplosions,
                                  [](const Sprite& s) {
                                      // A negative x is kept as given, and the single scale value
                                      // goes to both axes.
                                      EXPECT_EQ(s.GetPosition().x, -7.5f);
                                      EXPECT_EQ(s.GetPosition().y, 20.0f);
                                      EXPECT_EQ(s.GetScale().x, 0.5f);
                                      EXPECT_EQ(s.GetScale().y, 0.5f);
                                      EXPECT_EQ(s.GetFrameCount(), 8);
                                      EXPECT_EQ(s.GetAnimationSpeed(), 10.0f);
                                  },
                                  "Explosion erstellt"},
                      FactoryCase{"HealthItem", [](Game& g) { g.CreateItem(Game::kHealthItem); }, &Game::GetItems,
                                  [](const Sprite& s) {
                                      EXPECT_EQ(s.GetPosition().x, static_cast<float>(41 - s.GetWidth()));
                                      EXPECT_EQ(s.GetPosition().y, 0.0f);
                                      ExpectSpeed(s, 0, 250);
                                      EXPECT_EQ(s.GetScale().x, 0.5f);
                                      EXPECT_EQ(s.GetKind(), Game::kHealthItem);
                                      EXPECT_EQ(s.GetFrameCount(), 1);
                                  },
                                  "Item erstellt"}),
    CaseName());

TEST_F(GameLifecycle, RandomPlacementsStayInTheirRanges) {
    // Any fixed seed will do; it keeps the run repeatable.
    crt::srand(12345);
    for (int i = 0; i < 100; ++i) {
        game.CreateAsteroid();
        game.CreateEnemy(i % 2 == 0 ? Game::kFighter : Game::kEnemyShip);
        game.CreateItem(Game::kHealthItem);
    }
    for (const Sprite* a : game.GetAsteroids()) {
        EXPECT_GE(a->GetPosition().x, 0.0f);
        // The bounds fit the shown formula: x below 1024 - width, speed 150 plus a remainder of
        // 150.
        EXPECT_LE(a->GetPosition().x, static_cast<float>(1023 - a->GetWidth()));
        EXPECT_GE(a->GetSpeedY(), 150.0f);
        EXPECT_LE(a->GetSpeedY(), 299.0f);
    }
    bool someNegative = false;
    for (const auto* list : {&game.GetEnemies(), &game.GetItems()}) {
        for (const Sprite* s : *list) {
            EXPECT_GE(s->GetPosition().x, static_cast<float>(-s->GetWidth()));
            // The bounds fit the factory's draw minus width, as in the factory case, with the draw
            // below 1024.
            EXPECT_LE(s->GetPosition().x, static_cast<float>(1023 - s->GetWidth()));
            someNegative = someNegative || s->GetPosition().x < 0;
        }
    }
    // Shows the lower part of the range, left of the screen edge, is really reached.
    EXPECT_TRUE(someNegative);
}

TEST_F(GameLifecycle, SmallAsteroidsTakeTheirDrawsMagnitudeSideThenDownward) {
    // Unseeded draws: 41 18467 6334 | 26500 19169 15724 | 11478 29358 26962 |
    // 24464 5705 28145; an odd side draw sends the piece left.
    const float expected[4][2] = {{-141, 134}, {-100, 124}, {178, 162}, {-164, 145}};
    crt::srand(1);
    game.CreateSmallAsteroid(300.5f, 200.0f);
    ASSERT_EQ(game.GetAsteroids().size(), 4u);
    int i = 0;
    for (const Sprite* piece : game.GetAsteroids()) {
        EXPECT_EQ(piece->GetSpeedX(), expected[i][0]) << "piece " << i;
        EXPECT_EQ(piece->GetSpeedY(), expected[i][1]) << "piece " << i;
        // The pieces start at the given point exactly, the half pixel included.
        EXPECT_EQ(piece->GetPosition().x, 300.5f);
        EXPECT_EQ(piece->GetPosition().y, 200.0f);
        EXPECT_EQ(piece->GetKind(), Game::kSmallAsteroid);
        EXPECT_EQ(piece->GetFrameCount(), 10);
        ++i;
    }
    EXPECT_EQ(crt::rand(), 23281);  // exactly twelve draws were made
    const auto lines = LogLines();
    // One log line for each of the four pieces.
    ASSERT_GE(lines.size(), 4u);
    for (std::size_t k = lines.size() - 4; k < lines.size(); ++k) {
        EXPECT_EQ(lines[k], "Kleine Asteroiden erstellt");
    }
}

TEST_F(GameLifecycle, DrawingAnEmptyWorldOnlyLogs) {
    world.graphics.SetClearColor(0xFF000000);
    world.graphics.BeginScene();
    game.Draw();
    // Nothing is painted at the centre; the clear colour remains.
    EXPECT_EQ(LogLines().back(), "Gezeichnet");
    EXPECT_EQ(world.Pixel(512, 384), 0xFF000000u);
}

// A world whose textures are missing: the factories still make objects,
// which have no frames and draw nothing.
TEST_F(GameLifecycle, FactoriesWithoutTexturesMakeObjectsThatDrawNothing) {
    ResManager empty;
    // Initialised on the device only, with no textures loaded into it.
    empty.Init(world.Device());
    Game bare;
    bare.Init(world.Device(), &empty, &world.graphics, &difficulty);
    bare.CreateShot(100, 500);
    bare.CreateEnemyShot(100, 50);
    bare.CreateEnemy(Game::kFighter);
    bare.CreateEnemy(Game::kEnemyShip);
    bare.CreateAsteroid();
    bare.CreateSmallAsteroid(500, 300);
    bare.CreateExplosion(500, 300, 1.0f);
    bare.CreateItem(Game::kHealthItem);
    // One large asteroid plus the four small pieces.
    EXPECT_EQ(bare.GetAsteroids().size(), 5u);
    EXPECT_EQ(bare.GetShots().front()->GetFrameCount(), 0);
    world.graphics.SetClearColor(0xFF000000);
    world.graphics.BeginScene();
    // Draw, Update and Draw again must all run without frames; the pixel near the explosion and
    // the small pieces at (500, 300) stays black.
    bare.Draw();
    bare.Update(player);
    bare.Draw();
    EXPECT_EQ(world.Pixel(520, 320), 0xFF000000u);
}

}  // namespace

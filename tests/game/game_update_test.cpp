#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iterator>

#include "case_name.h"
#include "game/game.h"
#include "game/game_world.h"
#include "platform/api/win32.h"

namespace {

using gameworld::GameWorld;

class GameUpdate : public GameWorld {
protected:
    // Puts the player somewhere on the screen, clear of the edges.
    void PlacePlayer(float x, float y) { player.SetPosition(x, y); }
};

TEST_F(GameUpdate, TracesItsStagesInOrder) {
    game.Update(player);
    const auto lines = LogLines();
    const std::vector<std::string> expected = {"A", "B", "C", "D", "E",
                                               "F", "G", "H", "I", "Spielupdate abgeschlossen"};
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(expected.size()), lines.end()),
              expected);
}

// What touches the player, at which difficulty, and what is left of it.
struct ContactCase {
    const char* name;
    int difficulty;
    int startHealth;
    std::function<Sprite*(Game&)> create;  // returns the object to put on the player
    int expectedHealth;
    std::size_t expectedExplosions;
};

void PrintTo(const ContactCase& c, std::ostream* out) { *out << c.name; }

class GameContact : public GameUpdate, public ::testing::WithParamInterface<ContactCase> {};

// The object is put on the player and the frame rate is 60, so it moves only
// a few pixels before the test of contact.
TEST_P(GameContact, CostsOrHealsByDifficulty) {
    const ContactCase& c = GetParam();
    SetFramerate(60);
    PlacePlayer(400.0f, 300.0f);
    difficulty = c.difficulty;
    game.TEST_SetHealth(c.startHealth);
    c.create(game)->SetPosition(400.0f, 300.0f);
    crt::srand(1);  // no spawn chance comes at 60 frames a second
    game.Update(player);
    EXPECT_EQ(game.GetHealth(), c.expectedHealth);
    EXPECT_EQ(game.GetExplosions().size(), c.expectedExplosions);
    // The object that touched the player is gone, whatever it was.
    for (const auto* list : {&game.GetAsteroids(), &game.GetEnemies(), &game.GetEnemyShots(), &game.GetItems()}) {
        for (const Sprite* s : *list) {
            EXPECT_FALSE(std::fabs(s->GetPosition().x - 400.0f) < 1.0f &&
                         std::fabs(s->GetPosition().y - 300.0f) < 20.0f);
        }
    }
}

Sprite* NewEnemyShot(Game& g) {
    g.CreateEnemyShot(0, 0);
    return g.GetEnemyShots().back();
}
Sprite* NewShip(Game& g) {
    g.CreateEnemy(Game::kEnemyShip);
    return g.GetEnemies().back();
}
Sprite* NewFighter(Game& g) {
    g.CreateEnemy(Game::kFighter);
    return g.GetEnemies().back();
}
Sprite* NewLarge(Game& g) {
    g.CreateAsteroid();
    return g.GetAsteroids().back();
}
Sprite* NewHealth(Game& g) {
    g.CreateItem(Game::kHealthItem);
    return g.GetItems().back();
}
// An item of a kind the game never gives one.
Sprite* NewOtherItem(Game& g) {
    g.CreateItem(751);
    return g.GetItems().back();
}
// One piece goes on the player; the other three, left at x = 0, are taken
// out by the side test before they move.
Sprite* NewSmall(Game& g) {
    g.CreateSmallAsteroid(0, 0);
    return g.GetAsteroids().back();
}

INSTANTIATE_TEST_SUITE_P(GameRules, GameContact,
                         ::testing::Values(ContactCase{"EnemyShotD1", 1, 100, NewEnemyShot, 82, 0},  // 82.5 truncated
                                           ContactCase{"EnemyShotD3", 3, 100, NewEnemyShot, 67, 0},
                                           ContactCase{"EnemyShotD0", 0, 100, NewEnemyShot, 90, 0},
                                           ContactCase{"ShipRamsD0", 0, 100, NewShip, 70, 1},
                                           ContactCase{"FighterRamsD2", 2, 100, NewFighter, 75, 1},
                                           // -32.5 truncated toward zero; the game ends: a second explosion.
                                           ContactCase{"ShipRamsAtFiveD1", 1, 5, NewShip, -32, 2},
                                           ContactCase{"LargeAsteroidD0", 0, 100, NewLarge, 75, 1},
                                           ContactCase{"LargeAsteroidD3", 3, 100, NewLarge, 60, 1},
                                           ContactCase{"SmallAsteroidD0", 0, 100, NewSmall, 90, 1},
                                           ContactCase{"SmallAsteroidD3", 3, 100, NewSmall, 75, 1},
                                           ContactCase{"HealD0CappedAt100", 0, 90, NewHealth, 100, 0},
                                           ContactCase{"HealAtFullHealth", 0, 100, NewHealth, 100, 0},
                                           ContactCase{"HealD2", 2, 50, NewHealth, 70, 0},
                                           ContactCase{"HealD1", 1, 40, NewHealth, 55, 0},
                                           ContactCase{"HealD3", 3, 40, NewHealth, 55, 0},
                                           // Taken away on contact like a health item, but it heals nothing.
                                           ContactCase{"OtherItemKindHealsNothing", 0, 40, NewOtherItem, 40, 0}),
                         CaseName());

TEST_F(GameUpdate, TheLevelRisesOneStepPerFrame) {
    game.TEST_SetScore(4000);
    const int expected[] = {2, 3, 3, 3};
    for (int level : expected) {
        game.Update(player);
        EXPECT_EQ(game.GetLevel(), level);
    }
}

// The level rises when the score reaches 1500 x level, not only past it.
struct LevelCase {
    const char* name;
    int level;
    int score;
    int expectedLevel;
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.name; }

class GameLevelUp : public GameUpdate, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(GameLevelUp, AtTheThresholdItself) {
    const LevelCase& c = GetParam();
    game.TEST_SetLevel(c.level);
    game.TEST_SetScore(c.score);
    game.Update(player);
    EXPECT_EQ(game.GetLevel(), c.expectedLevel);
}

INSTANTIATE_TEST_SUITE_P(GameLevels, GameLevelUp,
                         ::testing::Values(LevelCase{"ExactlyAtLevelOne", 1, 1500, 2},
                                           LevelCase{"OneShortAtLevelOne", 1, 1499, 1},
                                           LevelCase{"ExactlyAtLevelThree", 3, 4500, 4},
                                           LevelCase{"OneShortAtLevelThree", 3, 4499, 3}),
                         CaseName());

// Health items come while health is at most the difficulty's threshold: 75
// (easy), 60 (medium), 50 (both hard settings). At a frame rate of 1 the
// one-in-5 chance comes on the generator's first draw after a restart at 1
// (41); full lists keep the spawns before it from drawing.
struct ItemCase {
    const char* name;
    int difficulty;
    int health;
    std::size_t expectedItems;
};

void PrintTo(const ItemCase& c, std::ostream* out) { *out << c.name; }

class GameItemSpawn : public GameUpdate, public ::testing::WithParamInterface<ItemCase> {};

TEST_P(GameItemSpawn, ComesAtTheThresholdAndNotAboveIt) {
    const ItemCase& c = GetParam();
    difficulty = c.difficulty;
    game.TEST_SetHealth(c.health);
    for (int i = 0; i < 2; ++i) {
        game.CreateAsteroid();
        Last(game.GetAsteroids())->SetPosition(100.0f + 100 * i, 200.0f);
        game.CreateEnemy(Game::kFighter);
        Last(game.GetEnemies())->SetPosition(400.0f + 100 * i, 100.0f);
    }
    crt::srand(1);
    game.Update(player);
    EXPECT_EQ(game.GetItems().size(), c.expectedItems);
    EXPECT_EQ(game.GetHealth(), c.health);
}

INSTANTIATE_TEST_SUITE_P(GameItems, GameItemSpawn,
                         ::testing::Values(ItemCase{"EasyAt75", 0, 75, 1}, ItemCase{"EasyAt76", 0, 76, 0},
                                           ItemCase{"HardAt50", 1, 50, 1}, ItemCase{"HardAt51", 1, 51, 0},
                                           ItemCase{"MediumAt60", 2, 60, 1}, ItemCase{"MediumAt61", 2, 61, 0},
                                           ItemCase{"HardestAt50", 3, 50, 1}, ItemCase{"HardestAt51", 3, 51, 0}),
                         CaseName());

TEST_F(GameUpdate, GameOverParksThePlayerAndExplodesEveryFrame) {
    PlacePlayer(300.0f, 200.0f);
    game.TEST_SetHealth(0);
    game.Update(player);
    EXPECT_EQ(game.IsGameOver(), 1);
    ASSERT_EQ(game.GetExplosions().size(), 1u);
    EXPECT_EQ(game.GetExplosions().front()->GetPosition().x, 300.0f);
    EXPECT_EQ(game.GetExplosions().front()->GetPosition().y, 200.0f);
    EXPECT_EQ(player.GetPosition().x, 1024.0f);
    EXPECT_EQ(player.GetPosition().y, 768.0f);
}

// Spawning: at a frame rate of 2 a one-in-fps chance comes on an odd draw;
// the generator restarted at 1 draws 41 first. Every rule but the one under
// test is kept from drawing by a full list (or the level, or full health).
struct SpawnCase {
    const char* name;
    int level;
    int asteroids;  // large asteroids present; -1: fill to the limit
    int fighters;   // -1: fill to the limit
    int ships;
    std::size_t expectedAsteroids;
    std::size_t expectedEnemies;
};

void PrintTo(const SpawnCase& c, std::ostream* out) { *out << c.name; }

class GameSpawn : public GameUpdate, public ::testing::WithParamInterface<SpawnCase> {};

TEST_P(GameSpawn, ComesOnlyWhileTheLevelsLimitIsNotReached) {
    const SpawnCase& c = GetParam();
    SetFramerate(2);
    game.TEST_SetLevel(c.level);
    const int asteroids = c.asteroids < 0 ? 2 * c.level : c.asteroids;
    const int fighters = c.fighters < 0 ? 2 * c.level : c.fighters;
    // Objects in the middle of the screen, so that none leaves in this frame.
    for (int i = 0; i < asteroids; ++i) {
        game.CreateAsteroid();
        Last(game.GetAsteroids())->SetPosition(100.0f + 10 * i, 200.0f);
    }
    for (int i = 0; i < fighters + c.ships; ++i) {
        game.CreateEnemy(i < fighters ? Game::kFighter : Game::kEnemyShip);
        Last(game.GetEnemies())->SetPosition(100.0f + 10 * i, 100.0f);
    }
    crt::srand(1);
    game.Update(player);
    EXPECT_EQ(game.GetAsteroids().size(), c.expectedAsteroids);
    EXPECT_EQ(game.GetEnemies().size(), c.expectedEnemies);
}

INSTANTIATE_TEST_SUITE_P(GameLimits, GameSpawn,
                         ::testing::Values(SpawnCase{"AsteroidBelowLimit", 1, 1, -1, 0, 2, 2},
                                           SpawnCase{"AsteroidAtLimit", 1, 2, -1, 0, 2, 2},
                                           SpawnCase{"AsteroidLimitGrowsWithLevel", 3, 5, -1, 0, 6, 6},
                                           SpawnCase{"FighterBelowLimit", 1, -1, 1, 0, 2, 2},
                                           SpawnCase{"FighterAtLimit", 1, -1, 2, 0, 2, 2},
                                           SpawnCase{"NoShipBelowLevelTen", 9, -1, -1, 0, 18, 18},
                                           SpawnCase{"ShipAtLevelTen", 10, -1, -1, 0, 20, 21},
                                           SpawnCase{"ExistingShipCountsAtLevelTen", 10, -1, -1, 1, 20, 21},
                                           SpawnCase{"ShipAtLevelTwelveBelowThree", 12, -1, -1, 2, 24, 27},
                                           SpawnCase{"NoShipAtLevelTwelveWithThree", 12, -1, -1, 3, 24, 27}),
                         CaseName());

TEST_F(GameUpdate, SplitPiecesCountAgainstTheAsteroidLimit) {
    SetFramerate(2);
    for (int i = 0; i < 2; ++i) {
        game.CreateEnemy(Game::kFighter);
        Last(game.GetEnemies())->SetPosition(100.0f + 10 * i, 100.0f);
    }
    game.CreateSmallAsteroid(500.0f, 100.0f);
    crt::srand(1);
    game.Update(player);
    EXPECT_EQ(game.GetAsteroids().size(), 4u);  // four pieces, no new large one
}

TEST_F(GameUpdate, AtAFrameRateOfOneOnlyItemsSpawn) {
    game.TEST_SetHealth(10);
    int itemsSeen = 0;
    for (int frame = 0; frame < 200; ++frame) {
        const std::size_t before = game.GetItems().size();
        game.Update(player);
        if (game.GetItems().size() > before) ++itemsSeen;
        ASSERT_TRUE(game.GetAsteroids().empty()) << "frame " << frame;
        ASSERT_TRUE(game.GetEnemies().empty()) << "frame " << frame;
    }
    EXPECT_GT(itemsSeen, 10);
    // Items that fell past the bottom edge have left the world.
    for (const Sprite* item : game.GetItems()) EXPECT_LT(item->GetPosition().y, 768.0f + 250.0f);
}

TEST_F(GameUpdate, RemovingNeighboursMidPassMovesEveryOtherObjectOnce) {
    // Enemy shots: at or below the bottom edge they leave, the others fall
    // 500 pixels (fps 1).
    const float start[] = {768.0f, 800.0f, 10.0f, 900.0f, 20.0f, 30.0f, 768.0f};
    for (float y : start) {
        game.CreateEnemyShot(0, 0);
        Last(game.GetEnemyShots())->SetPosition(50.0f, y);
    }
    game.Update(player);
    std::vector<float> ys;
    for (const Sprite* shot : game.GetEnemyShots()) ys.push_back(shot->GetPosition().y);
    EXPECT_EQ(ys, (std::vector<float>{510.0f, 520.0f, 530.0f}));
}

// Enemy shots leave once their top reaches the screen's height, not when
// their bottom does: one whose top lies above 768 falls on.
TEST_F(GameUpdate, EnemyShotsLeaveAtTheScreensHeightNotAtTheirOwnHeightAboveIt) {
    SetFramerate(50);
    game.CreateEnemyShot(0, 0);
    Sprite* first = Last(game.GetEnemyShots());
    const float height = static_cast<float>(first->GetHeight());
    ASSERT_GT(height, 2.0f);
    const float start[] = {768.0f - height, 768.0f - height + 1.0f, 767.5f, 768.0f, 768.5f};
    first->SetPosition(50.0f, start[0]);
    for (size_t i = 1; i < std::size(start); ++i) {
        game.CreateEnemyShot(0, 0);
        Last(game.GetEnemyShots())->SetPosition(50.0f + 60.0f * i, start[i]);
    }
    game.Update(player);
    std::vector<float> ys;
    for (const Sprite* shot : game.GetEnemyShots()) ys.push_back(shot->GetPosition().y);
    // The first three fell 500 / 50 pixels; the two at or below 768 left.
    EXPECT_EQ(ys, (std::vector<float>{768.0f - height + 10.0f, 768.0f - height + 11.0f, 777.5f}));
}

// A shot low in the bottom rows can still hit a player at the bottom edge.
TEST_F(GameUpdate, AnEnemyShotInTheBottomRowsStillHitsThePlayerThere) {
    SetFramerate(100);
    PlacePlayer(500.0f, 768.0f - player.GetHeight());
    game.CreateEnemyShot(0, 0);
    Sprite* shot = Last(game.GetEnemyShots());
    const float top = 768.0f - shot->GetHeight() + 1.0f;
    shot->SetPosition(510.0f, top);
    ASSERT_LT(top + 500.0f / 100, player.GetPosition().y + player.GetHeight() * 0.8f)
        << "the shot's box should reach into the player's";
    crt::srand(1);  // no spawn chance comes at 100 frames a second
    game.Update(player);
    EXPECT_EQ(game.GetHealth(), 90);
    EXPECT_TRUE(game.GetEnemyShots().empty());
}

TEST_F(GameUpdate, AsteroidsTouchingASideLeaveBeforeTheyMove) {
    SetFramerate(50);
    game.CreateSmallAsteroid(0, 0);
    const int width = Last(game.GetAsteroids())->GetWidth();
    const float xs[] = {0.0f, -3.0f, 100.0f, static_cast<float>(1024 - width), 200.0f};
    game.Release();
    for (float x : xs) {
        game.CreateSmallAsteroid(x, 100.0f);
    }
    game.Update(player);
    // Each surviving piece moved by its own speed / 50 exactly once.
    ASSERT_EQ(game.GetAsteroids().size(), 8u);
    for (const Sprite* piece : game.GetAsteroids()) {
        const float x0 = piece->GetPosition().x - piece->GetSpeedX() / 50;
        EXPECT_TRUE(std::fabs(x0 - 100.0f) < 1e-3f || std::fabs(x0 - 200.0f) < 1e-3f) << x0;
        EXPECT_FLOAT_EQ(piece->GetPosition().y, 100.0f + piece->GetSpeedY() / 50);
    }
}

TEST_F(GameUpdate, AHealthItemWhollyBelowTheScreenLeavesTheWorld) {
    const float ys[] = {768.0f, 767.5f, 5000.0f, 300.0f};
    for (float y : ys) {
        game.CreateItem(Game::kHealthItem);
        Last(game.GetItems())->SetPosition(500.0f, y);
    }
    game.Update(player);
    std::vector<float> left;
    for (const Sprite* item : game.GetItems()) left.push_back(item->GetPosition().y);
    EXPECT_EQ(left, (std::vector<float>{1017.5f, 550.0f}));  // each moved 250 once
    game.Update(player);
    ASSERT_EQ(game.GetItems().size(), 1u);  // the one past the edge went next
}

// Enemy-ship steering: ship and player positions, and the speed set.
struct SteerCase {
    const char* name;
    float shipX, shipY, playerX, playerY;
    float expectedSpeedX;
};

void PrintTo(const SteerCase& c, std::ostream* out) { *out << c.name; }

class GameSteer : public GameUpdate, public ::testing::WithParamInterface<SteerCase> {};

// The player has no frame here, so it touches nothing and the ship stays.
TEST_P(GameSteer, TowardsThePlayerAtMost200) {
    const SteerCase& c = GetParam();
    Sprite ghost;
    ghost.Init(world.Device(), &res, 1.0f);
    ghost.SetPosition(c.playerX, c.playerY);
    SetFramerate(100);
    game.CreateEnemy(Game::kEnemyShip);
    Sprite* ship = Last(game.GetEnemies());
    ship->SetPosition(c.shipX, c.shipY);
    game.Update(ghost);
    ASSERT_EQ(game.GetEnemies().size(), 1u);
    EXPECT_FALSE(std::isnan(ship->GetSpeedX()));
    EXPECT_NEAR(ship->GetSpeedX(), c.expectedSpeedX, 1e-3f);
    EXPECT_EQ(ship->GetSpeedY(), 300.0f);
    EXPECT_NEAR(ship->GetPosition().x, c.shipX + c.expectedSpeedX / 100, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(GameShips, GameSteer,
                         // The first step divides by the factory's vertical speed of 400.
                         ::testing::Values(SteerCase{"RightAndDown", 400, 100, 500, 400, 100.0f / (300.0f / 400.0f)},
                                           SteerCase{"LeftAndDown", 400, 100, 300, 400, -100.0f / (300.0f / 400.0f)},
                                           SteerCase{"CappedAt200", 400, 100, 900, 200, 200.0f},
                                           SteerCase{"LevelWithThePlayer", 400, 300, 600, 300.9f, 200.0f},
                                           SteerCase{"LevelToTheLeft", 400, 300, 100, 300, -200.0f},
                                           SteerCase{"RightAbove", 400, 100, 400.5f, 500, 0.0f},
                                           SteerCase{"OnThePlayer", 400, 300, 400, 300, 0.0f}),
                         CaseName());

TEST_F(GameUpdate, AFighterFiresAtOnceAndThenEveryTwoSecondsOfFrames) {
    SetFramerate(4);
    // Two fighters, the limit of level 1, so that no third one comes; slow,
    // so that they stay on the screen.
    for (float x : {300.0f, 600.0f}) {
        game.CreateEnemy(Game::kFighter);
        Last(game.GetEnemies())->SetPosition(x, 10.0f);
        Last(game.GetEnemies())->SetSpeed(0.0f, 10.0f);
    }
    Sprite* fighter = game.GetEnemies().front();
    std::vector<int> firedAt;
    for (int frame = 0; frame < 17; ++frame) {
        const std::size_t before = game.GetEnemyShots().size();
        const D3DXVECTOR2 from = fighter->GetPosition();
        game.Update(player);
        ASSERT_EQ(game.GetEnemies().size(), 2u);
        if (game.GetEnemyShots().size() > before) {
            firedAt.push_back(frame);
            ASSERT_EQ(game.GetEnemyShots().size(), before + 2);
            // From where the fighter was before its move, then one step down.
            const Sprite* shot = *std::prev(game.GetEnemyShots().end(), 2);
            EXPECT_EQ(shot->GetPosition().x, from.x + 48.0f);
            EXPECT_EQ(shot->GetPosition().y, from.y + 128.0f + 500.0f / 4);
        }
    }
    EXPECT_EQ(firedAt, (std::vector<int>{0, 8, 16}));
}

// A shot put on a target: score, explosions, and what is left.
struct HitCase {
    const char* name;
    std::function<Sprite*(Game&)> create;
    int expectedScore;
    std::size_t expectedExplosions;
    std::size_t expectedAsteroids;
};

void PrintTo(const HitCase& c, std::ostream* out) { *out << c.name; }

class GameHit : public GameUpdate, public ::testing::WithParamInterface<HitCase> {};

TEST_P(GameHit, ScoresByTarget) {
    const HitCase& c = GetParam();
    SetFramerate(60);
    c.create(game)->SetPosition(300.0f, 300.0f);
    game.CreateShot(0, 0);
    Last(game.GetShots())->SetPosition(310.0f, 310.0f);
    crt::srand(1);  // no spawn chance comes at 60 frames a second
    game.Update(player);
    EXPECT_EQ(game.GetScore(), c.expectedScore);
    EXPECT_EQ(game.GetExplosions().size(), c.expectedExplosions);
    EXPECT_EQ(game.GetAsteroids().size(), c.expectedAsteroids);
    EXPECT_TRUE(game.GetShots().empty());
    // A target enemy is gone; a new one may have come in at the top edge.
    for (const Sprite* enemy : game.GetEnemies()) EXPECT_LT(enemy->GetPosition().y, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(GameTargets, GameHit,
                         ::testing::Values(HitCase{"LargeAsteroidSplits", NewLarge, 100, 0, 4},
                                           HitCase{"SmallAsteroid",
                                                   [](Game& g) {
                                                       g.CreateSmallAsteroid(300, 300);
                                                       return g.GetAsteroids().front();
                                                   },
                                                   250, 1, 3},
                                           HitCase{"Fighter", NewFighter, 150, 1, 0},
                                           // Hit points left after the shot: both go, unexploded, for nothing.
                                           HitCase{"FighterOutlastingTheShot",
                                                   [](Game& g) {
                                                       Sprite* fighter = NewFighter(g);
                                                       fighter->SetHitPoints(21);
                                                       return fighter;
                                                   },
                                                   0, 0, 0},
                                           HitCase{"FighterWithJustTheShotsDamage",
                                                   [](Game& g) {
                                                       Sprite* fighter = NewFighter(g);
                                                       fighter->SetHitPoints(20);
                                                       return fighter;
                                                   },
                                                   150, 1, 0},
                                           HitCase{"EnemyShip", NewShip, 250, 1, 0}),
                         CaseName());

}  // namespace

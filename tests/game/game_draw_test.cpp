/*
 * Checks the order in which Game::Draw paints its object lists, using a world whose every frame
 * image is a plain 32 x 32 square, one colour per family. SetUp writes those images into a fresh
 * temporary run directory before the base set-up runs. Each test then places objects, clears the
 * back buffer to opaque black, draws, and reads single pixels to see which list ended on top.
 */
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>

#include "game/game.h"
#include "game/game_world.h"
#include "temp_directory.h"

namespace {

// Every family drawn in one plain colour, 32 x 32, so overlaps can be told
// apart in the back buffer.
class GameSolidWorld : public gameworld::GameWorld {
protected:
    // The base fixture takes its run directory from here, so the game's image paths resolve under
    // the temporary root built in SetUp.
    std::string RunDirectory() const override { return root; }

    void SetUp() override {
        root = tempdir::Make("v3_solid");
        ASSERT_NE(root, "");
        // create_directory makes one level only, so each parent (GFX) is listed before its
        // children, and it returns false for an existing directory, which the assertion catches.
        for (const char* dir : {"/bin", "/GFX", "/GFX/PHOTON", "/GFX/ASTEROID", "/GFX/ASTEROIDSMALL", "/GFX/EXPLOSION",
                                "/GFX/ENEMY", "/GFX/ITEMS"}) {
            ASSERT_TRUE(std::filesystem::create_directory(root + dir)) << dir;
        }
        for (const gameworld::Family& family : gameworld::WorldFamilies()) {
            const std::string prefix = "..//";
            // Every frame number from first to last inclusive gets its own file.
            for (int n = family.first; n <= family.last; ++n) {
                // The pattern's leading prefix is cut off by its length, leaving a path that is
                // appended to the root.
                std::string relative = gameworld::Format(family.pattern, n).substr(prefix.size());
                ASSERT_TRUE(testworld::WriteSolidPng(root + "/" + relative, 32, 32, ColourOf(family.pattern)));
            }
        }
        // Runs only after every image file exists on disk.
        GameWorld::SetUp();
    }

    // The first matching word wins, so the order of the checks decides any pattern that contains
    // several of them; anything unmatched gets the last colour.
    static uint32_t ColourOf(const std::string& pattern) {
        if (pattern.find("PHOTON") != std::string::npos) return 0xFFFF0000;
        if (pattern.find("ASTEROID") != std::string::npos) return 0xFF00FF00;
        if (pattern.find("SHOT") != std::string::npos) return 0xFFFFFF00;
        if (pattern.find("FIGHTER") != std::string::npos) return 0xFF0000FF;
        if (pattern.find("ENEMY") != std::string::npos) return 0xFF0000FF;
        if (pattern.find("health") != std::string::npos) return 0xFFFF00FF;
        return 0xFF00FFFF;  // explosions
    }

    std::string root;
};

struct Layer {
    const char* name;
    std::function<void(Game&)> create;
    std::function<Sprite*(const Game&)> latest;
    uint32_t drawnColour;  // the family colour darkened by 0xBB / 0xFF
};

// The six lists, lowest first.
const std::array<Layer, 6>& Layers() {
    // A function-local static, so the table and its lambdas are built once, on the first call.
    static const std::array<Layer, 6> layers = {{
        {"shot", [](Game& g) { g.CreateShot(0, 0); }, [](const Game& g) { return g.GetShots().back(); }, 0xFFBB0000},
        {"asteroid", [](Game& g) { g.CreateAsteroid(); }, [](const Game& g) { return g.GetAsteroids().back(); },
         0xFF00BB00},
        {"enemy", [](Game& g) { g.CreateEnemy(Game::kEnemyShip); }, [](const Game& g) { return g.GetEnemies().back(); },
         0xFF0000BB},
        {"enemy shot", [](Game& g) { g.CreateEnemyShot(0, 0); }, [](const Game& g) { return g.GetEnemyShots().back(); },
         0xFFBBBB00},
        {"item", [](Game& g) { g.CreateItem(Game::kHealthItem); }, [](const Game& g) { return g.GetItems().back(); },
         0xFFBB00BB},
        {"explosion", [](Game& g) { g.CreateExplosion(0, 0, 1.0f); },
         [](const Game& g) { return g.GetExplosions().back(); }, 0xFF00BBBB},
    }};
    return layers;
}

TEST_F(GameSolidWorld, LaterListsAreDrawnOverEarlierOnes) {
    // Every pair with lower below upper, fifteen for six layers, each in its own fresh Game so
    // that no earlier pair's objects remain.
    for (std::size_t lower = 0; lower < Layers().size(); ++lower) {
        for (std::size_t upper = lower + 1; upper < Layers().size(); ++upper) {
            SCOPED_TRACE(std::string(Layers()[upper].name) + " over " + Layers()[lower].name);
            Game pair;
            pair.Init(world.Device(), &res, &world.graphics, &difficulty);
            // Created in the opposite order, so creation order cannot decide.
            for (std::size_t layer : {upper, lower}) {
                Layers()[layer].create(pair);
                // Both objects sit at (200, 200), so their 32 x 32 squares overlap wholly and
                // pixel (204, 204) lies inside both.
                Layers()[layer].latest(pair)->SetPosition(200.0f, 200.0f);
            }
            world.graphics.SetClearColor(0xFF000000);
            world.graphics.BeginScene();
            pair.Draw();
            EXPECT_EQ(world.Pixel(204, 204), Layers()[upper].drawnColour);
        }
    }
}

// Release frees the player's shots, so the shot at x 500 leaves the black clear colour, while the
// fighter and the enemy shot keep their darkened colours.
TEST_F(GameSolidWorld, AfterReleaseEnemiesAndEnemyShotsAreStillDrawn) {
    game.CreateEnemy(Game::kFighter);
    Last(game.GetEnemies())->SetPosition(100, 100);
    game.CreateEnemyShot(0, 0);
    Last(game.GetEnemyShots())->SetPosition(300, 100);
    game.CreateShot(0, 0);
    Last(game.GetShots())->SetPosition(500, 100);
    game.Release();
    world.graphics.SetClearColor(0xFF000000);
    world.graphics.BeginScene();
    game.Draw();
    EXPECT_EQ(world.Pixel(104, 104), 0xFF0000BBu);
    EXPECT_EQ(world.Pixel(304, 104), 0xFFBBBB00u);
    EXPECT_EQ(world.Pixel(504, 104), 0xFF000000u);
}

}  // namespace

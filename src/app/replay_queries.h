// What the replays ask of the game (main.cpp hands these to the platform):
// the score a replay's file is named after, and a hash of the world that a
// replay keeps along the way, so that playback on a game whose rules differ
// is caught where it goes apart. Both only read: asking changes nothing.
#pragma once

#include <cstdint>

// The score now.
int ReplayScore();

// A hash of the game's state now: score, health, level, the game-over flag,
// the difficulty, the player's place, and every world object's place, list
// by list.
uint32_t ReplayStateHash();

// What the replays ask of the game (the process entries hand these to the
// platform): the score a replay's file is named after, a hash of the world
// that a replay keeps along the way, so that playback on a game whose rules
// differ is caught where it goes apart, and the game's whole state between
// two frames, from which a replay's game begins. The first three only read:
// asking changes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The score now.
int ReplayScore();

// A hash of the game's whole state now, all SaveGameState holds: whatever
// part of it goes apart, the next check sees.
uint32_t ReplayStateHash();

// The hash of the replays of the earlier format: score, health, level, the
// game-over flag, the difficulty, the player's place, and every world
// object's place, list by list.
uint32_t ReplayPlacesHash();

// Everything the game carries from one frame to the next (the world, the
// ship, the frame clock, the random generator, the difficulty, the screen's
// counters), as bytes the same on every system.
std::vector<uint8_t> SaveGameState();

// Puts the game into the state SaveGameState gave (the game started up, its
// images loaded); false when the bytes hold no such state or name an image
// this game lacks.
bool LoadGameState(const uint8_t* data, size_t size);

// The version of the game's rules: the one number a replay names to say
// which game recorded it. Changed whenever anything changes what a game
// does with its inputs (the world's rules, the ship's control, the frame
// loop, what the game's state holds): a replay of other rules is refused
// before it plays. The replay kept in the tests for this version must play
// to its log byte for byte in every build that claims it.
#pragma once

#include <cstdint>

inline constexpr uint32_t kRulesVersion = 1;

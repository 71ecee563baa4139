// Hearing the game in a recording of its sound server: the player's shot,
// found by its opening zap, and the loudest sample of a stretch. Shared by
// the sound tests of the Linux program and of the Windows program.
#pragma once

#include <cstddef>
#include <vector>

namespace e2e {

// Where the recording [from, to), mono at rate, holds the shot: the starts
// at which it matches the player's shot as the build wrote it closely
// (normalised correlation above 0.6), at least 150 ms apart.
std::vector<size_t> FindShots(const std::vector<float>& recording, int rate, size_t from, size_t to);

// The largest magnitude in recording [from, to).
float Loudest(const std::vector<float>& recording, size_t from, size_t to);

}  // namespace e2e

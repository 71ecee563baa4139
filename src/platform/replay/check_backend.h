// The screen of a replay being checked: a window that is only a flag, no
// events of its own, frames presented nowhere, no sound and nothing
// painted (Backend::Paints), so that the game runs as fast as its update.
// The game's inputs all come from the replay (game_player.h).
#pragma once

#include <memory>

#include "platform/api/backend.h"

namespace platform {

// A backend for checking a replay.
std::shared_ptr<Backend> CreateCheckBackend();

}  // namespace platform

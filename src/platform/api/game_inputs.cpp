#include "platform/api/game_inputs.h"

#include <utility>

namespace platform {
namespace {

// Never destroyed, like the backend's slot: the globals' destructors at
// exit still read the clocks through it.
std::shared_ptr<GameInputs>& Slot() {
    static auto* installed = new std::shared_ptr<GameInputs>();
    return *installed;
}

}  // namespace

void InstallGameInputs(std::shared_ptr<GameInputs> inputs) { Slot() = std::move(inputs); }

GameInputs* InstalledGameInputs() { return Slot().get(); }

}  // namespace platform

#include "platform/api/backend.h"

#include <utility>

#include "platform/api/game_inputs.h"
#include "platform/api/win32_internal.h"

namespace platform {
namespace {

// Made on first use and never destroyed: the game's globals are destroyed
// after main returns, in an order across files that nobody controls, and a
// destructor that still reads a clock must find the slot intact. Windows and
// devices hold their own shared_ptr to the backend they were made with.
std::shared_ptr<Backend>& Slot() {
    static auto* installed = new std::shared_ptr<Backend>();
    return *installed;
}

}  // namespace

int64_t Backend::CounterNanoseconds() { return CoarseCounterNanoseconds(MonotonicNanoseconds()); }

DWORD Backend::Milliseconds() { return BootMilliseconds(); }

void InstallBackend(std::shared_ptr<Backend> backend) {
    Slot() = std::move(backend);
    // A new backend is a new session: inputs recorded or answered for the
    // last one have no part in it.
    InstallGameInputs(nullptr);
    ResetWindowSession();
}

std::shared_ptr<Backend> InstalledBackend() { return Slot(); }

}  // namespace platform

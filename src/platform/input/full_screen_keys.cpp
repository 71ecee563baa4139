#include "platform/input/full_screen_keys.h"

namespace platform {
namespace {

constexpr int kReturnKey = 0x0D;  // Enter, the main one and the keypad's
constexpr int kF11Key = 0x7A;

}  // namespace

KeyRoute RouteKeyboardChange(const KeyChange& change, bool altHeld) {
    if (!change.down) return KeyRoute::Game;
    const bool altEnter = change.virtualKey == kReturnKey && altHeld;
    if (!altEnter && change.virtualKey != kF11Key) return KeyRoute::Game;
    return change.repeat ? KeyRoute::Dropped : KeyRoute::FullScreenSwitch;
}

}  // namespace platform

// Alt+Enter and F11 switch the window between full screen and a window on
// every desktop. The keys belong to the platform, not the game: neither
// their key-downs nor their held state reach it (Enter with Alt is a system
// key on Windows, and F11 meant nothing to the game). Each backend asks here
// before a keyboard change goes on to ApplyKeyChange.
#pragma once

#include "platform/input/key_change.h"

namespace platform {

// Where one change of a keyboard key goes.
enum class KeyRoute {
    Game,              // to the game: ApplyKeyChange
    FullScreenSwitch,  // the window switches between full screen and a window; the game sees nothing
    Dropped,           // an auto-repeat of the switch's key: nobody's
};

// The route of a keyboard change, with Alt held (altHeld) or not. A key-up
// always reaches the game: an Enter held before Alt went down is let go.
KeyRoute RouteKeyboardChange(const KeyChange& change, bool altHeld);

}  // namespace platform

#include <gtest/gtest.h>

#include "platform/api/win32.h"
#include "platform/input/full_screen_keys.h"

namespace {

using platform::KeyChange;
using platform::KeyRoute;
using platform::RouteKeyboardChange;

constexpr int kReturn = 0x0D;
constexpr int kF11 = 0x7A;

struct Case {
    const char* what;
    KeyChange change;
    bool alt;
    KeyRoute route;
};

// Every backend asks here: one table holds the rule for all of them.
const Case kCases[] = {
    {"F11 switches", {kF11, true, false}, false, KeyRoute::FullScreenSwitch},
    {"F11 with Alt switches", {kF11, true, false}, true, KeyRoute::FullScreenSwitch},
    {"a held F11 switches once", {kF11, true, true}, false, KeyRoute::Dropped},
    {"Alt+Enter switches", {kReturn, true, false}, true, KeyRoute::FullScreenSwitch},
    {"a held Alt+Enter switches once", {kReturn, true, true}, true, KeyRoute::Dropped},
    {"Enter alone is the game's", {kReturn, true, false}, false, KeyRoute::Game},
    {"an Enter let go with Alt held is the game's", {kReturn, false, false}, true, KeyRoute::Game},
    {"F11 let go is the game's", {kF11, false, false}, false, KeyRoute::Game},
    {"Space with Alt is the game's", {VK_SPACE, true, false}, true, KeyRoute::Game},
    {"F1 is the game's", {VK_F1, true, false}, false, KeyRoute::Game},
    {"Escape with Alt is the game's", {VK_ESCAPE, true, false}, true, KeyRoute::Game},
};

TEST(FullScreenKeys, AltEnterAndF11SwitchOnceAndNeverReachTheGame) {
    for (const Case& c : kCases) {
        EXPECT_EQ(RouteKeyboardChange(c.change, c.alt), c.route) << c.what;
    }
}

}  // namespace

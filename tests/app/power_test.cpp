// The screen kept on and the timer made fine, decided once above the
// backends: the screen stays on only while a game is played and runs, the
// timer is fine only while frames run; a backend is told each change, before
// the paused loop sleeps, and everything is let go with the window.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <vector>

#include "app/app_fixture.h"
#include "app/win_main.h"
#include "case_name.h"
#include "platform/api/pause.h"
#include "platform/api/power.h"

namespace platform {
void PrintTo(const PowerRequest& r, std::ostream* out) {
    *out << "{screenOn " << r.screenOn << ", fineTimer " << r.fineTimer << "}";
}
void PrintTo(const HeadlessBackend::PowerChange& c, std::ostream* out) {
    *out << "after " << c.presents << " presents ";
    PrintTo(c.request, out);
}
}  // namespace platform

namespace {

using platform::PowerRequest;

constexpr PowerRequest kNothing{false, false};
constexpr PowerRequest kFramesOnly{false, true};
constexpr PowerRequest kPlaying{true, true};

bool played = false;
bool Played() { return played; }

struct RuleCase {
    const char* name;
    bool windowOpen;
    bool played;
    unsigned clockHolds;  // StoppableClock reasons holding the game's clock
    PowerRequest expected;
};

void PrintTo(const RuleCase& c, std::ostream* out) { *out << c.name; }

class PowerRuleTest : public ::testing::TestWithParam<RuleCase> {};

TEST_P(PowerRuleTest, ScreenOnOnlyInPlayThatRunsTimerFineWhileFramesRun) {
    const RuleCase& c = GetParam();
    platform::ResetPause();
    played = c.played;
    platform::SetPlayQuery(&Played);
    for (unsigned reason : {platform::StoppableClock::kPaused, platform::StoppableClock::kHidden}) {
        platform::GameClock().Hold(reason, (c.clockHolds & reason) != 0, 0);
    }
    EXPECT_EQ(platform::PowerRequestNow(c.windowOpen), c.expected);
}

constexpr unsigned kPaused = platform::StoppableClock::kPaused;
constexpr unsigned kHidden = platform::StoppableClock::kHidden;

INSTANTIATE_TEST_SUITE_P(States, PowerRuleTest,
                         ::testing::Values(RuleCase{"StartScreen", true, false, 0, kFramesOnly},
                                           RuleCase{"Playing", true, true, 0, kPlaying},
                                           RuleCase{"PlayPaused", true, true, kPaused, kNothing},
                                           RuleCase{"PlayOnAHiddenPage", true, true, kHidden, kNothing},
                                           RuleCase{"StartScreenOnAHiddenPage", true, false, kHidden, kNothing},
                                           RuleCase{"NoWindow", false, true, 0, kNothing}),
                         CaseName());

// The first request is told whatever it asks, also where it asks nothing
// (a game started on a hidden page, a window gone at once): a system may
// hold its own setting from before; only changes are told after it.
TEST(PowerFirstRequestTest, IsToldAlsoWhenItAsksNothing) {
    struct Start {
        const char* name;
        unsigned clockHolds;
        bool windowOpen;
    };
    for (const Start& start : {Start{"hidden", kHidden, true}, Start{"no window", 0, false}}) {
        SCOPED_TRACE(start.name);
        platform::ResetPause();
        platform::ResetPowerRequest();
        played = false;
        platform::SetPlayQuery(&Played);
        platform::GameClock().Hold(kHidden, (start.clockHolds & kHidden) != 0, 0);
        platform::HeadlessBackend backend;
        platform::UpdatePowerRequest(backend, start.windowOpen);
        platform::UpdatePowerRequest(backend, start.windowOpen);
        using Change = platform::HeadlessBackend::PowerChange;
        EXPECT_EQ(backend.PowerChanges(), (std::vector<Change>{{0, kNothing}}));
        platform::GameClock().Hold(kHidden, false, 0);
    }
    platform::SetPlayQuery(nullptr);
    platform::ResetPowerRequest();
}

// A whole game on the headless backend: the start screen, Space, P and P,
// the player away and back with P, then Escape.
class PowerGameTest : public AppFixture {};

TEST_F(PowerGameTest, EachChangeIsToldOnceAsTheGameGoes) {
    platform::SetPlayQuery(&IsGamePlayed);
    DriveFrames([&](uint64_t frame) {
        if (frame == 5) backend->QueueKeyDown(VK_SPACE);
        if (frame == 20) backend->QueueKeyDown('P');
        if (frame == 30) backend->QueuePlayerAway();
        if (frame == 40) backend->QueueKeyDown(VK_ESCAPE);
    });
    backend->SetWaitHook([&](platform::HeadlessBackend& b, uint64_t wait) {
        // The paused loop sleeps only once the screen may sleep too.
        EXPECT_EQ(b.PowerChanges().back().request, kNothing) << "wait " << wait;
        b.AdvanceCounter(kFrameNs);
        b.QueueKeyDown('P');
    });
    ASSERT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    using Change = platform::HeadlessBackend::PowerChange;
    EXPECT_EQ(backend->PowerChanges(), (std::vector<Change>{{0, kFramesOnly},
                                                            {5, kPlaying},
                                                            {20, kNothing},
                                                            {20, kPlaying},
                                                            {30, kNothing},
                                                            {30, kPlaying},
                                                            {40, kNothing}}));
}

}  // namespace

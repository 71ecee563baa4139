// The input rules every backend shares, through the headless backend with a
// game always on: behind another window a pad counts for nothing; a pad's
// button or stick direction held through a let-go (the focus lost and back,
// a pause and its resume) counts only once let go; a pad pulled out lets go
// of its keys, one plugged in holding a button presses it; and the paused
// loop's waits.
#include "platform/input/player_input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/pause.h"
#include "platform/api/win32.h"
#include "platform/headless/headless_backend.h"

namespace {

using platform::NativeEvent;
using platform::PadButton;
using platform::PadReading;

PadReading Pressing(PadButton button) {
    PadReading reading;
    reading.Set(button, true);
    return reading;
}

PadReading Stick(float x, float y) {
    PadReading reading;
    reading.x = x;
    reading.y = y;
    return reading;
}

class SharedInput : public ::testing::Test {
protected:
    void SetUp() override {
        backend = platform::InstallHeadlessBackend();
        platform::SetPlayQuery(+[] { return true; });
    }
    void TearDown() override { platform::SetPlayQuery(nullptr); }

    // One pump of the backend, its events taken by the pause as the message
    // loop takes them; returns the virtual keys that went down.
    std::vector<int> Pump() {
        std::vector<NativeEvent> events;
        backend->PumpEvents(&events);
        std::vector<int> downs;
        for (const NativeEvent& event : events) {
            platform::TakePauseInput(event, *backend);
            if (event.type == NativeEvent::Type::KeyDown) downs.push_back(event.virtualKey);
        }
        return downs;
    }
    bool Held(int vk) { return (backend->QueryKeyState(vk) & 0x8000) != 0; }

    std::shared_ptr<platform::HeadlessBackend> backend;
};

TEST_F(SharedInput, BehindAnotherWindowAPadCountsForNothingAndWhatItHoldsWhenTheFocusReturnsWaitsForItsRelease) {
    backend->QueuePadReading(0, PadReading{});
    Pump();
    backend->QueuePlayerAway();
    Pump();
    ASSERT_TRUE(platform::IsPaused()) << "the player away pauses play";
    // Start (Pause in play), A and the stick, behind another window.
    PadReading busy = Pressing(PadButton::Start);
    busy.Set(PadButton::A, true);
    busy.x = -1.0f;
    backend->QueuePadReading(0, busy);
    EXPECT_TRUE(Pump().empty());
    EXPECT_TRUE(platform::IsPaused()) << "Start resumed a game the player is not looking at";
    for (int vk : {VK_PAUSE, VK_SPACE, VK_LEFT}) EXPECT_FALSE(Held(vk)) << vk;
    // Back, all still held: still nothing, for as long as they are held.
    backend->QueueFocusBack();
    EXPECT_TRUE(Pump().empty());
    EXPECT_TRUE(Pump().empty());
    EXPECT_TRUE(platform::IsPaused());
    for (int vk : {VK_PAUSE, VK_SPACE, VK_LEFT}) EXPECT_FALSE(Held(vk)) << vk;
    // Let go and pressed anew: Start resumes, the stick holds Left.
    backend->QueuePadReading(0, PadReading{});
    EXPECT_TRUE(Pump().empty());
    backend->QueuePadReading(0, busy);
    const std::vector<int> downs = Pump();
    EXPECT_NE(std::find(downs.begin(), downs.end(), VK_PAUSE), downs.end());
    EXPECT_FALSE(platform::IsPaused());
    EXPECT_TRUE(Held(VK_LEFT));
    EXPECT_TRUE(Held(VK_SPACE));
}

// Each pad input held through each kind of let-go: nothing when play goes
// on; pressed anew, its key.
TEST_F(SharedInput, AnInputHeldThroughALetGoCountsOnlyOnceLetGo) {
    struct Case {
        const char* what;
        PadReading held;
        int virtualKey;
    };
    const Case inputs[] = {
        {"the D-pad's left", Pressing(PadButton::DpadLeft), VK_LEFT},
        {"A", Pressing(PadButton::A), VK_SPACE},
        {"the stick pushed up", Stick(0.0f, -1.0f), VK_UP},
        {"the stick pushed right", Stick(1.0f, 0.0f), VK_RIGHT},
    };
    const char* letGos[] = {"focus lost and back", "paused and resumed"};
    for (const char* letGo : letGos) {
        for (const Case& c : inputs) {
            SCOPED_TRACE(std::string(letGo) + ", " + c.what);
            backend = platform::InstallHeadlessBackend();
            backend->QueuePadReading(1, c.held);
            EXPECT_EQ(Pump(), std::vector<int>{c.virtualKey}) << "a pad plugged in holding it presses it at once";
            ASSERT_TRUE(Held(c.virtualKey));
            if (std::string(letGo) == "focus lost and back") {
                backend->QueuePlayerAway();
                Pump();
                backend->QueueFocusBack();
            } else {
                backend->QueueKeyDown('P');
            }
            Pump();
            EXPECT_FALSE(Held(c.virtualKey));
            // Resumed by P (the pad's Start is not held here).
            backend->QueueKeyDown('P');
            Pump();
            ASSERT_FALSE(platform::IsPaused());
            EXPECT_TRUE(Pump().empty());
            EXPECT_FALSE(Held(c.virtualKey));
            backend->QueuePadReading(1, PadReading{});
            Pump();
            backend->QueuePadReading(1, c.held);
            EXPECT_EQ(Pump(), std::vector<int>{c.virtualKey});
            EXPECT_TRUE(Held(c.virtualKey));
            platform::ResetPause();
        }
    }
}

TEST_F(SharedInput, APadPulledOutLetsGoOfItsKeysAndOnlyOfItsOwn) {
    backend->QueuePadReading(0, Stick(1.0f, 0.0f));
    backend->QueuePadReading(3, Pressing(PadButton::DpadRight));
    Pump();
    ASSERT_TRUE(Held(VK_RIGHT));
    backend->QueuePadUnplugged(0);
    Pump();
    EXPECT_TRUE(Held(VK_RIGHT)) << "pad three still holds it";
    backend->QueuePadUnplugged(3);
    Pump();
    EXPECT_FALSE(Held(VK_RIGHT));
    // Plugged in again holding it, as a new pad: it counts at once.
    backend->QueuePadReading(0, Stick(1.0f, 0.0f));
    EXPECT_EQ(Pump(), std::vector<int>{VK_RIGHT});
}

TEST(PausedLoop, APadsStartIsFeltWithinAFrameOrTwoAndAPausedGameWithoutOneSleepsMostOfTheTime) {
    // With a pad: every 20 ms at most, as the pad's Start must resume at once.
    EXPECT_LE(platform::PausedWaitMs(true), 20);
    EXPECT_GT(platform::PausedWaitMs(true), 0);
    // Without: twice a second, no busier.
    EXPECT_EQ(platform::PausedWaitMs(false), 500);
}

}  // namespace

// The pause as the platform takes it from the keys, with a game always on:
// a key's auto-repeat neither pauses nor resumes, only a press does; and
// the game's clock leaves out every pause, however many there were.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/api/pause.h"
#include "platform/api/win32.h"
#include "platform/headless/headless_backend.h"

namespace {

using platform::NativeEvent;

// A headless backend with a game always on.
class PauseInPlay : public ::testing::Test {
protected:
    void SetUp() override {
        backend = platform::InstallHeadlessBackend();
        platform::SetPlayQuery(+[] { return true; });
    }
    void TearDown() override { platform::SetPlayQuery(nullptr); }

    void Take(const NativeEvent& event) { platform::TakePauseInput(event, *backend); }

    std::shared_ptr<platform::HeadlessBackend> backend;
};

class PauseKeys : public PauseInPlay, public ::testing::WithParamInterface<int> {};

// A held P or Pause repeats its key-down: the game must not flicker between
// paused and not for as long as the key is held.
TEST_P(PauseKeys, ARepeatNeitherPausesNorResumesOnlyAPressDoes) {
    const int key = GetParam();
    for (int n = 0; n < 3; ++n) Take(NativeEvent::KeyDown(key, true));
    EXPECT_FALSE(platform::IsPaused());
    Take(NativeEvent::KeyDown(key));
    EXPECT_TRUE(platform::IsPaused());
    for (int n = 0; n < 3; ++n) Take(NativeEvent::KeyDown(key, true));
    EXPECT_TRUE(platform::IsPaused());
    Take(NativeEvent::KeyDown(key));
    EXPECT_FALSE(platform::IsPaused());
    EXPECT_EQ(backend->PauseChanges(), (std::vector<bool>{true, false}));
}

INSTANTIATE_TEST_SUITE_P(Keys, PauseKeys, ::testing::Values('P', VK_PAUSE),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 'P' ? std::string("P") : std::string("Pause");
                         });

// Paused for 100 ns, then again for 50: the game's clock, read after both,
// has lost 150.
TEST_F(PauseInPlay, TheGamesClockLeavesOutEveryPause) {
    const auto counter = [] {
        LARGE_INTEGER value{};
        QueryPerformanceCounter(&value);
        return value.QuadPart;
    };
    const int64_t steps[][2] = {{1000, 'P'}, {1100, 'P'}, {1300, VK_PAUSE}, {1350, VK_PAUSE}};
    for (const auto& [at, key] : steps) {
        backend->SetCounter(at);
        Take(NativeEvent::KeyDown(static_cast<int>(key)));
    }
    EXPECT_FALSE(platform::IsPaused());
    backend->SetCounter(1400);
    EXPECT_EQ(counter(), 1400 - 150);
}

}  // namespace

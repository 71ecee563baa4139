// Pause in a whole game on the headless backend with a driven clock: while
// paused no frame runs and the game's clock stands still, so play goes on
// afterwards as if no time had passed; F1 still writes the last frame.
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/win_main.h"
#include "case_name.h"
#include "graphics/bmp_writer.h"
#include "platform/api/pause.h"
#include "screenshot_file.h"

namespace {

constexpr int64_t kSecondNs = 1000000000;
constexpr uint64_t kStartFrame = 5;    // Space starts a game
constexpr uint64_t kPauseFrame = 150;  // mid-way through a frame-rate window
constexpr uint64_t kLastFrame = 260;
constexpr int kPausedSeconds = 5;

// The BMP's pixels with the alpha byte set, as a reader sees the picture.
std::vector<uint8_t> OpaqueBmp(const std::vector<uint32_t>& frame) {
    std::vector<uint8_t> bmp(kShotFileSize);
    if (frame.size() != static_cast<size_t>(kShotWidth) * kShotHeight ||
        !EncodeBmp(frame.data(), kShotWidth, kShotWidth, kShotHeight, bmp.data())) {
        return {};
    }
    for (size_t i = kShotHeaderSize + 3; i < bmp.size(); i += 4) bmp[i] = 0xFF;
    return bmp;
}

struct PauseCase {
    const char* name;
    int pauseKey;  // the key-down that pauses; 0: the player is away
    int resumeKey;
};

void PrintTo(const PauseCase& c, std::ostream* out) { *out << c.name; }

// A whole game whose pause asks it whether a game is being played.
class PauseTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::SetPlayQuery(&IsGamePlayed);
    }
};

// The same, once for each way to pause.
class PauseControlTest : public PauseTest, public ::testing::WithParamInterface<PauseCase> {};

// Pauses in play (by key or by the player being away), waits five seconds
// of the driven clock, writes a screenshot with F1 and resumes; the ship
// flies right, Right held, from shortly before the pause to the end.
TEST_P(PauseControlTest, NoFrameRunsWhilePausedAndPlayGoesOnAsIfNoTimeHadPassed) {
    const PauseCase& param = GetParam();
    std::vector<float> shipX(kLastFrame + 1, 0.0f);
    std::vector<int> framerate(kLastFrame + 1, 0);
    size_t linesAtPause = 0;
    uint64_t presentsAtPause = 0;
    int scoreAtPause = -1;
    std::vector<uint32_t> frameAtPause;
    std::vector<uint64_t> waitsSeen;

    DriveFrames([&](uint64_t frame) {
        shipX[frame] = player.GetPosition().x;
        framerate[frame] = resManager.GetFramerate();
        if (frame == kStartFrame) backend->QueueKeyDown(VK_SPACE);
        if (frame == kPauseFrame - 12) backend->SetKeyHeld(VK_RIGHT, true);
        if (frame == kPauseFrame + 25) backend->SetKeyHeld(VK_RIGHT, false);
        if (frame == kPauseFrame) {
            ASSERT_FALSE(game.IsGameOver());
            if (param.pauseKey != 0) {
                backend->QueueKeyDown(param.pauseKey);
            } else {
                backend->QueuePlayerAway();
            }
            presentsAtPause = backend->PresentCount();
            scoreAtPause = game.GetScore();
            frameAtPause = backend->LastFrame();
        }
        if (frame == kLastFrame) backend->QueueKeyDown(VK_ESCAPE);
    });
    backend->SetWaitHook([&](platform::HeadlessBackend& b, uint64_t wait) {
        waitsSeen.push_back(wait);
        // The frame hook runs inside the present: its frame's last line
        // came after it. From the first wait on, nothing runs: no present,
        // no log line.
        if (wait == 0) linesAtPause = LogLines().size();
        EXPECT_EQ(b.PresentCount(), presentsAtPause);
        EXPECT_EQ(LogLines().size(), linesAtPause);
        // The sound holds with the picture.
        EXPECT_TRUE(b.SoundRecord().IsPaused());
        if (wait < static_cast<uint64_t>(kPausedSeconds)) {
            b.AdvanceCounter(kSecondNs);
            // Another window's key-up reached nobody: held keys were let go.
            EXPECT_EQ(GetAsyncKeyState(VK_RIGHT) & 0x8000, 0);
        }
        if (wait == 1) b.QueueKeyDown(VK_F1);
        if (wait == static_cast<uint64_t>(kPausedSeconds)) {
            b.SetKeyHeld(VK_RIGHT, true);
            b.QueueKeyDown(param.resumeKey);
        }
    });

    ASSERT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(backend->PresentCount(), kLastFrame);
    EXPECT_EQ(backend->PauseChanges(), (std::vector<bool>{true, false}));
    EXPECT_FALSE(backend->SoundRecord().IsPaused());
    // The waits ended only when resumed (one more for the F1 and resume wakes).
    ASSERT_GE(waitsSeen.size(), static_cast<size_t>(kPausedSeconds) + 1);

    // F1 while paused wrote the frame last presented before the pause.
    const std::vector<uint8_t> expected = OpaqueBmp(frameAtPause);
    ASSERT_FALSE(expected.empty());
    EXPECT_TRUE(ReadText(Screenshot(scoreAtPause)) == std::string(expected.begin(), expected.end()))
        << Screenshot(scoreAtPause);

    // The frame rate latched across the pause is the one before it (the
    // first window, with the start-up's tick, latched 61).
    for (uint64_t frame = kPauseFrame - 20; frame <= kLastFrame; ++frame) {
        EXPECT_EQ(framerate[frame], 60) << "frame " << frame;
    }
    // Every step of the ship, across the pause too, is one frame's step.
    const float step = shipX[kPauseFrame - 10] - shipX[kPauseFrame - 11];
    ASSERT_GT(step, 0.0f);
    for (uint64_t frame = kPauseFrame - 10; frame <= kPauseFrame + 20; ++frame) {
        EXPECT_NEAR(shipX[frame] - shipX[frame - 1], step, 0.01f) << "frame " << frame;
    }
}

INSTANTIATE_TEST_SUITE_P(Controls, PauseControlTest,
                         ::testing::Values(PauseCase{"PKey", 'P', 'P'}, PauseCase{"PauseKey", VK_PAUSE, VK_PAUSE},
                                           PauseCase{"PlayerAway", 0, 'P'}),
                         CaseName());

// On the start screen the pause controls do nothing and the player being
// away pauses nothing: the attract screen runs on, frame after frame.
TEST_F(PauseTest, NothingPausesOnTheStartScreen) {
    DriveFrames([&](uint64_t frame) {
        if (frame == 10) backend->QueueKeyDown('P');
        if (frame == 20) backend->QueueKeyDown(VK_PAUSE);
        if (frame == 30) backend->QueuePlayerAway();
        if (frame == 40) backend->QueueKeyDown(VK_ESCAPE);
    });
    // A wait while paused would abort here: no wait hook is set.
    ASSERT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(backend->PresentCount(), 40u);
    EXPECT_TRUE(backend->PauseChanges().empty());
}

// Escape while paused quits as always.
TEST_F(PauseTest, EscapeQuitsWhilePaused) {
    DriveFrames([&](uint64_t frame) {
        if (frame == kStartFrame) backend->QueueKeyDown(VK_SPACE);
        if (frame == 30) backend->QueueKeyDown('P');
        // Frames running on while paused would be a failure, not a hang.
        if (frame == 100) backend->QueueKeyDown(VK_ESCAPE);
    });
    backend->SetWaitHook([](platform::HeadlessBackend& b, uint64_t) { b.QueueKeyDown(VK_ESCAPE); });
    ASSERT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(backend->PresentCount(), 30u);
    EXPECT_EQ(LogLines().back(), " Objekt(e) Freigegeben");
}

}  // namespace

// A scripted game recorded through the recording backend over the headless
// one (in a child process: the game's globals serve one run), then played
// back from the file in this process: every frame, the log and the score
// must be the recording's. A rule changed during playback is caught at the
// second of the first state check after it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>

#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/win_main.h"
#include "app/world_bounds.h"
#include "platform/replay/playback_backend.h"
#include "platform/replay/recording_backend.h"

namespace {

// The state check both sides compute: what the player sees of the world.
uint32_t WorldHash() {
    uint32_t h = 2166136261u;
    auto mix = [&h](uint32_t v) {
        for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFFu)) * 16777619u;
    };
    mix(static_cast<uint32_t>(game.GetScore()));
    mix(static_cast<uint32_t>(game.GetHealth()));
    mix(static_cast<uint32_t>(game.GetLevel()));
    mix(static_cast<uint32_t>(game.IsGameOver()));
    mix(static_cast<uint32_t>(WorldObjects()));
    const D3DXVECTOR2 at = player.GetPosition();
    uint32_t x = 0, y = 0;
    std::memcpy(&x, &at.x, 4);
    std::memcpy(&y, &at.y, 4);
    mix(x);
    mix(y);
    return h;
}

uint64_t FrameHash(const std::vector<uint32_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
    return h;
}

class ReplayGameTest : public AppFixture {
protected:
    // What a run leaves to compare.
    struct Run {
        std::vector<uint64_t> frames;
        int finalScore = -1;
    };

    // Records the scripted game in a child process: the replay, the frame
    // hashes and the score, and the log, into files of the run directory.
    void RecordInChild() {
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) _exit(RecordGame());
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the recording child died";
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the recording child failed (" << WEXITSTATUS(status) << ")";
    }

    int RecordGame() {
        auto recorder = std::make_shared<platform::RecordingBackend>(backend, WorldHash);
        platform::InstallBackend(recorder);
        Run run;
        std::mt19937 keys(20261214);
        const int sideways[] = {VK_LEFT, VK_RIGHT, 0};
        int held = 0;
        uint64_t gameOverAt = 0;
        DriveFrames([&](uint64_t frame) {
            run.frames.push_back(FrameHash(backend->LastFrame()));
            if (frame == 5) backend->QueueKeyDown(VK_SPACE);
            if (frame > 5 && !game.IsGameOver()) {
                backend->SetKeyHeld(VK_SPACE, true);
                if (frame % 40 == 0) {
                    if (held != 0) backend->SetKeyHeld(held, false);
                    held = sideways[keys() % 3];
                    if (held != 0) backend->SetKeyHeld(held, true);
                }
            }
            if (frame > 5 && gameOverAt == 0 && game.IsGameOver()) {
                gameOverAt = frame;
                for (int vk : {VK_SPACE, VK_LEFT, VK_RIGHT}) backend->SetKeyHeld(vk, false);
            }
            if ((gameOverAt != 0 && frame == gameOverAt + 12) || frame == 40000) backend->QueueKeyDown(VK_ESCAPE);
        });
        if (WinMain(nullptr, nullptr, nullptr, 0) != 0) return 2;
        if (gameOverAt == 0) return 3;
        run.finalScore = game.GetScore();
        std::string error;
        if (!platform::WriteReplayFile(root + "/game.replay", recorder->Recording(), &error)) return 4;
        std::ofstream out(root + "/recorded.txt");
        out << run.finalScore << '\n';
        for (uint64_t h : run.frames) out << h << '\n';
        std::filesystem::copy_file(root + "/log/log.txt", root + "/recorded-log.txt");
        return out ? 0 : 5;
    }

    Run Recorded() const {
        Run run;
        std::ifstream in(root + "/recorded.txt");
        in >> run.finalScore;
        uint64_t h = 0;
        while (in >> h) run.frames.push_back(h);
        return run;
    }

    // Plays the recorded file on the headless backend; `everyFrame` runs
    // after each present.
    std::shared_ptr<platform::PlaybackBackend> Play(Run* run, std::function<void(uint64_t)> everyFrame = nullptr) {
        platform::ReplayFile replay;
        std::string error;
        EXPECT_TRUE(platform::ReadReplayFile(root + "/game.replay", &replay, &error)) << error;
        auto player = std::make_shared<platform::PlaybackBackend>(backend, std::move(replay), WorldHash);
        backend->SetFrameHook([run, everyFrame](platform::HeadlessBackend& b, uint64_t index) {
            run->frames.push_back(FrameHash(b.LastFrame()));
            if (everyFrame) everyFrame(index + 1);
        });
        platform::InstallBackend(player);
        EXPECT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
        run->finalScore = game.GetScore();
        return player;
    }
};

TEST_F(ReplayGameTest, PlaysBackEveryFrameTheLogAndTheScore) {
    ASSERT_NO_FATAL_FAILURE(RecordInChild());
    const Run recorded = Recorded();
    ASSERT_GT(recorded.frames.size(), 600u);
    const auto fileSize = std::filesystem::file_size(root + "/game.replay");
    std::printf("recorded %zu frames, score %d: replay %llu bytes (%.0f bytes a minute)\n", recorded.frames.size(),
                recorded.finalScore, static_cast<unsigned long long>(fileSize),
                static_cast<double>(fileSize) * 3600.0 / static_cast<double>(recorded.frames.size()));

    Run played;
    auto playback = Play(&played);
    EXPECT_EQ(playback->PlaybackState(), platform::PlaybackBackend::State::Playing) << playback->Problem();
    EXPECT_EQ(played.finalScore, recorded.finalScore);
    ASSERT_EQ(played.frames.size(), recorded.frames.size());
    for (size_t i = 0; i < played.frames.size(); ++i) {
        ASSERT_EQ(played.frames[i], recorded.frames[i]) << "frame " << i + 1;
    }
    EXPECT_EQ(ReadText(root + "/log/log.txt"), ReadText(root + "/recorded-log.txt"));
}

TEST_F(ReplayGameTest, ChangedRuleStopsAtTheSecondOfTheFirstCheckAfterIt) {
    ASSERT_NO_FATAL_FAILURE(RecordInChild());
    const Run recorded = Recorded();
    ASSERT_GT(recorded.frames.size(), 600u);

    // As a game whose rules differ: from frame 470 its player stands one
    // pixel further right. The check after frame 480 (second 8) sees it.
    Run played;
    auto playback = Play(&played, [](uint64_t frame) {
        if (frame == 470) {
            const D3DXVECTOR2 at = player.GetPosition();
            player.SetPosition(at.x + 1.0f, at.y);
        }
    });
    EXPECT_EQ(playback->PlaybackState(), platform::PlaybackBackend::State::Diverged);
    EXPECT_EQ(playback->DivergedSecond(), 8u) << playback->Problem();
    EXPECT_NE(playback->Problem().find("after 8 s"), std::string::npos) << playback->Problem();
    // The game was closed there: no frame far past the check.
    EXPECT_LT(played.frames.size(), 490u);
}

}  // namespace

// A scripted game recorded as the program records it (in a child process:
// the game's globals serve one run), with everything a player does beside
// playing: the focus lost and back, the pause from P and from the Pause
// key with time passing meanwhile, the sound muted and back with M, at 60,
// 144 and 30 frames a second (there with nothing painted, so that many
// frames stay quick), up to its game over or eight seconds and Escape; then
// watched from its file in this process.
// The file holds that game only; every frame watched, the log from the
// game's start and the score are the recording's. A rule changed while
// watching is caught at the second of the game's own clock where it shows,
// whichever part of the game's state it touches.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <list>
#include <random>
#include <utility>
#include <vector>

#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/player_control.h"
#include "app/replay_program.h"
#include "app/replay_queries.h"
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/api/sound.h"

namespace {

namespace fs = std::filesystem;

uint64_t FrameHash(const std::vector<uint32_t>& pixels) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : pixels) h = (h ^ p) * 1099511628211ull;
    return h;
}

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

// A screen where nothing is painted: the game's frames run as fast as its
// update (the other rates compare the log, 60 Hz the pictures too).
class Unseen : public platform::HeadlessBackend {
public:
    bool Paints() const override { return false; }
};

class ReplayGameTest : public AppFixture, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::SetPlayQuery(&IsGamePlayed);
        if (GetParam() != 60) {
            backend = std::make_shared<Unseen>();
            platform::InstallBackend(backend);
            backend->SetCounter(0);
            backend->SetMilliseconds(4242);
        }
    }

    int FrameNs() const { return 1000000000 / GetParam(); }

    // Records the scripted game in a child; its frames (hashes), the
    // present where its first frame came, and its score, into files.
    void RecordInChild() {
        std::fflush(nullptr);
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) _exit(RecordGame());
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the recording child died";
        ASSERT_EQ(WEXITSTATUS(status), 0) << "the recording child failed";
    }

    int RecordGame() {
        const int hz = GetParam();
        std::vector<uint64_t> frames;
        std::mt19937 keys(20261214);
        const int sideways[] = {VK_LEFT, VK_RIGHT, 0};
        int held = 0;
        uint64_t firstFrame = 0, gameOverAt = 0;
        // While paused: some seconds pass, then P or Pause resumes.
        int waits = 0;
        backend->SetWaitHook([&](platform::HeadlessBackend& b, uint64_t) {
            b.AdvanceCounter(250000000);
            if (++waits % 9 == 0) b.QueueKeyDown(waits % 2 == 0 ? 'P' : VK_PAUSE);
        });
        backend->SetFrameHook([&](platform::HeadlessBackend& b, uint64_t index) {
            const uint64_t frame = index + 1;
            b.AdvanceCounter(FrameNs());
            frames.push_back(FrameHash(b.LastFrame()));
            // Two seconds of start screen, the difficulty changed and back, then Space.
            const uint64_t start = 2 * static_cast<uint64_t>(hz);
            if (frame == start - 2) b.QueueKeyDown(VK_UP);
            if (frame == start - 1) b.QueueKeyDown(VK_DOWN);
            if (frame == start) {
                b.QueueKeyDown(VK_SPACE);
                firstFrame = frame + 1;
            }
            if (firstFrame == 0 || frame < firstFrame || gameOverAt != 0) {
                if (gameOverAt != 0 && frame == gameOverAt + 12) b.QueueKeyDown(VK_ESCAPE);
                return;
            }
            const uint64_t inGame = frame - firstFrame;
            if (game.IsGameOver()) {
                gameOverAt = frame;
                for (int vk : {VK_SPACE, VK_LEFT, VK_RIGHT}) b.SetKeyHeld(vk, false);
                return;
            }
            b.SetKeyHeld(VK_SPACE, true);
            if (inGame % (hz * 2 / 3) == 0) {
                if (held != 0) b.SetKeyHeld(held, false);
                held = sideways[keys() % 3];
                if (held != 0) b.SetKeyHeld(held, true);
            }
            // Everything else a player does, every few seconds of play.
            const uint64_t second = inGame / static_cast<uint64_t>(hz);
            if (inGame % static_cast<uint64_t>(hz) == 0 && second > 0) {
                switch (second % 6) {
                    case 1: b.QueuePlayerAway(); break;  // pauses play
                    case 2: b.QueueFocusBack(); break;   // stays paused until a pause key
                    case 3: b.QueueKeyDown('M'); break;
                    case 4: b.QueueKeyDown('P'); break;
                    case 5: b.QueueKeyDown('M'); break;
                    default: break;
                }
            }
            // Eight seconds of play are enough: left with Escape, the file
            // ends with it.
            if (inGame + 1 == 8 * static_cast<uint64_t>(hz)) {
                gameOverAt = frame;
                b.QueueKeyDown(VK_ESCAPE);
            }
        });
        if (PlayAndRecord(backend, &RunGame) != 0) return 2;
        if (gameOverAt == 0) return 3;
        // The game's last frame: the one that showed it lost, or the one after which Escape came.
        std::ofstream out(root + "/recorded.txt");
        out << game.GetScore() << ' ' << firstFrame << ' ' << gameOverAt << '\n';
        for (uint64_t h : frames) out << h << '\n';
        fs::copy_file(root + "/log/log.txt", root + "/recorded-log.txt");
        return out ? 0 : 4;
    }

    struct Recorded {
        int score = -1;
        uint64_t firstFrame = 0, gameOverAt = 0;
        std::vector<uint64_t> frames;
    };
    Recorded ReadRecorded() const {
        Recorded r;
        std::ifstream in(root + "/recorded.txt");
        in >> r.score >> r.firstFrame >> r.gameOverAt;
        for (uint64_t h = 0; in >> h;) r.frames.push_back(h);
        return r;
    }

    std::string ReplayFile(int score) const { return root + "/REPLAYS/replay" + std::to_string(score) + ".v3replay"; }
};

TEST_P(ReplayGameTest, WatchedItIsTheSameGameFrameForFrameWhateverThePlayerDidBeside) {
    ASSERT_NO_FATAL_FAILURE(RecordInChild());
    const Recorded recorded = ReadRecorded();
    // Long enough for all the player does beside playing, each second in turn.
    ASSERT_GT(recorded.gameOverAt, recorded.firstFrame + 5u * static_cast<uint64_t>(GetParam()));
    const std::string path = ReplayFile(recorded.score);
    ASSERT_TRUE(fs::exists(path));
    std::printf("%d Hz: a game of %llu frames (score %d), its replay %llu bytes\n", GetParam(),
                static_cast<unsigned long long>(recorded.gameOverAt - recorded.firstFrame), recorded.score,
                static_cast<unsigned long long>(fs::file_size(path)));

    std::vector<uint64_t> shown;
    backend->SetFrameHook(
        [&shown](platform::HeadlessBackend& b, uint64_t) { shown.push_back(FrameHash(b.LastFrame())); });
    testing::internal::CaptureStderr();
    const int code = WatchReplay(path, backend, &RunGame);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(game.GetScore(), recorded.score);
    // The game's frames from its first to the one that showed its end.
    const std::vector<uint64_t> expected(recorded.frames.begin() + static_cast<std::ptrdiff_t>(recorded.firstFrame - 1),
                                         recorded.frames.begin() + static_cast<std::ptrdiff_t>(recorded.gameOverAt));
    ASSERT_EQ(shown.size(), expected.size());
    for (size_t i = 0; i < shown.size(); ++i) ASSERT_EQ(shown[i], expected[i]) << "frame " << i + 1 << " of the game";
    const std::vector<std::string> watched = loglines::GameLines(loglines::Split(ReadText(root + "/log/replay.txt")));
    std::vector<std::string> original = loglines::GameLines(loglines::Split(ReadText(root + "/recorded-log.txt")));
    ASSERT_GT(watched.size(), 1000u);
    ASSERT_LE(watched.size(), original.size());
    original.resize(watched.size());
    EXPECT_TRUE(watched == original) << "the log watched differs from the game's";
    EXPECT_EQ(std::count(watched.begin(), watched.end(), "Scene ended"), static_cast<std::ptrdiff_t>(expected.size()));
}

TEST_P(ReplayGameTest, AChangedRuleIsCaughtAtTheSecondOfTheGamesOwnClock) {
    ASSERT_NO_FATAL_FAILURE(RecordInChild());
    const Recorded recorded = ReadRecorded();
    // As a game whose rules differ: 2.5 s into the game its player stands a
    // pixel further right; the check of the third second sees it.
    const uint64_t changeAt = static_cast<uint64_t>(GetParam()) * 5 / 2;
    uint64_t shown = 0;
    backend->SetFrameHook([&shown, changeAt](platform::HeadlessBackend&, uint64_t) {
        if (++shown == changeAt) {
            const D3DXVECTOR2 at = player.GetPosition();
            player.SetPosition(at.x + 1.0f, at.y);
        }
    });
    testing::internal::CaptureStderr();
    const int code = WatchReplay(ReplayFile(recorded.score), backend, &RunGame);
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.find("went apart from this game after 3 s of play (the game's state differs)"), std::string::npos)
        << said;
    EXPECT_LT(shown, changeAt + static_cast<uint64_t>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Rates, ReplayGameTest, testing::Values(60, 144, 30),
                         [](const auto& info) { return "At" + std::to_string(info.param) + "Hz"; });

// The checks cover the game's whole state: any one part of it changed
// while watching (as a rule that touches only that part would) stops the
// replay at the check after it.
class ReplayStateCheckTest : public ReplayGameTest {};

TEST_P(ReplayStateCheckTest, EachPartOfTheStateChangedAloneIsCaughtAtTheNextCheck) {
    ASSERT_NO_FATAL_FAILURE(RecordInChild());
    const Recorded recorded = ReadRecorded();
    // Changes each of the world's objects (enemies and asteroids, which
    // stay a while) with change; false where there is none.
    const auto eachObject = [](const std::function<void(Sprite&)>& change) {
        bool any = false;
        for (const std::list<Sprite*>* objects : {&game.GetEnemies(), &game.GetAsteroids()}) {
            for (Sprite* object : *objects) {
                change(*object);
                any = true;
            }
        }
        return any;
    };
    // Each change touches one part only; false where it found nothing to change.
    const std::vector<std::pair<const char*, std::function<bool()>>> parts = {
        {"the ship's place",
         [] {
             player.SetPosition(player.GetPosition().x + 1.0f, player.GetPosition().y);
             return true;
         }},
        {"the background's place",
         [] {
             background.SetPosition(background.GetPosition().x, background.GetPosition().y + 1.0f);
             return true;
         }},
        {"the random generator",
         [] {
             crt::SetRandomState(crt::RandomState() + 1);
             return true;
         }},
        {"the time to the next shot",
         [] {
             shotCooldown += 3.0f;
             return true;
         }},
        {"the objects' hit points",
         [&eachObject] { return eachObject([](Sprite& object) { object.SetHitPoints(object.GetHitPoints() + 7); }); }},
        {"the objects' fire delay",
         [&eachObject] {
             return eachObject([](Sprite& object) { object.SetFireDelay(object.GetFireDelay() + 0.5f); });
         }},
    };
    // 2.5 s into the game; the check of the third second sees it.
    const uint64_t changeAt = static_cast<uint64_t>(GetParam()) * 5 / 2;
    for (const auto& [part, change] : parts) {
        SCOPED_TRACE(part);
        const std::string said = root + "/said.txt";
        std::fflush(nullptr);
        // Each watched in a child: the game's globals serve one run.
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            if (std::freopen(said.c_str(), "w", stderr) == nullptr) _exit(8);
            uint64_t shown = 0;
            bool changed = true;
            backend->SetFrameHook([&](platform::HeadlessBackend&, uint64_t) {
                if (++shown == changeAt) changed = change();
            });
            const int code = WatchReplay(ReplayFile(recorded.score), backend, &RunGame);
            std::fflush(stderr);
            _exit(!changed ? 9 : code);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status)) << "the watching child died";
        ASSERT_NE(WEXITSTATUS(status), 9) << "nothing of that part to change at that time";
        EXPECT_EQ(WEXITSTATUS(status), 1);
        const std::string line = ReadText(said);
        EXPECT_NE(line.find("went apart from this game after 3 s of play (the game's state differs)"),
                  std::string::npos)
            << line;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ReplayStateCheckTest, testing::Values(60),
                         [](const auto& info) { return "At" + std::to_string(info.param) + "Hz"; });

}  // namespace

// The recorder and the player of the game's inputs on their own, with a
// scripted "game" asking as the game's loop does: the recorder keeps only
// what follows the messages that started a game, with the state taken just
// before them; the player answers the same questions with the same
// answers, compares the checks, and stops a game that asks otherwise at the
// second of its own clock (right at 144 Hz and at 30 Hz alike), then closes
// its window. The live answers pass the recorder unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/api/pause.h"
#include "platform/replay/game_player.h"
#include "platform/replay/game_recorder.h"
#include "replay/replay_file.h"

namespace {

using platform::GamePlayer;

bool playing = false;
bool IsPlaying() { return playing; }

// A sink that builds the file in memory, as the writer does on disk.
class MemorySink : public platform::RecordingSink {
public:
    void Begin(const replay::Beginning& beginning) override {
        ++games;
        bytes = replay::FileHeader(1);
        context = std::make_unique<RangeCoder::Context>();
        Append(replay::BeginningChunk(beginning));
    }
    void Inputs(std::vector<uint8_t> plain, int score) override {
        ++chunks;
        Append(replay::InputsChunk(plain, score, *context));
    }
    void End(int /*score*/) override { Append(replay::EndChunk(replay::kEnded)); }
    void Append(const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }

    std::vector<uint8_t> bytes;
    std::unique_ptr<RangeCoder::Context> context;
    int games = 0;
    int chunks = 0;
};

// What one frame of the scripted game was told.
struct Told {
    std::vector<WPARAM> keys;
    int64_t counter = 0;
    DWORD milliseconds = 0;
    SHORT left = 0;
    bool operator==(const Told&) const = default;
};

// The scripted game at `hz` frames a second: a start screen of `idle`
// frames, Up then Space (the game starts), `frames` frames of play reading
// the clocks and Left; state() is its state hash. inputs answers, live
// gives what a backend would.
std::vector<Told> RunScript(platform::GameInputs& inputs, int hz, int idle, int frames,
                            const std::function<void(int frame)>& perFrame = nullptr) {
    std::vector<Told> told;
    HWND window = reinterpret_cast<HWND>(&told);
    int64_t clock = 1000000000;
    auto frame = [&](int n, std::vector<MSG> queue) {
        // Played back, the keys come from the file.
        if (inputs.Answers()) queue.clear();
        Told t;
        for (;;) {
            MSG msg{};
            const bool found = !queue.empty();
            if (found) {
                msg = queue.front();
                queue.erase(queue.begin());
            }
            if (!inputs.LoopMessage(found, &msg, window)) break;
            t.keys.push_back(msg.message == WM_CLOSE ? 0xC105E : msg.wParam);
            if (msg.message == WM_KEYDOWN && msg.wParam == VK_SPACE) playing = true;
            if (msg.message == WM_CLOSE) return t;
        }
        clock += 1000000000 / hz;
        t.counter = inputs.Counter(clock - clock % 1000000);
        // The millisecond clock too, read every frame here (the game reads
        // it seldom): steps of 16 and 17 ms, and at times none (by the
        // counter the game was told, the same when played back).
        if ((t.counter / 1000000) % 5 != 0)
            t.milliseconds = inputs.Milliseconds(static_cast<DWORD>(4242 + clock / 1000000));
        if (playing) t.left = inputs.KeyState(VK_LEFT, (n / 30) % 2 != 0 ? static_cast<SHORT>(0x8000) : 0);
        if (perFrame) perFrame(n);
        return t;
    };
    playing = false;
    inputs.Milliseconds(4242);
    for (int n = 0; n < idle; ++n) told.push_back(frame(n, {}));
    told.push_back(
        frame(idle, {MSG{window, WM_KEYDOWN, VK_UP, 1, 0, {}}, MSG{window, WM_KEYDOWN, VK_SPACE, 1, 0, {}}}));
    for (int n = 1; n <= frames; ++n) {
        told.push_back(frame(idle + n, {}));
        if (!told.back().keys.empty() && told.back().keys.back() == 0xC105E) break;
    }
    return told;
}

class GameInputsTest : public testing::TestWithParam<int> {
protected:
    void SetUp() override { platform::SetPlayQuery(&IsPlaying); }
    void TearDown() override { platform::SetPlayQuery(nullptr); }

    // Records the script; the file's bytes.
    std::vector<uint8_t> Record(int hz, int idle, int frames, std::vector<Told>* told) {
        auto sink = std::make_shared<MemorySink>();
        int state = 0;
        platform::GameRecorder recorder({[&state] { return std::vector<uint8_t>{static_cast<uint8_t>(state)}; },
                                         [&state] { return static_cast<uint32_t>(state); }, [] { return 0; }},
                                        sink);
        *told = RunScript(recorder, hz, idle, frames, [&state](int n) { state = n % 7; });
        recorder.WindowDestroyed();
        EXPECT_EQ(sink->games, 1);
        return sink->bytes;
    }

    std::unique_ptr<GamePlayer> Player(const std::vector<uint8_t>& bytes, std::function<uint32_t()> hash,
                                       std::vector<uint8_t>* stateTaken) {
        replay::File file;
        std::string error;
        EXPECT_TRUE(replay::File::Read(bytes.data(), bytes.size(), 1, &file, &error)) << error;
        return std::make_unique<GamePlayer>(std::move(file),
                                            platform::PlayedGame{[stateTaken](const std::vector<uint8_t>& s) {
                                                                     *stateTaken = s;
                                                                     return true;
                                                                 },
                                                                 std::move(hash), nullptr});
    }
};

TEST_P(GameInputsTest, ThePlayerAnswersWhatTheGameWasToldFromItsStart) {
    const int hz = GetParam();
    std::vector<Told> recorded;
    const int idle = 5 * hz;  // five seconds of start screen before the game
    const std::vector<uint8_t> bytes = Record(hz, idle, 20 * hz, &recorded);
    std::vector<uint8_t> stateTaken;
    int state = 0;
    auto player = Player(
        bytes, [&state] { return static_cast<uint32_t>(state); }, &stateTaken);
    // The played game runs from the frame before the keys that started it.
    std::vector<Told> played = RunScript(*player, hz, 0, 30 * hz, [&state, idle](int n) { state = (n + idle) % 7; });
    EXPECT_EQ(stateTaken, std::vector<uint8_t>{static_cast<uint8_t>((idle - 1) % 7)});
    EXPECT_EQ(player->PlaybackState(), GamePlayer::State::Finished) << player->Problem();
    // The played frames are the recorded ones from the start, then the close.
    ASSERT_EQ(played.size(), recorded.size() - idle + 1);
    for (size_t i = 0; i + 1 < played.size(); ++i) {
        EXPECT_EQ(played[i].keys, recorded[idle + i].keys) << "frame " << i;
        EXPECT_EQ(played[i].counter, recorded[idle + i].counter) << "frame " << i;
        EXPECT_EQ(played[i].milliseconds, recorded[idle + i].milliseconds) << "frame " << i;
        EXPECT_EQ(played[i].left, recorded[idle + i].left) << "frame " << i;
    }
    EXPECT_EQ(played.back().keys, std::vector<WPARAM>{0xC105E});
}

TEST_P(GameInputsTest, AGameThatGoesApartStopsAtTheSecondOfItsOwnClock) {
    const int hz = GetParam();
    std::vector<Told> recorded;
    const std::vector<uint8_t> bytes = Record(hz, 3, 20 * hz, &recorded);
    std::vector<uint8_t> stateTaken;
    int state = 0;
    // From 7.5 s of play on, the game's state differs: the check after the
    // eighth second of its clock sees it, whatever the frame rate.
    auto player = Player(
        bytes, [&state] { return static_cast<uint32_t>(state); }, &stateTaken);
    const int changeAt = hz * 15 / 2;
    const std::vector<Told> played = RunScript(
        *player, hz, 0, 30 * hz, [&state, changeAt](int n) { state = (n + 3) % 7 + (n >= changeAt ? 1 : 0); });
    EXPECT_EQ(player->PlaybackState(), GamePlayer::State::Diverged);
    EXPECT_NE(player->Problem().find("after 8 s of play"), std::string::npos) << player->Problem();
    EXPECT_LE(played.size(), static_cast<size_t>(8 * hz + 3));
    EXPECT_EQ(played.back().keys, std::vector<WPARAM>{0xC105E});
}

TEST_P(GameInputsTest, AGameThatAsksOtherwiseStopsThere) {
    const int hz = GetParam();
    std::vector<Told> recorded;
    const std::vector<uint8_t> bytes = Record(hz, 3, 10 * hz, &recorded);
    std::vector<uint8_t> stateTaken;
    auto player = Player(bytes, nullptr, &stateTaken);
    // Four seconds in, the game reads a key the recording did not.
    RunScript(*player, hz, 0, 30 * hz, [&player, hz](int n) {
        if (n == 4 * hz) player->KeyState(VK_RIGHT, 0);
    });
    EXPECT_EQ(player->PlaybackState(), GamePlayer::State::Diverged);
    EXPECT_NE(player->Problem().find("after 4 s of play (the game read"), std::string::npos) << player->Problem();
}

INSTANTIATE_TEST_SUITE_P(Rates, GameInputsTest, testing::Values(30, 60, 144),
                         [](const auto& info) { return "At" + std::to_string(info.param) + "Hz"; });

TEST(GameRecorderTest, TheLiveAnswersPassUnchangedAndNoGameNoFile) {
    platform::SetPlayQuery(&IsPlaying);
    playing = false;
    auto sink = std::make_shared<MemorySink>();
    int saved = 0;
    platform::GameRecorder recorder({[&saved] {
                                         ++saved;
                                         return std::vector<uint8_t>{};
                                     },
                                     nullptr, nullptr},
                                    sink);
    MSG msg{nullptr, WM_KEYDOWN, VK_UP, 1, 0, {}};
    EXPECT_TRUE(recorder.LoopMessage(true, &msg, nullptr));
    EXPECT_EQ(msg.wParam, static_cast<WPARAM>(VK_UP));
    EXPECT_FALSE(recorder.LoopMessage(false, &msg, nullptr));
    EXPECT_EQ(recorder.Counter(77), 77);
    EXPECT_EQ(recorder.Milliseconds(88), 88u);
    EXPECT_EQ(recorder.KeyState(VK_LEFT, 0x1234), 0x1234);
    // Frames without messages on the start screen never ask for the state.
    for (int i = 0; i < 100; ++i) recorder.LoopMessage(false, &msg, nullptr);
    recorder.WindowDestroyed();
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(sink->games, 0);
    EXPECT_TRUE(sink->bytes.empty());
    platform::SetPlayQuery(nullptr);
}

}  // namespace

// The playback backend on its own, over the headless one: the answers
// recorded come back in order (events, key states, both clocks, a clock read
// twice); a game that asks otherwise is stopped at the second it happened,
// and a recording that runs out closes the window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "platform/replay/playback_backend.h"
#include "platform/replay/recording_backend.h"

namespace {

using platform::NativeEvent;
using platform::PlaybackBackend;

constexpr int64_t kFrameNs = 1000000000 / 60;

// One frame as a game asks it: a pump, the clock twice, two keys.
struct Answers {
    std::vector<NativeEvent> events;
    int64_t counter = 0, counterAgain = 0;
    SHORT left = 0, space = 0;
};

Answers AskFrame(platform::Backend& backend) {
    Answers a;
    backend.PumpEvents(&a.events);
    a.counter = backend.CounterNanoseconds();
    a.counterAgain = backend.CounterNanoseconds();
    a.left = backend.QueryKeyState(VK_LEFT);
    a.space = backend.QueryKeyState(VK_SPACE);
    return a;
}

// Records `frames` frames on a driven clock: Space tapped in frame 3, Left
// held from frame 10, Milliseconds read once at start-up.
platform::ReplayFile Record(int frames, std::vector<Answers>* answers) {
    auto screen = std::make_shared<platform::HeadlessBackend>();
    screen->SetCounter(123456789);
    screen->SetMilliseconds(4242);
    auto recorder = std::make_shared<platform::RecordingBackend>(screen, nullptr);
    EXPECT_EQ(recorder->Milliseconds(), 4242u);
    for (int frame = 1; frame <= frames; ++frame) {
        if (frame == 3) screen->QueueKeyDown(VK_SPACE);
        if (frame == 10) screen->SetKeyHeld(VK_LEFT, true);
        screen->AdvanceCounter(kFrameNs);
        answers->push_back(AskFrame(*recorder));
        recorder->EndFrame();
    }
    return recorder->Recording();
}

TEST(PlaybackBackendTest, AnswersAsRecorded) {
    std::vector<Answers> recorded;
    const platform::ReplayFile replay = Record(200, &recorded);
    auto player = std::make_shared<PlaybackBackend>(std::make_shared<platform::HeadlessBackend>(), replay, nullptr);
    EXPECT_EQ(player->Milliseconds(), 4242u);
    for (size_t i = 0; i < recorded.size(); ++i) {
        const Answers got = AskFrame(*player);
        const Answers& want = recorded[i];
        ASSERT_EQ(got.events.size(), want.events.size()) << "frame " << i + 1;
        for (size_t e = 0; e < got.events.size(); ++e) EXPECT_EQ(got.events[e].virtualKey, want.events[e].virtualKey);
        EXPECT_EQ(got.counter, want.counter) << "frame " << i + 1;
        EXPECT_EQ(got.counterAgain, want.counterAgain) << "frame " << i + 1;
        EXPECT_EQ(got.left, want.left) << "frame " << i + 1;
        EXPECT_EQ(got.space, want.space) << "frame " << i + 1;
        player->EndFrame();
    }
    EXPECT_EQ(recorded[2].events.size(), 1u);
    EXPECT_EQ(recorded[2].space, 1);
    EXPECT_EQ(recorded[150].left, static_cast<SHORT>(0x8000));
    EXPECT_EQ(player->PlaybackState(), PlaybackBackend::State::Playing);

    // The recording is over: the game is told its window closes, once.
    std::vector<NativeEvent> events;
    player->PumpEvents(&events);
    EXPECT_EQ(player->PlaybackState(), PlaybackBackend::State::Finished);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].type, NativeEvent::Type::Close);
    events.clear();
    player->PumpEvents(&events);
    EXPECT_TRUE(events.empty());
}

TEST(PlaybackBackendTest, AGameThatAsksOtherwiseStopsWhereItDid) {
    std::vector<Answers> recorded;
    const platform::ReplayFile replay = Record(200, &recorded);
    struct Case {
        const char* name;
        int frame;  // the frame (from 1) that asks otherwise
        void (*ask)(platform::Backend&);
        uint64_t second;
    };
    const Case cases[] = {
        {"another key", 130,
         [](platform::Backend& b) {
             b.PumpEvents(nullptr);
             b.CounterNanoseconds();
             b.CounterNanoseconds();
             b.QueryKeyState(VK_RIGHT);
             b.QueryKeyState(VK_SPACE);
         },
         2},
        {"the clock for a pump", 59, [](platform::Backend& b) { b.CounterNanoseconds(); }, 0},
        {"a frame asking less", 61, [](platform::Backend& b) { b.PumpEvents(nullptr); }, 1},
    };
    for (const Case& c : cases) {
        auto player = std::make_shared<PlaybackBackend>(std::make_shared<platform::HeadlessBackend>(), replay, nullptr);
        player->Milliseconds();
        for (int frame = 1; frame < c.frame; ++frame) {
            AskFrame(*player);
            player->EndFrame();
        }
        c.ask(*player);
        player->EndFrame();
        EXPECT_EQ(player->PlaybackState(), PlaybackBackend::State::Diverged) << c.name;
        EXPECT_EQ(player->DivergedSecond(), c.second) << c.name << ": " << player->Problem();
        // Stopped: the key states read nothing held.
        EXPECT_EQ(player->QueryKeyState(VK_LEFT), 0) << c.name;
    }
}

}  // namespace

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/present/frame_pacer.h"

namespace {

using platform::FramePacer;

constexpr int64_t kInterval = 16'000'000;  // a round refresh interval
constexpr int64_t kMs = 1'000'000;

// A clock that moves only when told, and a sleep that moves it to the wake
// time plus an overshoot; the sleeps asked for are kept.
int64_t clockNs = 0;
int64_t overshootNs = 0;
std::vector<int64_t> sleeps;

int64_t Now() { return clockNs; }
void SleepUntil(int64_t ns) {
    sleeps.push_back(ns);
    clockNs = ns + overshootNs;
}

class FramePacerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clockNs = 1'000 * kMs;
        overshootNs = 0;
        sleeps.clear();
        pacer.Start(kInterval);
    }
    // One frame whose work (and present) takes workNs, then the pace.
    void Frame(int64_t workNs) {
        clockNs += workNs;
        pacer.Pace();
    }
    FramePacer pacer{&Now, &SleepUntil};
};

TEST_F(FramePacerTest, QuickFramesAreSpreadOneIntervalApart) {
    const int64_t start = clockNs + kMs;
    for (int i = 0; i < 5; ++i) Frame(kMs);
    // The first present sets the beat; each later one waits for its slot.
    ASSERT_EQ(sleeps.size(), 4u);
    for (size_t i = 0; i < sleeps.size(); ++i) EXPECT_EQ(sleeps[i], start + static_cast<int64_t>(i + 1) * kInterval);
}

TEST_F(FramePacerTest, APresentThatWaitedForTheDisplayIsNotSleptAfter) {
    Frame(kMs);
    // Vsync held the present for nearly the whole interval: sleeping now
    // could miss the next refresh.
    Frame(kInterval * 95 / 100);
    Frame(kInterval);
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(FramePacerTest, ASleepsOvershootDoesNotSlowTheRate) {
    overshootNs = kMs;
    const int64_t start = clockNs + kMs;
    for (int i = 0; i < 4; ++i) Frame(kMs);
    // Every wake-up is a millisecond late, yet the slots stay an interval apart.
    ASSERT_EQ(sleeps.size(), 3u);
    for (size_t i = 0; i < sleeps.size(); ++i) EXPECT_EQ(sleeps[i], start + static_cast<int64_t>(i + 1) * kInterval);
}

TEST_F(FramePacerTest, AfterAStallTheBeatStartsAfreshInsteadOfCatchingUp) {
    Frame(kMs);
    overshootNs = 5 * kInterval;  // the system held the sleep a long while
    Frame(kMs);
    const int64_t woke = clockNs;
    overshootNs = 0;
    Frame(kMs);
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_EQ(sleeps[1], woke + kInterval);
}

TEST_F(FramePacerTest, ResetForgetsThePreviousPresent) {
    Frame(kMs);
    pacer.Reset();
    Frame(kMs);
    EXPECT_TRUE(sleeps.empty());
}

}  // namespace

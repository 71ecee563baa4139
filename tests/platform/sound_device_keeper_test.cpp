// The rule every desktop sound output follows for its device, on a device
// of the test's own that is plugged in and out at will: none at the start
// (one line, then the sound as soon as one comes), a device lost or a new
// default one (let go, the default opened again off the game's thread),
// none left (one line, and the sound back with a device), and a new
// default device said while none plays looked at at once. Waits are for
// the condition, with bounds far above a busy machine's delays.
#include "platform/api/sound_device_keeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace {

using platform::SoundDeviceKeeper;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A device the test plugs in and out; counts what the keeper does with it.
class FakeDevice : public SoundDeviceKeeper::Device {
public:
    bool OpenDevice(std::string* why) override {
        ++looks;
        if (!plugged) {
            *why = "nothing plugged in";
            return false;
        }
        open = true;
        ++opens;
        return true;
    }
    void CloseDevice() override {
        open = false;
        ++closes;
    }

    std::atomic<bool> plugged{false};
    std::atomic<bool> open{false};
    std::atomic<int> looks{0};
    std::atomic<int> opens{0};
    std::atomic<int> closes{0};
};

// Waits at most 20 s for done.
bool WaitFor(const std::function<bool()>& done) {
    const auto end = Clock::now() + std::chrono::seconds(20);
    while (!done()) {
        if (Clock::now() > end) return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

// Stderr's lines from the keeper in one test.
class SoundDeviceKeeperTest : public ::testing::Test {
protected:
    void SetUp() override { ::testing::internal::CaptureStderr(); }
    void TearDown() override {
        keeper.Stop();
        if (!said_) ::testing::internal::GetCapturedStderr();
    }
    // What was said on stderr so far (once per test).
    std::string Said() {
        said_ = true;
        return ::testing::internal::GetCapturedStderr();
    }

    FakeDevice device;
    SoundDeviceKeeper keeper{device};

private:
    bool said_ = false;
};

constexpr char kNoneAtStart[] = "vantora3: no sound: nothing plugged in; playing silently until a sound device comes\n";
constexpr char kGone[] = "vantora3: the sound device is gone: nothing plugged in; silent until one comes back\n";

TEST_F(SoundDeviceKeeperTest, ADeviceThereAtTheStartPlaysFromTheStartAndNothingIsSaid) {
    device.plugged = true;
    keeper.Start();
    // Opened before Start returns: the music plays with the first frame.
    EXPECT_TRUE(device.open);
    EXPECT_EQ(keeper.TEST_Reopens(), 0);
    EXPECT_EQ(Said(), "");
}

// Headphones plugged in after the game started are heard: the keeper looks
// again (every 3 s) until one comes.
TEST_F(SoundDeviceKeeperTest, NoDeviceAtTheStartOneLineThenTheSoundStartsWhenOneComes) {
    keeper.Start();
    EXPECT_FALSE(device.open);
    device.plugged = true;
    ASSERT_TRUE(WaitFor([&] { return device.open.load(); })) << "no device opened after one came";
    EXPECT_EQ(keeper.TEST_Reopens(), 1);
    EXPECT_EQ(device.closes, 0);
    EXPECT_EQ(Said(), kNoneAtStart);
}

// The looks without a device come every 3 s, not in a busy loop: within
// the first 3 s after the start's own, none.
TEST_F(SoundDeviceKeeperTest, WithoutADeviceTheKeeperLooksAgainEveryThreeSeconds) {
    const auto start = Clock::now();
    keeper.Start();
    ASSERT_TRUE(WaitFor([&] { return device.looks >= 2; }));
    EXPECT_GE(Clock::now() - start, milliseconds(3000)) << "looked again too soon";
    EXPECT_EQ(Said(), kNoneAtStart) << "the looks said more";
}

// A device lost or a new default device, with one left or not: the old one
// let go, the default one opened on the keeper's thread; with none left,
// one line until one comes back.
TEST_F(SoundDeviceKeeperTest, ALostOrReplacedDeviceIsLetGoAndTheDefaultOneOpened) {
    struct Case {
        const char* what;
        bool lost;  // lost, or a new default device
        bool left;  // a device to open afterwards
        const char* said;
    };
    const Case cases[] = {
        {"lost, another there", true, true, ""},
        {"a new default", false, true, ""},
        {"lost, none left", true, false, kGone},
        {"a new default, none left", false, false, kGone},
    };
    device.plugged = true;
    keeper.TEST_SetLookAgain(milliseconds(50));
    keeper.Start();
    int reopens = 0;
    std::string said;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int closes = device.closes;
        device.plugged = c.left;
        if (c.lost) {
            keeper.DeviceLost();
        } else {
            keeper.DefaultDeviceChanged();
        }
        ASSERT_TRUE(WaitFor([&] { return device.closes == closes + 1; })) << "the device was not let go";
        if (!c.left) {
            const int looks = device.looks;
            ASSERT_TRUE(WaitFor([&] { return device.looks >= looks + 3; }));
            EXPECT_FALSE(device.open);
            device.plugged = true;
        }
        ASSERT_TRUE(WaitFor([&] { return keeper.TEST_Reopens() == reopens + 1; })) << "not opened again";
        ++reopens;
        EXPECT_TRUE(device.open);
        said += c.said;
    }
    keeper.Stop();
    EXPECT_EQ(Said(), said);
}

// Headphones plugged in while none plays: the system's word of a new
// default device is acted on at once, not at the next look (an hour here).
TEST_F(SoundDeviceKeeperTest, ANewDefaultDeviceWhileNonePlaysIsOpenedAtOnce) {
    keeper.TEST_SetLookAgain(std::chrono::hours(1));
    keeper.Start();
    device.plugged = true;
    // A loss said while none plays is no device to look for.
    keeper.DeviceLost();
    keeper.DefaultDeviceChanged();
    ASSERT_TRUE(WaitFor([&] { return device.open.load(); }));
    EXPECT_EQ(device.looks, 2);
    EXPECT_EQ(device.closes, 0);
}

// Stop ends a keeper waiting for its next look, and leaves the device to
// its output.
TEST_F(SoundDeviceKeeperTest, StopEndsTheWaitAndLeavesTheDeviceOpen) {
    device.plugged = true;
    keeper.TEST_SetLookAgain(std::chrono::hours(1));
    keeper.Start();
    keeper.Stop();
    EXPECT_TRUE(device.open);
    EXPECT_EQ(device.closes, 0);
    EXPECT_FALSE(keeper.Started());
}

}  // namespace

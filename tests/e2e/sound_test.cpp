// The game's sound through a real sound server: a PulseAudio of the test's
// own with a null sink, its monitor recorded. With Space held in play the
// shot's sound is heard about three times a second; M silences everything
// within half a second; the server stopped during play and started again,
// the sound comes back by itself; without a server the game plays
// silently, and a missing sound file is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_harness.h"
#include "shot_sound.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = e2e::PulseServer::kRate;

// Where a moment falls in the recording. The null sink plays in real time,
// but parec's file grows late on a loaded machine (the recorder waits for
// the CPU), so its size at a moment is only a lower bound of the moment's
// place: the place is the clock's run since the start plus the offset of
// the reading that kept up best.
class RecordingClock {
public:
    explicit RecordingClock(const e2e::PulseServer& pulse) : pulse_(pulse), start_(std::chrono::steady_clock::now()) {
        Read();
    }
    // The recording's sample for this moment.
    size_t Now() {
        Read();
        return static_cast<size_t>(std::max(0.0, Seconds() * kRate + offset_));
    }
    // Waits until the recording holds every sample before `sample`.
    bool WaitUntilRecorded(size_t sample, int timeoutMs) {
        return e2e::WaitUntil(
            [&] {
                Read();
                return pulse_.RecordedSamples() >= sample;
            },
            timeoutMs);
    }

private:
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }
    void Read() {
        const double now = Seconds() * kRate;
        offset_ = std::max(offset_, static_cast<double>(pulse_.RecordedSamples()) - now);
    }
    const e2e::PulseServer& pulse_;
    const std::chrono::steady_clock::time_point start_;
    double offset_ = -1e12;
};

// The game on an X display, with more environment entries.
std::vector<std::string> OnDisplay(const std::string& display, const std::vector<std::string>& more) {
    std::vector<std::string> env = {"DISPLAY=" + display, "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

TEST(Sound, HeldSpaceIsHeardAboutThreeTimesASecondAndMSilencesItAll) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok());
    e2e::PulseServer pulse;
    ASSERT_TRUE(pulse.Ok()) << pulse.Log();
    ASSERT_TRUE(pulse.StartRecording()) << pulse.Log();
    e2e::RunDirectory dir;
    e2e::Game game(dir, OnDisplay(xvfb.Display(), pulse.ClientEnvironment()));
    ASSERT_TRUE(game.WaitForFrames(20, 30000)) << game.Stderr();
    // Every window below is measured on the recording's own clock, which a
    // loaded machine does not stretch (the web tests beside it once made
    // the file's size lag the sound by more than these margins).
    RecordingClock clock(pulse);

    // The start screen plays the music.
    const size_t startScreen = clock.Now();
    ASSERT_TRUE(clock.WaitUntilRecorded(startScreen + kRate, 10000)) << pulse.Log();
    EXPECT_GT(e2e::Loudest(pulse.Recording(), startScreen, startScreen + kRate), 0.05f)
        << "no music on the start screen";

    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "space"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, 10000));
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", "space"}));
    // The game fires every third of the frames it drew in its last second:
    // three seconds show three shots a second only while its frame rate
    // holds (on a busy machine it rises and falls, and the shots with it, as
    // the game means). So three seconds are taken where the frames of each
    // second, and of the one before, differ by at most a tenth (within what
    // the checks below allow).
    size_t firing = 0;
    std::string frameRates;
    bool steady = false;
    for (int window = 0; window < 4 && !steady; ++window) {
        std::vector<int> perSecond;
        int frames = game.CountLogLines("Scene ended");
        for (int second = 0; second < 4; ++second) {
            if (second == 1) firing = clock.Now();
            std::this_thread::sleep_for(std::chrono::seconds(1));
            const int now = game.CountLogLines("Scene ended");
            perSecond.push_back(now - frames);
            frames = now;
        }
        const auto [fewest, most] = std::minmax_element(perSecond.begin(), perSecond.end());
        steady = *most - *fewest <= std::max(2, *most / 10);
        for (const int count : perSecond) frameRates += std::to_string(count) + " ";
        frameRates += "| ";
    }
    ASSERT_TRUE(steady) << "the machine was too busy for a steady frame rate; frames a second: " << frameRates;
    const size_t fired = firing + 3 * kRate;
    ASSERT_TRUE(clock.WaitUntilRecorded(fired, 10000)) << pulse.Log();

    // M counts from the frame that read it: two frames after the key, it
    // was read (a loaded machine may take a while to hand the key over).
    const size_t beforeM = clock.Now();
    const int framesBeforeM = game.CountLogLines("Scene ended");
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "m"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("Scene ended") >= framesBeforeM + 2; }, 10000));
    const size_t muted = clock.Now();
    const size_t end = muted + kRate * 5 / 2;
    ASSERT_TRUE(clock.WaitUntilRecorded(end, 10000)) << pulse.Log();
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keyup", "space", "key", "Escape"}));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();

    const std::vector<float> recording = pulse.Recording();
    const std::vector<size_t> shots = e2e::FindShots(recording, kRate, firing, fired);
    // Three seconds at about three shots a second.
    EXPECT_GE(shots.size(), 8u) << game.Stderr() << "; frames a second: " << frameRates;
    EXPECT_LE(shots.size(), 10u);
    // Evenly, as the game fires: the middle gap a third of a second (single
    // gaps vary with a loaded machine's frame rate and the mixer's buffer).
    std::vector<double> gaps;
    for (size_t i = 1; i < shots.size(); ++i) gaps.push_back(static_cast<double>(shots[i] - shots[i - 1]) / kRate);
    std::sort(gaps.begin(), gaps.end());
    ASSERT_FALSE(gaps.empty());
    EXPECT_NEAR(gaps[gaps.size() / 2], 1.0 / 3.0, 0.05) << "frames a second: " << frameRates;
    // Half a second after M, nothing at all, though Space is still held.
    EXPECT_GT(e2e::Loudest(recording, beforeM - kRate / 2, beforeM), 0.05f);
    EXPECT_LT(e2e::Loudest(recording, muted + kRate / 2, end), 1.0f / 1000) << "still heard after M";
}

// A sound server that goes away during play (as a headset unplugged takes
// the device): the game plays on silently after one line, looks again every
// few seconds, and is heard again, music and shots, once the server is back.
TEST(Sound, TheServerStoppedAndStartedAgainDuringPlayBringsTheSoundBack) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok());
    e2e::PulseServer pulse;
    ASSERT_TRUE(pulse.Ok()) << pulse.Log();
    ASSERT_TRUE(pulse.StartRecording()) << pulse.Log();
    e2e::RunDirectory dir;
    e2e::Game game(dir, OnDisplay(xvfb.Display(), pulse.ClientEnvironment()));
    ASSERT_TRUE(game.WaitForFrames(20, 30000)) << game.Stderr();
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "space"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, 10000));
    const size_t playing = pulse.RecordedSamples();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_GT(e2e::Loudest(pulse.Recording(), playing, playing + kRate), 0.05f) << "no music before";

    pulse.Stop();
    // The game plays on without a server: its frames go on.
    const int framesStopped = game.CountLogLines("Scene ended");
    EXPECT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("Scene ended") > framesStopped + 30; }, 10000))
        << "the game stopped with the sound server" << game.Stderr();
    ASSERT_TRUE(pulse.Start()) << pulse.Log();
    ASSERT_TRUE(pulse.StartRecording()) << pulse.Log();
    // Back within a few seconds (the game looks again every 3 s): the music
    // heard in a second of the new recording.
    size_t back = 0;
    const bool heard = e2e::WaitUntil(
        [&] {
            const std::vector<float> recording = pulse.Recording();
            for (size_t at = 0; at + kRate / 10 <= recording.size(); at += kRate / 10) {
                if (e2e::Loudest(recording, at, at + kRate / 10) > 0.05f) {
                    back = at;
                    return true;
                }
            }
            return false;
        },
        10000);
    ASSERT_TRUE(heard) << "the music did not come back; " << game.Stderr();
    // And the shots of a held Space.
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", "space"}));
    const size_t firing = pulse.RecordedSamples();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const size_t fired = pulse.RecordedSamples();
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keyup", "space", "key", "Escape"}));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();
    EXPECT_GE(e2e::FindShots(pulse.Recording(), kRate, firing, fired).size(), 3u)
        << "no shots heard after; loudest " << e2e::Loudest(pulse.Recording(), firing, fired) << " from " << firing
        << " to " << fired << ", shots made " << game.CountLogLines("Schuss erstellt");
    std::printf("music back %.1f s into the new server's recording\n", static_cast<double>(back) / kRate);
    // One line of the game's said the device went, and nothing more (the
    // ALSA library SDL tries in the meantime may say more).
    std::vector<std::string> said;
    std::istringstream err(game.Stderr());
    for (std::string line; std::getline(err, line);) {
        if (line.rfind("vantora3: ", 0) == 0) said.push_back(line);
    }
    ASSERT_EQ(said.size(), 1u) << game.Stderr();
    EXPECT_EQ(said[0].rfind("vantora3: the sound device is gone (", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("silent until one comes back"), std::string::npos) << said[0];
}

TEST(Sound, WithoutAServerTheGamePlaysSilentlyAndSaysWhyOnce) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok());
    e2e::RunDirectory dir;
    // SDL's PulseAudio driver, with no server anywhere it could find one.
    e2e::Game game(
        dir, OnDisplay(xvfb.Display(), {"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=unix:" + dir.Root() + "/no-server",
                                        "-PULSE_RUNTIME_PATH"}));
    ASSERT_TRUE(game.WaitForFrames(20, 30000)) << game.Stderr();
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "space"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, 10000));
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", "space"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("Schuss erstellt") >= 2; }, 10000));
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keyup", "space", "key", "m", "key", "Escape"}));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();
    const std::string err = game.Stderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("vantora3: no sound: ", 0), 0u) << err;
    EXPECT_NE(err.find("playing silently"), std::string::npos) << err;
}

TEST(Sound, AMissingSoundFileIsNamedAndTheGamePlaysOn) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok());
    e2e::RunDirectory dir;
    // A copy of the sounds without the explosion.
    fs::remove(dir.Root() + "/SFX");
    fs::copy(std::string(V3_RUN_DIR) + "/SFX", dir.Root() + "/SFX");
    fs::remove(dir.Root() + "/SFX/large_explosion.wav");
    e2e::Game game(dir, xvfb.Display());
    ASSERT_TRUE(game.WaitForFrames(20, 30000)) << game.Stderr();
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "Escape"}));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();
    const std::string err = game.Stderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("Sound file missing or unreadable: ..//SFX//large_explosion.wav"), std::string::npos) << err;
}

}  // namespace

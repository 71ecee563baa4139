// The game's sound through a real sound server: a PulseAudio of the test's
// own with a null sink, its monitor recorded. With Space held in play the
// shot's sound is heard about three times a second; M silences everything
// within half a second; without a server the game plays silently, and a
// missing sound file is named.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "e2e_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRate = e2e::PulseServer::kRate;

// The player's shot as the build wrote it (mono 16-bit WAV at 22050 Hz),
// raised to kRate, its first 30 ms: the falling zap that marks it.
std::vector<float> ShotTemplate() {
    const std::string bytes = e2e::ReadFile(std::string(V3_RUN_DIR) + "/SFX/player_shot.wav");
    std::vector<float> source;
    for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
        source.push_back(
            static_cast<int16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8)) /
            32768.0f);
    }
    std::vector<float> raised;
    const size_t length = kRate * 30 / 1000;
    for (size_t i = 0; i < length && i / 2 + 1 < source.size(); ++i) {
        const float a = source[i / 2];
        const float b = source[i / 2 + 1];
        raised.push_back(i % 2 == 0 ? a : 0.5f * (a + b));
    }
    return raised;
}

// Where the recording [from, to) holds the shot: the starts at which it
// matches the template closely (normalised correlation above 0.6), at
// least 150 ms apart.
std::vector<size_t> FindShots(const std::vector<float>& recording, size_t from, size_t to) {
    const std::vector<float> shot = ShotTemplate();
    double shotEnergy = 0.0;
    for (float s : shot) shotEnergy += s * s;
    std::vector<size_t> found;
    to = std::min(to, recording.size() - shot.size());
    for (size_t at = from; at < to; ++at) {
        double dot = 0.0;
        double energy = 0.0;
        for (size_t i = 0; i < shot.size(); ++i) {
            dot += recording[at + i] * shot[i];
            energy += recording[at + i] * recording[at + i];
        }
        if (energy <= 0.0 || dot / std::sqrt(energy * shotEnergy) < 0.6) continue;
        if (!found.empty() && at - found.back() < kRate * 150 / 1000) continue;
        found.push_back(at);
    }
    return found;
}

// The game on an X display, with more environment entries.
std::vector<std::string> OnDisplay(const std::string& display, const std::vector<std::string>& more) {
    std::vector<std::string> env = {"DISPLAY=" + display, "-WAYLAND_DISPLAY", "-SDL_VIDEODRIVER"};
    env.insert(env.end(), more.begin(), more.end());
    return env;
}

float Loudest(const std::vector<float>& recording, size_t from, size_t to) {
    float loudest = 0.0f;
    for (size_t i = from; i < std::min(to, recording.size()); ++i) loudest = std::max(loudest, std::fabs(recording[i]));
    return loudest;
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

    // The start screen plays the music.
    const size_t startScreen = pulse.RecordedSamples();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_GT(Loudest(pulse.Recording(), startScreen, startScreen + kRate), 0.05f) << "no music on the start screen";

    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "space"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, 10000));
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keydown", "space"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t firing = pulse.RecordedSamples();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const size_t fired = pulse.RecordedSamples();

    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "m"}));
    const size_t muted = pulse.RecordedSamples();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const size_t end = pulse.RecordedSamples();
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"keyup", "space", "key", "Escape"}));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();

    const std::vector<float> recording = pulse.Recording();
    const std::vector<size_t> shots = FindShots(recording, firing, fired);
    // Three seconds at about three shots a second.
    EXPECT_GE(shots.size(), 8u) << game.Stderr();
    EXPECT_LE(shots.size(), 10u);
    // Evenly, as the game fires: the middle gap a third of a second (single
    // gaps vary with a loaded machine's frame rate and the mixer's buffer).
    std::vector<double> gaps;
    for (size_t i = 1; i < shots.size(); ++i) gaps.push_back(static_cast<double>(shots[i] - shots[i - 1]) / kRate);
    std::sort(gaps.begin(), gaps.end());
    ASSERT_FALSE(gaps.empty());
    EXPECT_NEAR(gaps[gaps.size() / 2], 1.0 / 3.0, 0.05);
    // Half a second after M, nothing at all, though Space is still held.
    EXPECT_GT(Loudest(recording, muted - kRate / 2, muted), 0.05f);
    EXPECT_LT(Loudest(recording, muted + kRate / 2, end), 1.0f / 1000) << "still heard after M";
    EXPECT_GT(end, muted + kRate * 2);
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

// The Windows program's sound under Wine, through a PulseAudio server of the
// test's own (Wine's PulseAudio driver, a null sink whose monitor parec
// records): the music on the start screen, each shot of a held Space,
// silence after M; with no sound server the game
// starts and plays silently, saying why once.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "e2e_harness.h"
#include "shot_sound.h"
#include "wine_harness.h"

namespace {

constexpr int kRate = e2e::PulseServer::kRate;

class WindowsSound : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(win::Setting("V3_WINDOWS_ZIP").empty())
            << "run through the Windows build's ctest (scripts/test-windows), which says where the program is";
        ASSERT_TRUE(prefix.Ok()) << prefix.Error();
        ASSERT_TRUE(xvfb.Ok());
        ASSERT_TRUE(dir.Ok());
    }

    bool XdoTool(const std::vector<std::string>& args) const { return e2e::XdoTool(xvfb.Display(), args); }

    win::WinePrefix& prefix = win::SharedPrefix();
    e2e::Xvfb xvfb;
    win::WindowsRunDirectory dir;
};

TEST_F(WindowsSound, HeldSpaceIsHeardAndMSilencesIt) {
    e2e::PulseServer pulse;
    ASSERT_TRUE(pulse.Ok()) << pulse.Log();
    ASSERT_TRUE(pulse.StartRecording()) << pulse.Log();
    win::GameUnderWine game(prefix, dir, xvfb.Display(), pulse.ClientEnvironment());
    ASSERT_TRUE(game.WaitForFrames(20, 60000)) << game.Stderr();

    // The start screen plays the music.
    const size_t startScreen = pulse.RecordedSamples();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_GT(e2e::Loudest(pulse.Recording(), startScreen, startScreen + kRate), 0.05f)
        << "no music on the start screen; " << game.Stderr();

    ASSERT_TRUE(XdoTool({"key", "space"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, 10000));
    ASSERT_TRUE(XdoTool({"keydown", "space"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const size_t firing = pulse.RecordedSamples();
    const int shotsBefore = game.CountLogLines("Schuss erstellt");
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const size_t fired = pulse.RecordedSamples();
    const int shotsMade = game.CountLogLines("Schuss erstellt") - shotsBefore;

    ASSERT_TRUE(XdoTool({"key", "m"}));
    const size_t muted = pulse.RecordedSamples();
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    const size_t end = pulse.RecordedSamples();
    ASSERT_TRUE(XdoTool({"keyup", "space", "key", "Escape"}));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr() << game.LogTail();

    const std::vector<float> recording = pulse.Recording();
    const std::vector<size_t> shots = e2e::FindShots(recording, kRate, firing, fired);
    std::printf("shots made %d, heard %zu in %.1f s\n", shotsMade, shots.size(),
                static_cast<double>(fired - firing) / kRate);
    // The shots of the held Space are heard, as distinct shots, and none
    // that the game did not make. Not each of them: how many the game makes
    // in a second follows its frame rate, which under Wine on a loaded
    // machine is low and uneven (shots a frame apart, closer than the
    // search tells apart), and Wine's sound path then drops out for a
    // moment now and then. The Linux build's tests hold the rate itself.
    EXPECT_GE(shotsMade, 3) << "Space held for 3 s made too few shots to hear";
    EXPECT_GE(shots.size(), 3u) << game.Stderr();
    EXPECT_LE(static_cast<int>(shots.size()), shotsMade + 1);
    // Half a second after M, nothing at all, though Space is still held.
    EXPECT_GT(e2e::Loudest(recording, muted - kRate / 2, muted), 0.05f);
    EXPECT_LT(e2e::Loudest(recording, muted + kRate / 2, end), 1.0f / 1000) << "still heard after M";
    EXPECT_GT(end, muted + kRate * 2);
}

TEST_F(WindowsSound, WithoutASoundServerTheGamePlaysSilentlyAndSaysWhyOnce) {
    // The harness leads the game to a server that is not there.
    win::GameUnderWine game(prefix, dir, xvfb.Display());
    ASSERT_TRUE(game.WaitForFrames(20, 60000)) << game.Stderr();
    ASSERT_TRUE(XdoTool({"key", "space"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, 10000));
    ASSERT_TRUE(XdoTool({"keydown", "space"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("Schuss erstellt") >= 2; }, 10000));
    ASSERT_TRUE(XdoTool({"keyup", "space", "key", "m", "key", "Escape"}));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr() << game.LogTail();
    // The game's own lines (Wine's sound libraries may say more).
    std::vector<std::string> said;
    for (const std::string& line : win::CrlfLines(game.Stderr())) {
        if (line.rfind("vantora3: ", 0) == 0) said.push_back(line);
    }
    ASSERT_EQ(said.size(), 1u) << game.Stderr();
    EXPECT_EQ(said[0].rfind("vantora3: no sound: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("playing silently"), std::string::npos) << said[0];
}

}  // namespace

// The game's sound through a real sound server: a PulseAudio of the test's
// own with a null sink, its monitor recorded. With Space held in play the
// shot's sound is heard about three times a second; M silences everything
// within half a second; the server stopped during play and started again,
// the sound comes back by itself; a server started only after the game is
// heard (music and shots) once there; without a server the game plays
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

// The game's own lines on stderr (the ALSA library SDL tries meanwhile may
// say more).
std::vector<std::string> GamesLines(const std::string& err) {
    std::vector<std::string> said;
    std::istringstream lines(err);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("vantora3: ", 0) == 0) said.push_back(line);
    }
    return said;
}

// Waits (at most 20 s) until the recording holds a tenth of a second of
// music; where it begins, or false.
bool HearMusic(const e2e::PulseServer& pulse, size_t* at) {
    return e2e::WaitUntil(
        [&] {
            const std::vector<float> recording = pulse.Recording();
            for (size_t from = 0; from + kRate / 10 <= recording.size(); from += kRate / 10) {
                if (e2e::Loudest(recording, from, from + kRate / 10) > 0.05f) {
                    *at = from;
                    return true;
                }
            }
            return false;
        },
        20000);
}

// Holds Space in play until the game has made four shots and the last has
// had time to sound: how many shots the recording holds over that time.
size_t ShotsOfHeldSpace(const e2e::Xvfb& xvfb, const e2e::PulseServer& pulse, const e2e::Game& game) {
    const int before = game.CountLogLines("Schuss erstellt");
    const size_t firing = pulse.RecordedSamples();
    if (!e2e::XdoTool(xvfb.Display(), {"keydown", "space"})) return 0;
    e2e::WaitUntil([&] { return game.CountLogLines("Schuss erstellt") >= before + 4; }, 20000);
    const size_t fired = pulse.RecordedSamples() + kRate / 2;
    e2e::WaitUntil([&] { return pulse.RecordedSamples() >= fired; }, 20000);
    if (!e2e::XdoTool(xvfb.Display(), {"keyup", "space"})) return 0;
    return e2e::FindShots(pulse.Recording(), kRate, firing, fired).size();
}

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
    // three a second while its frame rate holds, fewer for a moment where a
    // busy machine slows it, as the game means. So what is heard is held
    // against what the game made over the same three seconds of the
    // recording (its log read at both ends, on the recording's clock),
    // after a second for the rate to settle.
    ASSERT_TRUE(clock.WaitUntilRecorded(clock.Now() + kRate, 20000)) << pulse.Log();
    const size_t firing = clock.Now();
    const int madeBefore = game.CountLogLines("Schuss erstellt");
    ASSERT_TRUE(e2e::WaitUntil([&] { return clock.Now() >= firing + 3 * kRate; }, 20000));
    const int made = game.CountLogLines("Schuss erstellt") - madeBefore;
    const size_t fired = clock.Now();
    ASSERT_TRUE(clock.WaitUntilRecorded(fired, 20000)) << pulse.Log();
    const double seconds = static_cast<double>(fired - firing) / kRate;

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
    std::printf("shots made %d, heard %zu in %.1f s\n", made, shots.size(), seconds);
    // Every shot made is heard, once (a shot made just before either end
    // may sound just after it).
    EXPECT_NEAR(static_cast<double>(shots.size()), made, 1.0) << game.Stderr();
    // About three a second, as far as a busy machine's frame rate lets the
    // game keep its pace (a slow second spaces the next second's shots
    // closer); the pace itself, to the frame, is the app tests' on a driven
    // clock.
    EXPECT_GE(static_cast<double>(shots.size()), 1.5 * seconds);
    EXPECT_LE(static_cast<double>(shots.size()), 4.5 * seconds);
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
    ASSERT_TRUE(e2e::WaitUntil([&] { return pulse.RecordedSamples() >= playing + kRate; }, 20000)) << pulse.Log();
    EXPECT_GT(e2e::Loudest(pulse.Recording(), playing, playing + kRate), 0.05f) << "no music before";

    pulse.Stop();
    // The game plays on without a server: its frames go on.
    const int framesStopped = game.CountLogLines("Scene ended");
    EXPECT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("Scene ended") > framesStopped + 30; }, 10000))
        << "the game stopped with the sound server" << game.Stderr();
    ASSERT_TRUE(pulse.Start()) << pulse.Log();
    ASSERT_TRUE(pulse.StartRecording()) << pulse.Log();
    // Back within a few seconds (the game looks again every 3 s): the music
    // heard in the new recording, and the shots of a held Space.
    size_t back = 0;
    ASSERT_TRUE(HearMusic(pulse, &back)) << "the music did not come back; " << game.Stderr();
    EXPECT_GE(ShotsOfHeldSpace(xvfb, pulse, game), 3u)
        << "no shots heard after; shots made " << game.CountLogLines("Schuss erstellt");
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "Escape"}));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();
    std::printf("music back %.1f s into the new server's recording\n", static_cast<double>(back) / kRate);
    // One line of the game's said the device went, and nothing more.
    const std::vector<std::string> said = GamesLines(game.Stderr());
    ASSERT_EQ(said.size(), 1u) << game.Stderr();
    EXPECT_EQ(said[0].rfind("vantora3: the sound device is gone: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("silent until one comes back"), std::string::npos) << said[0];
}

// No sound server when the game starts (headphones plugged in later, a
// server started late): one line, the game plays on silently, and once a
// server is there the game is heard, music and shots, without a restart.
TEST(Sound, AServerThatComesAfterTheStartIsHeard) {
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok());
    e2e::PulseServer pulse;
    ASSERT_TRUE(pulse.Ok()) << pulse.Log();
    pulse.Stop();
    e2e::RunDirectory dir;
    e2e::Game game(dir, OnDisplay(xvfb.Display(), pulse.ClientEnvironment()));
    ASSERT_TRUE(game.WaitForFrames(20, 30000)) << game.Stderr();
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "space"}));
    ASSERT_TRUE(e2e::WaitUntil([&] { return game.CountLogLines("HUD gezeichnet") > 0; }, 10000));
    ASSERT_TRUE(pulse.Start()) << pulse.Log();
    ASSERT_TRUE(pulse.StartRecording()) << pulse.Log();
    size_t heard = 0;
    ASSERT_TRUE(HearMusic(pulse, &heard)) << "the music never came; " << game.Stderr();
    EXPECT_GE(ShotsOfHeldSpace(xvfb, pulse, game), 3u)
        << "no shots heard; shots made " << game.CountLogLines("Schuss erstellt");
    ASSERT_TRUE(e2e::XdoTool(xvfb.Display(), {"key", "Escape"}));
    EXPECT_EQ(game.WaitForExit(15000), 0) << game.Stderr();
    std::printf("music heard %.1f s into the late server's recording\n", static_cast<double>(heard) / kRate);
    const std::vector<std::string> said = GamesLines(game.Stderr());
    ASSERT_EQ(said.size(), 1u) << game.Stderr();
    EXPECT_EQ(said[0].rfind("vantora3: no sound: ", 0), 0u) << said[0];
    EXPECT_NE(said[0].find("playing silently until a sound device comes"), std::string::npos) << said[0];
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

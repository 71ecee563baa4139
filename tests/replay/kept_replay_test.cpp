// The replay kept for this version of the game's rules and of the file's
// format (kept/, recorded by the build that made the version): every build
// that claims the version plays it to its log, line for line, byte for
// byte. A rule changed without a new version fails here; a new version
// without its kept replay fails too, saying how to record one:
//   V3_KEEP_REPLAY=1 ctest --test-dir build -R KeptReplay
// writes kept/rules-N-format-F.v3replay and its .log (N the rules' version,
// F the format's) for the scripted game below, from a Linux build; commit
// them. The files kept of the earlier formats of these rules play to their
// logs as well: players keep their replays.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/replay_program.h"
#include "app/rules_version.h"
#include "app/win_main.h"
#include "kept_replay.h"
#include "platform/api/pause.h"
#include "replay/replay_file.h"

namespace {

namespace fs = std::filesystem;

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

std::string KeptPath(const char* extension, uint16_t format = replay::kFormatVersion) {
    return kept::Path(extension, format);
}

// A text's lines, whatever its line ends.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

class KeptReplayTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        platform::SetPlayQuery(&IsGamePlayed);
    }

    // The game kept: ten seconds of play with fire held and the ship
    // steered, a pause and the sound off beside, then Escape.
    void RecordTheKeptGame() {
        backend->SetFrameHook([](platform::HeadlessBackend& b, uint64_t index) {
            const uint64_t frame = index + 1;
            b.AdvanceCounter(kFrameNs);
            if (frame == 20) b.QueueKeyDown(VK_UP);
            if (frame == 30) b.QueueKeyDown(VK_SPACE);
            if (frame == 40) b.SetKeyHeld(VK_SPACE, true);
            if (frame > 40 && frame < 600 && frame % 70 == 0) {
                b.SetKeyHeld(VK_LEFT, (frame / 70) % 2 == 0);
                b.SetKeyHeld(VK_RIGHT, (frame / 70) % 2 == 1);
            }
            if (frame == 300) b.QueueKeyDown('M');
            if (frame == 400) b.QueueKeyDown('P');
            if (frame == 630) b.QueueKeyDown(VK_ESCAPE);
        });
        backend->SetWaitHook([](platform::HeadlessBackend& b, uint64_t wait) {
            b.AdvanceCounter(500000000);
            if (wait == 3) b.QueueKeyDown('P');
        });
        ASSERT_EQ(PlayAndRecord(backend, &RunGame), 0);
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(root + "/REPLAYS")) files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u);
        fs::copy_file(files[0], KeptPath(".v3replay"), fs::copy_options::overwrite_existing);
    }

    // Watches the replay at path and holds its log to the one kept at log.
    void ExpectPlaysToItsLog(const std::string& path, const std::string& log) {
        std::ifstream keptLog(log, std::ios::binary);
        std::stringstream expected;
        expected << keptLog.rdbuf();
        testing::internal::CaptureStderr();
        const int code = WatchReplay(path, backend, &RunGame);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(code, 0);
        const std::vector<std::string> watched = Lines(ReadText(root + "/log/replay.txt"));
        const std::vector<std::string> kept = Lines(expected.str());
        ASSERT_GT(kept.size(), 1000u);
        EXPECT_EQ(watched.size(), kept.size());
        for (size_t i = 0; i < watched.size() && i < kept.size(); ++i) {
            ASSERT_EQ(watched[i], kept[i]) << "line " << i + 1 << ": the rules changed; give them a new version "
                                           << "(app/rules_version.h) and keep a replay of it";
        }
    }
};

TEST_F(KeptReplayTest, TheReplayKeptForThisVersionPlaysToItsLog) {
    if (std::getenv("V3_KEEP_REPLAY") != nullptr) {
        ASSERT_NO_FATAL_FAILURE(RecordTheKeptGame());
        // Its log as it is watched, the one every later build must write.
        backend = platform::InstallHeadlessBackend();
        ASSERT_EQ(WatchReplay(KeptPath(".v3replay"), backend, &RunGame), 0);
        fs::copy_file(root + "/log/replay.txt", KeptPath(".log"), fs::copy_options::overwrite_existing);
        GTEST_SKIP() << "kept " << KeptPath(".v3replay") << " and its log: commit them";
    }
    ASSERT_TRUE(fs::exists(KeptPath(".v3replay")))
        << "no replay kept for version " << kRulesVersion
        << " of the rules; record one (V3_KEEP_REPLAY=1, see this file's opening note)";
    ExpectPlaysToItsLog(KeptPath(".v3replay"), KeptPath(".log"));
}

TEST_F(KeptReplayTest, TheReplaysKeptOfTheEarlierFormatPlayToTheirLogs) {
    // The earlier format was written with the first rules only: later rules
    // refuse its files, as any of other rules.
    if (kRulesVersion != 1) GTEST_SKIP() << "no earlier format of these rules";
    const uint16_t format = replay::kPlacesFormat;
    ASSERT_TRUE(fs::exists(KeptPath(".v3replay", format))) << KeptPath(".v3replay", format);
    ExpectPlaysToItsLog(KeptPath(".v3replay", format), KeptPath(".log", format));
}

}  // namespace

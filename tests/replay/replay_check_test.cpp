// `vantora3 --check FILE`, the program itself on a table of files: an
// honest game, the same file claiming another version of the rules, with a
// byte damaged, cut short, one whose checks were recorded by a game whose
// state was changed beside its inputs (as a cheat's build would), and a
// file that is no replay. Each gives its one line and status.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/replay_program.h"
#include "app/win_main.h"
#include "platform/api/pause.h"

namespace {

namespace fs = std::filesystem;

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

class ReplayCheckTest : public AppFixture {
protected:
    // Records a game of some twelve seconds in a child process into
    // REPLAYS; cheat: its ship moved a pixel beside its inputs, 5.5 s in.
    std::string Record(bool cheat) {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            platform::SetPlayQuery(&IsGamePlayed);
            backend->SetFrameHook([cheat](platform::HeadlessBackend& b, uint64_t index) {
                const uint64_t frame = index + 1;
                b.AdvanceCounter(kFrameNs);
                if (frame == 10) b.QueueKeyDown(VK_SPACE);
                b.SetKeyHeld(VK_SPACE, frame > 12);
                b.SetKeyHeld(VK_LEFT, frame > 12 && (frame / 50) % 2 == 0);
                if (cheat && frame == 10 + 330) player.SetPosition(player.GetPosition().x + 1, player.GetPosition().y);
                if (frame == 10 + 720) b.QueueKeyDown(VK_ESCAPE);
            });
            _exit(PlayAndRecord(backend, &RunGame));
        }
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::string path;
        for (const auto& entry : fs::directory_iterator(root + "/REPLAYS")) path = entry.path().string();
        const std::string kept = root + (cheat ? "/cheat.v3replay" : "/honest.v3replay");
        fs::rename(path, kept);
        return kept;
    }

    // Runs the program's check of path in the run directory: its status and stdout.
    int Check(const std::string& path, std::string* out) {
        const std::string file = root + "/check-out.txt";
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            if (std::freopen(file.c_str(), "w", stdout) == nullptr) _exit(126);
            execl(V3_GAME_EXE, V3_GAME_EXE, "--check", path.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
        *out = ReadText(file);
        return WEXITSTATUS(status);
    }
};

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

TEST_F(ReplayCheckTest, EachFileGetsItsLineAndStatus) {
    const std::string honest = Record(false);
    const std::string cheat = Record(true);
    const std::string good = Bytes(honest);
    ASSERT_GT(good.size(), 200u);
    const size_t rules = std::string("VANTORA3 REPLAY\r\n\x1a\n").size() + 2;
    struct Case {
        const char* name;
        std::function<std::string()> file;  // its path
        int status;
        std::string line;  // how the line begins after the path and ": "
        const char* then;  // what else it says
    };
    const Case cases[] = {
        {"honest", [&] { return honest; }, 0, "score ", " s of play: verified\n"},
        {"another version of the rules",
         [&] {
             std::string b = good;
             b[rules] = static_cast<char>(b[rules] + 1);
             Write(root + "/other.v3replay", b);
             return root + "/other.v3replay";
         },
         1, "recorded by version 2 of the game; this is version 1", "\n"},
        {"damaged",
         [&] {
             std::string b = good;
             b[good.size() / 2] = static_cast<char>(b[good.size() / 2] ^ 0x20);
             Write(root + "/damaged.v3replay", b);
             return root + "/damaged.v3replay";
         },
         1, "damaged", "\n"},
        {"cut short",
         [&] {
             Write(root + "/cut.v3replay", good.substr(0, good.size() - 40));
             return root + "/cut.v3replay";
         },
         1, "cut short after ", " s of play: the recording stopped there\n"},
        {"its state changed beside its inputs", [&] { return cheat; }, 1,
         "the replay went apart from this game after 6 s of play (the game's state differs)", "\n"},
        {"no replay",
         [&] {
             Write(root + "/notes.v3replay", "Punkte: 1250\n");
             return root + "/notes.v3replay";
         },
         1, "not a replay", "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.file();
        std::string out;
        EXPECT_EQ(Check(path, &out), c.status) << out;
        EXPECT_EQ(out.rfind(path + ": " + c.line, 0), 0u) << out;
        EXPECT_NE(out.find(c.then), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
    }
    // Nothing of a check is kept: no log, no screenshot, no replay.
    EXPECT_FALSE(fs::exists(root + "/log/replay.txt"));
    EXPECT_TRUE(fs::is_empty(root + "/SCREENSHOTS"));
    EXPECT_TRUE(fs::is_empty(root + "/REPLAYS"));
}

}  // namespace

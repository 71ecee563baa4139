// Honest games for the server's tests, recorded by the headless game in
// child processes (the game's globals serve one run each) in a run
// directory of the test's own, and the game's own check of a file, for the
// values the server must find.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <string>

#include "app/globals.h"
#include "app/replay_program.h"
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/headless/headless_backend.h"
#include "run_directory.h"

namespace servertest {

inline int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

// Records a game of some seconds of play (seed steers the ship, and how
// long it plays) in root, a run directory made by rundir::Make; the file's
// path ("" when the recording failed).
inline std::string RecordGame(const std::string& root, int seed) {
    namespace fs = std::filesystem;
    const std::string kept = root + "/game" + std::to_string(seed) + ".v3replay";
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir((root + "/bin").c_str()) != 0) _exit(2);
        platform::SetPlayQuery(&IsGamePlayed);
        auto backend = platform::InstallHeadlessBackend();
        backend->SetCounter(0);
        backend->SetMilliseconds(4242);
        const uint64_t end = 10 + 240 + 60 * static_cast<uint64_t>(seed);
        backend->SetFrameHook([seed, end](platform::HeadlessBackend& b, uint64_t index) {
            const uint64_t frame = index + 1;
            b.AdvanceCounter(1000000000 / 60);
            if (frame == 10) b.QueueKeyDown(VK_SPACE);
            b.SetKeyHeld(VK_SPACE, frame > 12);
            const uint64_t turn = frame / static_cast<uint64_t>(20 + 7 * seed);
            b.SetKeyHeld(VK_LEFT, frame > 12 && turn % 3 == 0);
            b.SetKeyHeld(VK_RIGHT, frame > 12 && turn % 3 == 1);
            if (frame == end) b.QueueKeyDown(VK_ESCAPE);
        });
        _exit(PlayAndRecord(backend, &RunGame));
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return "";
    for (const auto& entry : fs::directory_iterator(root + "/REPLAYS")) {
        fs::rename(entry.path(), kept);
        return kept;
    }
    return "";
}

// What the game's own check finds in the file at path, run in a child in
// the build's run directory (its findings passed on in the file result).
inline ReplayCheck CheckedByTheGame(const std::string& path, const std::string& result) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        if (chdir(V3_RUN_DIR "/bin") != 0) _exit(2);
        const ReplayCheck check = CheckReplay(path, &RunGame);
        std::ofstream out(result);
        out << std::setprecision(17) << check.verified << ' ' << check.score << ' ' << check.level << ' '
            << check.seconds << '\n';
        out.close();  // (_exit runs no destructor)
        _exit(out ? 0 : 3);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ReplayCheck check;
    std::ifstream in(result);
    in >> check.verified >> check.score >> check.level >> check.seconds;
    return check;
}

}  // namespace servertest

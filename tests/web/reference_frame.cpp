// The desktop's side of the web build's pixel test: runs the game on the
// headless backend with the clocks the test page fixes in the browser
// (timeGetTime, and so the seed, at 4242; the counter one 60 Hz frame per
// present from 0), and writes presented frame N of the start screen as
// 1024 x 768 little-endian A8R8G8B8 values, and the log up to there. With
// --replay: a short game on those clocks (Space from the start screen, then
// Space and Left held for a while, then Escape), recorded as every program
// records, its replay file and its log written out: the page must watch
// that file to the same log. With --check: a replay file (one the page
// recorded) checked as the desktop's `vantora3 --check` does, its line on
// stdout.
//
//   web_reference_frame N OUT.raw [OUT.log]
//   web_reference_frame --replay OUT.v3replay OUT.log
//   web_reference_frame --check FILE
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/replay_program.h"
#include "app/win_main.h"
#include "platform/api/pause.h"
#include "platform/headless/headless_backend.h"
#include "run_directory.h"

namespace {

constexpr int64_t kFrameNs = 1000000000 / 60;

// A run directory of its own, laid out as the page's /vantora3, made the
// working one (its bin/); empty when it cannot be made.
std::string MakeRunDirectory() {
    char pattern[] = "/tmp/vantora3-webref-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return "";
    const std::string root = pattern;
    rundir::Make(root);
    std::filesystem::current_path(root + "/bin");
    return root;
}

// The scripted game, recorded; its replay and log copied to replayOut and logOut.
int RecordGame(const std::string& replayOut, const std::string& logOut) {
    namespace fs = std::filesystem;
    const std::string root = MakeRunDirectory();
    if (root.empty()) return 1;
    platform::SetPlayQuery(&IsGamePlayed);
    auto screen = std::make_shared<platform::HeadlessBackend>();
    screen->SetCounter(0);
    screen->SetMilliseconds(4242);
    screen->SetFrameHook([](platform::HeadlessBackend& b, uint64_t present) {
        b.AdvanceCounter(kFrameNs);
        if (present == 30) b.QueueKeyDown(VK_SPACE);
        if (present == 40) {
            b.SetKeyHeld(VK_SPACE, true);
            b.SetKeyHeld(VK_LEFT, true);
        }
        if (present == 160) b.SetKeyHeld(VK_LEFT, false);
        if (present == 220) b.SetKeyHeld(VK_SPACE, false);
        if (present == 240) b.QueueKeyDown(VK_ESCAPE);
    });
    const int code = PlayAndRecord(screen, [] { return WinMain(nullptr, nullptr, nullptr, 0); });
    std::error_code error;
    std::string replay;
    for (const auto& entry : fs::directory_iterator(root + "/" V3_REPLAY_FOLDER, error)) replay = entry.path().string();
    if (!replay.empty()) fs::copy_file(replay, replayOut, fs::copy_options::overwrite_existing, error);
    if (!error) fs::copy_file(root + "/log/log.txt", logOut, fs::copy_options::overwrite_existing, error);
    fs::current_path("/");
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (code != 0 || replay.empty() || error) {
        std::fprintf(stderr, "web_reference_frame: no replay of the game (exit %d)\n", code);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--replay") {
        return RecordGame(std::filesystem::absolute(argv[2]).string(), std::filesystem::absolute(argv[3]).string());
    }
    if (argc == 3 && std::string(argv[1]) == "--check") {
        // The game reads its art from a run directory, as the desktop's does.
        const std::string file = std::filesystem::absolute(argv[2]).string();
        const std::string root = MakeRunDirectory();
        if (root.empty()) return 1;
        const ReplayCheck check = CheckReplay(file, [] { return WinMain(nullptr, nullptr, nullptr, 0); });
        std::printf("%s\n", CheckLine(argv[2], check).c_str());
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        return check.verified ? 0 : 1;
    }
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr,
                     "usage: web_reference_frame N OUT.raw [OUT.log]\n"
                     "       web_reference_frame --replay OUT.v3replay OUT.log\n"
                     "       web_reference_frame --check FILE\n");
        return 2;
    }
    const uint64_t wanted = std::strtoull(argv[1], nullptr, 10);
    const std::string out = std::filesystem::absolute(argv[2]).string();
    const std::string logOut = argc == 4 ? std::filesystem::absolute(argv[3]).string() : "";
    namespace fs = std::filesystem;
    const std::string root = MakeRunDirectory();
    if (root.empty()) return 1;

    auto backend = platform::InstallHeadlessBackend();
    backend->SetCounter(0);
    backend->SetMilliseconds(4242);
    std::vector<uint32_t> frame;
    backend->SetFrameHook([&](platform::HeadlessBackend& b, uint64_t presentIndex) {
        b.AdvanceCounter(kFrameNs);
        if (presentIndex + 1 == wanted) {
            frame = b.LastFrame();
            b.QueueKeyDown(VK_ESCAPE);
        }
    });
    const int code = WinMain(nullptr, nullptr, nullptr, 0);
    std::error_code copyError;
    if (!logOut.empty()) fs::copy_file(root + "/log/log.txt", logOut, fs::copy_options::overwrite_existing, copyError);
    fs::current_path("/");
    std::error_code ignored;
    fs::remove_all(root, ignored);
    if (code != 0 || frame.size() != 1024u * 768u || copyError) {
        std::fprintf(stderr, "web_reference_frame: no frame %llu (exit %d)\n", static_cast<unsigned long long>(wanted),
                     code);
        return 1;
    }
    std::FILE* file = std::fopen(out.c_str(), "wb");
    if (file == nullptr) return 1;
    for (uint32_t p : frame) {
        const unsigned char bytes[4] = {static_cast<unsigned char>(p), static_cast<unsigned char>(p >> 8),
                                        static_cast<unsigned char>(p >> 16), static_cast<unsigned char>(p >> 24)};
        std::fwrite(bytes, 1, 4, file);
    }
    return std::fclose(file) == 0 ? 0 : 1;
}

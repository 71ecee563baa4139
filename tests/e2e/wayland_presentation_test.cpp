// The SDL backend's presentation on a Wayland seat (a headless sway, no X
// server, no GPU): no renderer, the picture goes through the compositor's
// shared memory. Checked on what sway shows (grim): after each frame the
// output is exactly the frame's picture between black bars, though each
// frame sends only what changed and the compositor may still hold the
// buffer of the frame before. Checked on what the compositor is told
// (libwayland's own trace of the requests, WAYLAND_DEBUG): each commit
// damages every pixel that changed since the one before, as sway's capture
// would show the new buffer whole either way. And memory the system
// refuses is said once, without an end. The backend runs in a child
// process, which ends with _exit: SDL's first try of an OpenGL renderer
// leaves Mesa's allocations behind in a driver it has unloaded, which
// LeakSanitizer cannot name.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "frame_picture.h"
#include "platform/api/backend.h"
#include "platform/sdl/sdl_backend.h"
#include "platform/sdl/wayland_shared_memory.h"
#include "wayland_seat.h"

namespace {

using e2e::Frame;
using e2e::kFrameHeight;
using e2e::kFrameWidth;

constexpr int kOutputWidth = 1920;
constexpr int kOutputHeight = 1080;

// The SDL backend's window, full screen on the seat, and its presenter.
struct Presentation {
    std::shared_ptr<platform::Backend> backend;
    std::unique_ptr<platform::Presenter> presenter;

    // In the child: opens both on the seat; false when either is missing.
    bool Open(const e2e::WaylandSeat& seat) {
        setenv("WAYLAND_DISPLAY", seat.Socket().c_str(), 1);
        unsetenv("DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        backend = platform::CreateSdlBackend();
        if (!backend->OpenWindow("WaylandPresentation", kFrameWidth, kFrameHeight, true)) return false;
        presenter = backend->CreatePresenter(false, kFrameWidth, kFrameHeight);
        return presenter != nullptr;
    }
    // Presents the frame times times, reading the window's events before each.
    void Show(const Frame& frame, int times) {
        for (int i = 0; i < times; ++i) {
            std::vector<platform::NativeEvent> events;
            backend->PumpEvents(&events);
            presenter->Present(frame.pixels.data(), kFrameWidth, kFrameHeight, kFrameWidth);
        }
    }
    void Close() {
        presenter.reset();
        backend->CloseWindow();
    }
};

// How far what sway shows is from the frame's picture.
e2e::PictureCheck CheckOutput(const e2e::WaylandSeat& seat, const Frame& frame) {
    const e2e::WaylandScreen screen = seat.Capture();
    if (!screen.ok || screen.width != kOutputWidth || screen.height != kOutputHeight) return {-1, -1};
    return e2e::ComparePicture(frame, kOutputWidth, kOutputHeight, [&](int x, int y) { return screen.At(x, y); });
}

// Frames go on (the same again sends nothing) until sway shows this one;
// false, said on stderr with what, when it never does.
bool ShownInTheEnd(const e2e::WaylandSeat& seat, Presentation& presentation, const Frame& frame, const char* what) {
    e2e::PictureCheck check{-1, -1};
    const bool shown = e2e::WaitUntil(
        [&] {
            presentation.Show(frame, 3);
            check = CheckOutput(seat, frame);
            return check.wrongPicture == 0 && check.wrongBars == 0;
        },
        10000);
    if (!shown) {
        std::fprintf(stderr, "%s: %d picture pixels wrong, %d bar pixels lit\n", what, check.wrongPicture,
                     check.wrongBars);
    }
    return shown;
}

// Runs child (which returns its number of failures, said on stderr) in a
// child process on the seat; 100: the presentation could not start.
int FailuresInChild(const std::function<int()>& child) {
    const pid_t pid = fork();
    if (pid == 0) _exit(child());
    return e2e::WaitForExit(pid, 120000);
}

// A seat of the test's own.
class WaylandPresentation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(seat.Ok()) << seat.Log(); }
    const e2e::WaylandSeat seat{kOutputWidth, kOutputHeight};
};

TEST_F(WaylandPresentation, EachFrameIsShownExactlyThoughOnlyChangesAreSent) {
    const int failures = FailuresInChild([&] {
        Presentation presentation;
        if (!presentation.Open(seat)) return 100;
        Frame frame;
        int failed = 0;
        failed += !ShownInTheEnd(seat, presentation, frame, "the first frame, full screen");
        // Small changes, one frame each, in different places: each buffer must
        // catch up on what changed while the compositor held it.
        const struct {
            int x, y, width, height;
            uint32_t colour;
        } changes[] = {
            {100, 100, 64, 48, 0xFFFF0000u},  {600, 300, 200, 10, 0xFF00FF00u}, {0, 0, 1024, 3, 0xFF0000FFu},
            {900, 700, 124, 68, 0xFFFFFF00u}, {300, 500, 5, 200, 0xFF00FFFFu},  {100, 100, 64, 48, 0xFF808080u},
        };
        for (const auto& c : changes) {
            frame.Fill(c.x, c.y, c.width, c.height, c.colour);
            presentation.Show(frame, 1);
        }
        failed += !ShownInTheEnd(seat, presentation, frame, "after six frames of small changes");
        for (const auto& c : changes) {
            frame.Fill(c.x + 8, c.y + 4, c.width / 2, c.height / 2, c.colour ^ 0x00FFFFFFu);
            presentation.Show(frame, 1);
            failed += !ShownInTheEnd(seat, presentation, frame, "after one more small change");
        }
        presentation.Close();
        return failed;
    });
    EXPECT_EQ(failures, 0) << "frames shown wrongly (see above), or 100: no presentation";
}

// What the picture's updates asked of the compositor, read from
// libwayland's trace: each commit that attached a buffer of the output's
// size, with the damage sent with the buffer (the damage requests right
// before its attach: SDL's Wayland driver damages the whole surface on its
// own at each frame callback, a damage request followed by a frame
// request, which would hide ours) and the frame being presented (from the
// lines "presenting N" the test writes into the same stream).
struct Commit {
    int frame = 0;
    std::vector<PixelRect> damage;
};

std::vector<Commit> ReadCommits(const std::string& trace) {
    struct SurfaceState {
        std::vector<PixelRect> damageRun;  // since the surface's last other request
        std::vector<PixelRect> sentWithBuffer;
        bool pictureAttached = false;
    };
    std::map<std::string, PixelRect> bufferSizes;  // by object, e.g. "wl_buffer@40"
    std::map<std::string, SurfaceState> surfaces;
    std::vector<Commit> commits;
    int frame = 0;
    std::istringstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("presenting ", 0) == 0) {
            frame = std::atoi(line.c_str() + 11);
            continue;
        }
        // A request: "[time]  -> wl_surface@28.damage_buffer(0, 0, 1920, 1080)".
        const size_t arrow = line.find(" -> ");
        const size_t dot = line.find('.', arrow);
        const size_t open = line.find('(', dot);
        const size_t close = line.rfind(')');
        if (arrow == std::string::npos || dot == std::string::npos || open == std::string::npos ||
            close == std::string::npos || close < open) {
            continue;
        }
        const std::string object = line.substr(arrow + 4, dot - arrow - 4);
        const std::string request = line.substr(dot + 1, open - dot - 1);
        std::vector<std::string> args;
        std::istringstream argText(line.substr(open + 1, close - open - 1));
        for (std::string arg; std::getline(argText, arg, ',');) args.push_back(arg.substr(arg.find_first_not_of(' ')));
        const auto number = [&](size_t i) { return i < args.size() ? std::atoi(args[i].c_str()) : -1; };
        if (request == "create_buffer" && !args.empty() && args[0].rfind("new id ", 0) == 0) {
            bufferSizes[args[0].substr(7)] = {0, 0, number(2), number(3)};
            continue;
        }
        if (object.rfind("wl_surface@", 0) != 0) continue;
        SurfaceState& surface = surfaces[object];
        if (request == "damage" || request == "damage_buffer") {
            surface.damageRun.push_back({number(0), number(1), number(2), number(3)});
            continue;
        }
        if (request == "attach" && !args.empty()) {
            const auto size = bufferSizes.find(args[0]);
            surface.pictureAttached =
                size != bufferSizes.end() && size->second.width == kOutputWidth && size->second.height == kOutputHeight;
            surface.sentWithBuffer = surface.damageRun;
        } else if (request == "commit") {
            if (surface.pictureAttached) commits.push_back({frame, surface.sentWithBuffer});
            surface.pictureAttached = false;
            surface.sentWithBuffer.clear();
        }
        surface.damageRun.clear();
    }
    return commits;
}

bool Inside(int x, int y, const std::vector<PixelRect>& rects) {
    for (const PixelRect& r : rects) {
        if (x >= r.x && x < r.Right() && y >= r.y && y < r.Bottom()) return true;
    }
    return false;
}

// The frames of the damage test: noise, then one small change after
// another (frame n has the first n), at the edges and corners too.
Frame ChangedFrame(int changes) {
    static const struct {
        int x, y, width, height;
    } kChanges[] = {{100, 100, 64, 48}, {0, 0, 1, 1},      {1023, 767, 1, 1},   {600, 300, 200, 10},
                    {0, 400, 3, 90},    {1000, 0, 24, 24}, {300, 500, 5, 200},  {0, 765, 1024, 3},
                    {104, 102, 64, 48}, {512, 384, 1, 1},  {900, 700, 124, 68}, {640, 20, 17, 9}};
    Frame frame;
    for (int i = 0; i < changes; ++i) {
        const auto& c = kChanges[i % std::size(kChanges)];
        frame.Fill(c.x, c.y, c.width, c.height, 0xFF000000u | PixelHash(static_cast<uint32_t>(i + 1)));
    }
    return frame;
}

TEST_F(WaylandPresentation, EachCommitDamagesEveryPixelThatChangedSinceTheLast) {
    constexpr int kChangedFrames = 24;
    const int failures = FailuresInChild([&] {
        // libwayland writes its trace of this connection to stderr; grim,
        // started later, does not inherit the setting.
        testing::internal::CaptureStderr();
        setenv("WAYLAND_DEBUG", "client", 1);
        Presentation presentation;
        const bool open = presentation.Open(seat);
        unsetenv("WAYLAND_DEBUG");
        if (open) {
            // The first frame until sway shows it, then one change a frame,
            // some frames twice (nothing to send), as fast as the pacing allows.
            const bool shown = ShownInTheEnd(seat, presentation, ChangedFrame(0), "the first frame");
            for (int n = 1; shown && n <= kChangedFrames; ++n) {
                std::fprintf(stderr, "presenting %d\n", n);
                presentation.Show(ChangedFrame(n), n % 5 == 0 ? 2 : 1);
            }
            presentation.Close();
        }
        const std::vector<Commit> commits = ReadCommits(testing::internal::GetCapturedStderr());
        if (!open) return 100;
        int failed = 0;
        std::vector<uint32_t> before;  // what the last commit showed; none at first
        int partial = 0;
        for (size_t i = 0; i < commits.size(); ++i) {
            const Commit& commit = commits[i];
            const std::vector<uint32_t> now =
                e2e::ScreenPicture(ChangedFrame(commit.frame), kOutputWidth, kOutputHeight);
            int missed = 0;
            int damagedArea = 0;
            for (const PixelRect& r : commit.damage) damagedArea += r.width * r.height;
            for (int y = 0; y < kOutputHeight; ++y) {
                for (int x = 0; x < kOutputWidth; ++x) {
                    const size_t at = static_cast<size_t>(y) * kOutputWidth + x;
                    if ((before.empty() || before[at] != now[at]) && !Inside(x, y, commit.damage)) ++missed;
                }
            }
            if (missed > 0) {
                ++failed;
                std::fprintf(stderr, "commit %zu (frame %d): %d changed pixels not damaged (%zu rectangles)\n", i,
                             commit.frame, missed, commit.damage.size());
            }
            partial += commit.frame > 0 && damagedArea < kOutputWidth * kOutputHeight;
            before = now;
        }
        // The changes themselves reached the compositor, each as a part.
        if (commits.empty() || commits.back().frame != kChangedFrames || partial < kChangedFrames / 2) {
            ++failed;
            std::fprintf(stderr, "%zu commits, the last of frame %d, %d of them partial\n", commits.size(),
                         commits.empty() ? -1 : commits.back().frame, partial);
        }
        return failed;
    });
    EXPECT_EQ(failures, 0) << "commits that left changes undamaged (see above), or 100: no presentation";
}

// Memory that cannot be reserved, as from a full memory file system.
int NoSpaceLeft(int /*fd*/, off_t /*offset*/, off_t /*length*/) { return ENOSPC; }
int SystemMemfd(const char* name, unsigned int flags) { return memfd_create(name, flags); }

TEST_F(WaylandPresentation, MemoryRefusedIsSaidOnceAndThePictureFollowsOnceThereIsSome) {
    const int failures = FailuresInChild([&] {
        static const platform::SharedMemoryCalls kFull = {&SystemMemfd, &NoSpaceLeft};
        platform::TEST_SetSharedMemoryCalls(&kFull);
        testing::internal::CaptureStderr();
        Presentation presentation;
        const bool open = presentation.Open(seat);
        // A second of frames, every one of them without memory.
        const Frame frame;
        if (open) presentation.Show(frame, 60);
        const std::string said = testing::internal::GetCapturedStderr();
        if (!open) return 100;
        int failed = 0;
        std::string ours;
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("vantora3: ", 0) == 0) ours += line + "\n";
        }
        if (ours != "vantora3: no shared memory for the picture (posix_fallocate: No space left on device)\n") {
            ++failed;
            std::fprintf(stderr, "said:\n%s", said.c_str());
        }
        platform::TEST_SetSharedMemoryCalls(nullptr);
        failed += !ShownInTheEnd(seat, presentation, frame, "once memory is there again");
        presentation.Close();
        return failed;
    });
    EXPECT_EQ(failures, 0) << "see above; 100: no presentation";
}

}  // namespace

// Both replay decorators hand the calls they do not change to the backend
// inside: the window, rumble, the power request, the cursor and message
// boxes reach the real backend while recording and while watching alike;
// the pause sign and the sound while recording (watching, the recorded
// game's pauses show no sign and the sounds of frames not shown are left out).
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/headless/headless_backend.h"
#include "platform/replay/playback_backend.h"
#include "platform/replay/recording_backend.h"

namespace {

using Decorate = std::function<std::shared_ptr<platform::Backend>(std::shared_ptr<platform::Backend>)>;

struct Decorator {
    const char* name;
    Decorate make;
    bool pauseAndSoundsForwarded;
};

platform::ReplayFile OneFrame() {
    platform::ReplayFile replay;
    replay.AddFrame({});
    return replay;
}

TEST(ForwardingBackendTest, CallsNotRecordedReachTheBackendInside) {
    const Decorator decorators[] = {
        {"recording",
         [](std::shared_ptr<platform::Backend> inner) {
             return std::make_shared<platform::RecordingBackend>(std::move(inner), nullptr);
         },
         true},
        {"playback",
         [](std::shared_ptr<platform::Backend> inner) {
             return std::make_shared<platform::PlaybackBackend>(std::move(inner), OneFrame(), nullptr);
         },
         false},
    };
    for (const Decorator& d : decorators) {
        SCOPED_TRACE(d.name);
        auto inner = std::make_shared<platform::HeadlessBackend>();
        std::shared_ptr<platform::Backend> outer = d.make(inner);
        ASSERT_TRUE(outer->OpenWindow("Vantora3", 1024, 768, true));
        EXPECT_TRUE(inner->WindowOpen());
        EXPECT_EQ(inner->WindowTitle(), "Vantora3");
        EXPECT_TRUE(outer->IsWindowOpen());
        outer->SetCursorVisible(false);
        EXPECT_FALSE(inner->CursorVisible());
        outer->SetPaused(true);
        EXPECT_EQ(inner->PauseChanges().size(), d.pauseAndSoundsForwarded ? 1u : 0u);
        outer->Rumble();
        EXPECT_EQ(inner->RumbleCount(), 1);
        const platform::PowerRequest request{true, true};
        outer->SetPowerRequest(request);
        ASSERT_EQ(inner->PowerChanges().size(), 1u);
        EXPECT_EQ(inner->PowerChanges()[0].request, request);
        outer->ShowMessageBox("Fehler", "text");
        EXPECT_EQ(inner->MessageBoxes().size(), 1u);
        EXPECT_EQ(outer->Sounds() == inner->Sounds(), d.pauseAndSoundsForwarded);
        EXPECT_NE(outer->Sounds(), nullptr);
        outer->CloseWindow();
        EXPECT_FALSE(inner->WindowOpen());
    }
}

}  // namespace

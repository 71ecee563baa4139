// The viewer's side of the screen hands the calls it does not change to
// the backend inside: the window, rumble, the power request, the cursor,
// message boxes, the replay sign, the clocks and painting; the recorded
// game's pauses show no sign (the game never sees them anyway), and the
// sound is the viewer's (the sounds of frames not shown are left out).
#include <gtest/gtest.h>

#include <memory>

#include "platform/headless/headless_backend.h"
#include "platform/replay/viewer_backend.h"

namespace {

TEST(ForwardingBackendTest, CallsTheViewerLeavesAloneReachTheBackendInside) {
    auto inner = std::make_shared<platform::HeadlessBackend>();
    inner->SetCounter(5000000);
    auto outer = std::make_shared<platform::ViewerBackend>(inner);
    ASSERT_TRUE(outer->OpenWindow("Vantora3", 1024, 768, true));
    EXPECT_TRUE(inner->WindowOpen());
    EXPECT_EQ(inner->WindowTitle(), "Vantora3");
    EXPECT_TRUE(outer->IsWindowOpen());
    outer->SetCursorVisible(false);
    EXPECT_FALSE(inner->CursorVisible());
    outer->SetPaused(true);
    EXPECT_TRUE(inner->PauseChanges().empty());
    outer->SetReplaySign(true);
    EXPECT_TRUE(inner->ReplaySignShown());
    outer->Rumble();
    EXPECT_EQ(inner->RumbleCount(), 1);
    const platform::PowerRequest request{true, true};
    outer->SetPowerRequest(request);
    ASSERT_EQ(inner->PowerChanges().size(), 1u);
    EXPECT_EQ(inner->PowerChanges()[0].request, request);
    outer->ShowMessageBox("Fehler", "text");
    EXPECT_EQ(inner->MessageBoxes().size(), 1u);
    EXPECT_EQ(outer->CounterNanoseconds(), 5000000);
    EXPECT_TRUE(outer->Paints());
    EXPECT_NE(outer->Sounds(), inner->Sounds());
    EXPECT_NE(outer->Sounds(), nullptr);
    outer->CloseWindow();
    EXPECT_FALSE(inner->WindowOpen());
}

}  // namespace

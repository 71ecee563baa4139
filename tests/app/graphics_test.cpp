// The Graphics object: scenes, screenshots of the front buffer, texts.
#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/text_reference.h"
#include "app/win_main.h"
#include "base/log.h"
#include "screenshot_file.h"

namespace {

class GraphicsTest : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        mainWindow = CreateMainWindow(nullptr);
        ASSERT_TRUE(graphics.Init(mainWindow, false));
    }
    // The colour of one pixel of a screenshot file (32-bit, bottom-up rows).
    uint32_t FilePixel(const std::string& file, int x, int y) {
        const std::string data = ReadText(file);
        EXPECT_EQ(data.size(), kShotFileSize);
        if (data.size() != kShotFileSize) return 0;
        return ShotPixel(data, x, y);
    }
    void Frame(D3DCOLOR colour) {
        graphics.SetClearColor(colour);
        graphics.BeginScene();
        graphics.EndScene();
    }
};

TEST_F(GraphicsTest, ScreenshotInsideAFrameShowsTheFramePresentedBefore) {
    Frame(0xFFFF0000);
    graphics.SetClearColor(0xFF0000FF);
    graphics.BeginScene();
    graphics.SaveScreenshot("..//SCREENSHOTS//inside.bmp");
    graphics.EndScene();
    graphics.SaveScreenshot("..//SCREENSHOTS//between.bmp");
    EXPECT_EQ(FilePixel(root + "/SCREENSHOTS/inside.bmp", 500, 400) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(FilePixel(root + "/SCREENSHOTS/between.bmp", 500, 400) & 0xFFFFFF, 0x0000FFu);
}

TEST_F(GraphicsTest, ScreenshotIntoAMissingDirectoryWritesNothingAndGoesOn) {
    Frame(0xFF00FF00);
    graphics.SaveScreenshot("..//NO_SUCH_DIRECTORY//screen0.bmp");
    EXPECT_FALSE(std::filesystem::exists(root + "/NO_SUCH_DIRECTORY"));
    Frame(0xFF00FF00);
    EXPECT_GE(backend->PresentCount(), 2u);
}

TEST_F(GraphicsTest, TextWithoutAFontIsSkippedAndWithOneStartsAtItsCorner) {
    graphics.SetClearColor(0xFF000000);
    graphics.BeginScene();
    graphics.DrawText(1, 1, "Framerate: 60", 0xFFFF0000);  // no font yet: nothing
    graphics.EndScene();
    for (uint32_t p : backend->LastFrame()) ASSERT_EQ(p & 0xFFFFFF, 0u);

    ASSERT_GE(graphics.CreateFont("Arial"), 0);
    graphics.BeginScene();
    graphics.DrawText(1, 1, "Framerate: 60", 0xFFFF0000);
    graphics.EndScene();
    const std::vector<uint32_t>& frame = backend->LastFrame();
    auto lit = [&](int x, int y) { return (frame[static_cast<size_t>(y) * 1024 + x] & 0xFF0000) != 0; };
    for (int x = 0; x < 1024; ++x) EXPECT_FALSE(lit(x, 0)) << x;
    for (int y = 0; y < 768; ++y) EXPECT_FALSE(lit(0, y)) << y;
    bool nearCorner = false;
    for (int y = 1; y <= 5; ++y) {
        for (int x = 1; x <= 4; ++x) nearCorner = nearCorner || lit(x, y);
    }
    EXPECT_TRUE(nearCorner) << "the F's stem should start at the text's corner";
}

// Measured, then drawn centred in the measured width: the text's cell has
// its top-left corner at (x, y), so the frame holds exactly what the font
// draws there, first lit pixel and all.
TEST_F(GraphicsTest, TextLandsWithItsTopLeftCornerAtTheGivenPoint) {
    ASSERT_GE(graphics.CreateFont("Arial"), 0);
    const textref::PlacedText cases[] = {
        {1, 1, "Framerate: 60", 0xFFFF0000},
        {1, 1, "F", 0xFFFF0000},
        {600, 1, "Level: 12", 0xFFFF0000},
        {562, 484, "LEICHT", 0xFF00FF00},
        {272, 534, "Mit Pfeiltasten k\xF6nnen Sie den Schwierigkeitsgrad ver\xE4ndern", 0xFF00FF00},
        {900, 700, "Erreichte Punktzahl: 123456789", 0xFFFFAA00},  // runs off the right edge
    };
    for (const textref::PlacedText& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c));
        graphics.SetClearColor(textref::kBlack);
        graphics.BeginScene();
        graphics.DrawText(c.x, c.y, c.text.c_str(), c.colour);
        graphics.EndScene();
        const std::vector<uint32_t> expected = textref::ReferenceFrame({c});
        const PixelRect screen{0, 0, textref::kWidth, textref::kHeight};
        EXPECT_EQ(textref::FirstLit(backend->LastFrame(), screen), textref::FirstLit(expected, screen));
        EXPECT_TRUE(textref::SameIn(backend->LastFrame(), expected, screen));
    }
}

TEST(GraphicsWithoutDevice, CallsReturnQuietly) {
    Graphics lonely;
    lonely.BeginScene();
    lonely.DrawText(1, 1, "x", 0xFFFFFFFF);
    const std::string path = ::testing::TempDir() + "vantora3-never-written.bmp";
    lonely.SaveScreenshot(path.c_str());
    lonely.EndScene();
    lonely.Release();
    lonely.Release();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(lonely.GetDevice(), nullptr);
}

}  // namespace

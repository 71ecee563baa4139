// The game's own paths and the run directory's layout, written down once for
// the build, the installation, the launcher, the page and the tests, must
// name the same folders.
#include <filesystem>
#include <string>

#include "app/app_fixture.h"
#include "app/globals.h"
#include "app/init_game.h"
#include "app/replay_folder.h"
#include "app/replay_program.h"
#include "app/win_main.h"
#include "platform/api/sound_output.h"

namespace {

TEST(RunLayout, TheGamesImagesAndSoundsLieInTheLayoutsDataFolders) {
    const std::string art = std::string("..//") + V3_ART_FOLDER + "//";
    ASSERT_GT(AssetPathCount(), 0);
    for (int i = 0; i < AssetPathCount(); ++i) EXPECT_EQ(std::string(AssetPath(i)).rfind(art, 0), 0u) << AssetPath(i);
    EXPECT_EQ(std::string(platform::kSoundFolder), std::string("..//") + V3_SOUND_FOLDER + "//");
    EXPECT_EQ(rundir::DataFolders(), (std::vector<std::string>{V3_ART_FOLDER, V3_SOUND_FOLDER}));
    // The build made each data folder where the layout says.
    for (const std::string& folder : rundir::DataFolders()) {
        EXPECT_FALSE(std::filesystem::is_empty(std::string(V3_RUN_DIR) + "/" + folder)) << folder;
    }
}

class RunLayoutTest : public AppFixture {};

TEST_F(RunLayoutTest, TheGameWritesItsLogAndScreenshotsIntoTheLayoutsOutputFolders) {
    DriveFrames([this](uint64_t frame) {
        if (frame == 2) backend->QueueKeyDown(VK_F1);
        if (frame == 3) backend->QueueKeyDown(VK_ESCAPE);
    });
    ASSERT_EQ(WinMain(nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(rundir::OutputFolders(),
              (std::vector<std::string>{V3_LOG_FOLDER, V3_SCREENSHOT_FOLDER, V3_REPLAY_FOLDER}));
    EXPECT_EQ(std::string(kReplayFolder), std::string("..//") + V3_REPLAY_FOLDER + "//");
    // The names the packages use (the Windows installer's file association
    // and its uninstaller) are the program's.
    EXPECT_EQ(std::string(kReplayExtension), V3_REPLAY_EXTENSION);
    EXPECT_EQ(std::string(kWatchedLogPath), std::string("..//") + V3_LOG_FOLDER + "//" + V3_WATCHED_LOG_FILE);
    EXPECT_TRUE(std::filesystem::exists(root + "/" + V3_LOG_FOLDER + "/log.txt"));
    EXPECT_TRUE(std::filesystem::exists(root + "/" + V3_SCREENSHOT_FOLDER + "/screen0.bmp"));
}

}  // namespace

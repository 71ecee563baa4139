// The golden play (golden_play.h) on Windows comes out as on the desktop:
// every frame's picture, the screenshots' bytes, the exit code and the
// log's lines in their order, the log in Windows line endings.
#include <algorithm>
#include <string>
#include <vector>

#include "app/app_fixture.h"
#include "golden_play.h"
#include "reference_files.h"

namespace {

class GoldenPlayTest : public AppFixture {};

TEST_F(GoldenPlayTest, FramesScreenshotsAndLogAreTheDesktops) {
    std::vector<std::string> record = golden::Play(*backend);
    for (const std::string& line : LogLines()) record.push_back("log " + line);

    const std::string desktopText = golden::ReadBytes(std::string(V3_REFERENCE_DIR) + "/" + reference::kPlay);
    std::vector<std::string> desktop;
    for (size_t start = 0, end = 0; (end = desktopText.find('\n', start)) != std::string::npos; start = end + 1)
        desktop.push_back(desktopText.substr(start, end - start));
    ASSERT_GT(desktop.size(), golden::kLoseAt) << "no desktop record in " << V3_REFERENCE_DIR;

    for (size_t i = 0; i < std::min(record.size(), desktop.size()); ++i)
        ASSERT_EQ(record[i], desktop[i]) << "line " << i + 1 << " of the record is the first that differs";
    EXPECT_EQ(record.size(), desktop.size());
    EXPECT_NE(std::find(record.begin(), record.end(), "exit 0"), record.end());
}

}  // namespace

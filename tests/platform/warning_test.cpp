// A warning is one line on stderr, byte for byte: the program's prefix,
// the formatted text (however long) and a line break, nothing else.
#include "platform/api/warning.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Warning, IsThePrefixTheFormattedTextAndOneLineBreak) {
    testing::internal::CaptureStderr();
    // The %08lX conversion zero-pads the unsigned long argument to eight capital hex digits, so
    // the expected line holds the value exactly as it was passed.
    platform::Warn("no sound: %s (error 0x%08lX); playing silently", "no device", 0x88890004ul);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vantora3: no sound: no device (error 0x88890004); playing silently\n");
}

TEST(Warning, TextsWithoutArgumentsAndPercentSignsInArgumentsComeThroughUnchanged) {
    testing::internal::CaptureStderr();
    platform::Warn("headless backend: paused with no event scripted to wait for");
    // The percent sign comes in through an argument rather than the format, so printf-style
    // formatting copies it as text; the doubled backslash in the literal is a single character on
    // stderr.
    platform::Warn("%s: %s", "Error", "100% of the files are missing: GFX\\ship.png");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vantora3: headless backend: paused with no event scripted to wait for\n"
              "vantora3: Error: 100% of the files are missing: GFX\\ship.png\n");
}

TEST(Warning, ALongTextIsNotCut) {
    // Over 5000 characters of path, so a text that is cut short anywhere would not match the
    // expected line.
    const std::string path = "GFX/" + std::string(5000, 'x') + ".png";
    testing::internal::CaptureStderr();
    platform::Warn("Image file missing or unreadable: %s", path.c_str());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantora3: Image file missing or unreadable: " + path + "\n");
}

}  // namespace

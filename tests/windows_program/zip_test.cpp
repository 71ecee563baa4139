// The portable zip: one folder laid out as the game's run directory (the
// bin folder with the program alone, the pictures and sounds the Windows build made,
// empty folders for the log and the screenshots) and the players' README
// and licence as Windows text files.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include "e2e_harness.h"
#include "wine_harness.h"

namespace {

namespace fs = std::filesystem;

// Every file below root, by its path relative to root ("GFX/UNIVERSE1.png"),
// and every folder with a trailing slash.
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string path = fs::relative(entry.path(), root).generic_string();
        tree[entry.is_directory() ? path + "/" : path] = entry.is_directory() ? "" : entry.path().string();
    }
    return tree;
}

class PortableZip : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(win::Setting("V3_WINDOWS_ZIP").empty())
            << "run through the Windows build's ctest (scripts/test-windows), which says where the zip is";
        ASSERT_FALSE(win::UnpackedZip().empty()) << "the zip does not unpack: " << win::Setting("V3_WINDOWS_ZIP");
    }
};

TEST_F(PortableZip, HoldsOneFolderLaidOutAsTheRunDirectory) {
    // One folder at the top, named after the game.
    const std::string listing = e2e::CaptureOutput("", {"unzip", "-Z1", win::Setting("V3_WINDOWS_ZIP")});
    std::istringstream names(listing);
    int entries = 0;
    for (std::string name; std::getline(names, name); ++entries) {
        EXPECT_EQ(name.rfind(V3_PRODUCT_NAME "/", 0), 0u) << name;
    }
    EXPECT_GT(entries, 100);

    const std::map<std::string, std::string> shipped = Tree(win::UnpackedZip());
    std::set<std::string> expected = {"bin/", "bin/vantora3.exe", "README.txt", "LICENSE.txt"};
    // The folders the game writes, empty.
    for (const char* folder : {V3_LOG_FOLDER, V3_SCREENSHOT_FOLDER, V3_REPLAY_FOLDER})
        expected.insert(std::string(folder) + "/");
    // The pictures and sounds as the Windows build made them, byte for byte,
    // without its stamps.
    const std::string built = win::Setting("V3_WINDOWS_RUN_DIR");
    ASSERT_FALSE(built.empty());
    for (const char* folder : {V3_ART_FOLDER, V3_SOUND_FOLDER}) {
        for (const auto& [path, file] : Tree(built + "/" + folder)) {
            if (path == ".generated") continue;
            const std::string name = std::string(folder) + "/" + path;
            expected.insert(name);
            if (file.empty() || shipped.count(name) == 0) continue;
            EXPECT_EQ(e2e::ReadFile(shipped.at(name)), e2e::ReadFile(file)) << name;
        }
        expected.insert(std::string(folder) + "/");
    }
    std::set<std::string> got;
    for (const auto& entry : shipped) got.insert(entry.first);
    EXPECT_EQ(got, expected);
    // The program is the one the package was made of.
    EXPECT_EQ(e2e::ReadFile(shipped.at("bin/vantora3.exe")),
              e2e::ReadFile(win::Setting("V3_WINDOWS_STAGE") + "/bin/vantora3.exe"));
}

// Notepad and every editor show them as their lines, and they say what a
// player needs: how to start, the keys, where screenshots and the log go.
TEST_F(PortableZip, ReadmeAndLicenceAreWindowsTextFiles) {
    for (const char* name : {"README.txt", "LICENSE.txt"}) {
        const std::string text = e2e::ReadFile(win::UnpackedZip() + "/" + name);
        int bare = 0;
        const std::vector<std::string> lines = win::CrlfLines(text, &bare);
        EXPECT_GT(lines.size(), 10u) << name;
        EXPECT_EQ(bare, 0) << name << " has lines ending in a bare line feed";
    }
    const std::string readme = e2e::ReadFile(win::UnpackedZip() + "/README.txt");
    for (const std::string& wanted :
         {std::string(V3_PRODUCT_NAME " " V3_VERSION " for Windows"), std::string(V3_SCREENSHOT_FOLDER "\\screenN.bmp"),
          std::string(V3_LOG_FOLDER "\\log.txt"), std::string("%LOCALAPPDATA%\\Programs\\" V3_PRODUCT_NAME),
          std::string(V3_REPLAY_FOLDER "\\replayN" V3_REPLAY_EXTENSION)}) {
        EXPECT_NE(readme.find(wanted), std::string::npos) << "the README lacks: " << wanted;
    }
    // The key table, filled in.
    bool escapeQuits = false;
    for (const std::string& line : win::CrlfLines(readme)) {
        escapeQuits = escapeQuits || (line.rfind("  Escape ", 0) == 0 && line.size() > 4 &&
                                      line.compare(line.size() - 4, 4, "quit") == 0);
    }
    EXPECT_TRUE(escapeQuits) << "no key table";
    EXPECT_EQ(readme.find('@'), std::string::npos) << "a value left unfilled";
}

}  // namespace

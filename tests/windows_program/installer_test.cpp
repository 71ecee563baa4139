// The installer's round trip under Wine, in a fresh prefix: a silent
// install for the user alone (the run directory in %LOCALAPPDATA%\Programs,
// a Start-menu folder, the entry among the installed apps), the game
// started as its shortcut starts it, a replay watched as Explorer opens
// one (the viewer's log beside the game's), and the uninstall that the entry
// names, with its pages or silent, which removes everything the installer
// brought but the player's screenshots (kept by the question's default,
// and by the silent uninstall unless told to remove them too); then nothing
// of the game is left. And the same into a folder of the player's that
// holds other things (a silent install with /D=): install, play, upgrade and
// uninstall touch only the game's own files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e_harness.h"
#include "wine_harness.h"

namespace {

namespace fs = std::filesystem;

const std::string kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" V3_PRODUCT_NAME;

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Every file and folder below root ("bin/", "bin/vantora3.exe"), with the
// file's bytes for the comparison of two trees (none for folders).
std::map<std::string, std::string> Tree(const std::string& root) {
    std::map<std::string, std::string> tree;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string path = fs::relative(it->path(), root).generic_string();
        if (it->is_directory()) {
            tree[path + "/"] = "";
        } else {
            tree[path] = e2e::ReadFile(it->path().string());
        }
    }
    return tree;
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size()) << path;
    std::fclose(file);
}

// The names of every file and folder of a prefix but the registry's own
// files, which the server rewrites as it likes.
std::set<std::string> PrefixNames(const std::string& prefix) {
    std::set<std::string> names;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(prefix, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string path = fs::relative(it->path(), prefix).generic_string();
        if (path.find('/') == std::string::npos && path.size() > 4 && path.compare(path.size() - 4, 4, ".reg") == 0) {
            continue;
        }
        names.insert(it->is_directory() ? path + "/" : path);
    }
    return names;
}

// What the uninstaller may leave that is not the game's: the copy of
// itself it runs from in the user's temporary folder (it cannot remove the
// file it runs from; Windows' clean-up of temporary files does), and the
// folder for per-user programs, Windows' own (its known folder
// UserProgramFiles), which the install made in the fresh prefix.
bool IsAllowedLeftover(const std::string& name, const std::string& user) {
    const std::string temp = user + "/Temp/~nsu";
    if (name.rfind(temp, 0) == 0) return true;
    return name == user + "/AppData/Local/Programs/";
}

// The first quoted part of a command line and the rest after a space.
bool SplitCommand(const std::string& command, std::string* program, std::string* arguments) {
    if (command.size() < 2 || command[0] != '"') return false;
    const size_t close = command.find('"', 1);
    if (close == std::string::npos) return false;
    *program = command.substr(1, close - 1);
    *arguments = close + 1 < command.size() ? command.substr(close + 2) : "";
    return true;
}

class Installer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(win::Setting("V3_WINDOWS_INSTALLER").empty())
            << "run through the Windows build's ctest (scripts/test-windows), which says where the installer is";
        ASSERT_TRUE(prefix.Ok()) << prefix.Error();
        ASSERT_FALSE(win::UnpackedZip().empty());
        user = fs::relative(prefix.UserDir(), prefix.Dir()).generic_string();
        ASSERT_FALSE(user.empty());
    }

    // A silent install, into the given Windows folder (/D=) when there is one.
    int Install(const std::string& folder = "") const {
        std::vector<std::string> argv = {win::Setting("V3_WINDOWS_INSTALLER"), "/S"};
        if (!folder.empty()) argv.push_back("/D=" + folder);
        const int code = prefix.Run(argv, {}, 120000);
        prefix.WaitForServer(60000);
        return code;
    }

    // Runs the installed entry's silent uninstall, with more arguments.
    int Uninstall(const std::string& more = "") const {
        const win::RegistryFile registry = win::ReadRegistry(prefix.UserRegistry());
        std::string program, arguments;
        if (!SplitCommand(registry.values.at(kUninstallKey).at("QuietUninstallString"), &program, &arguments)) {
            return -2;
        }
        std::vector<std::string> argv = {program, arguments};
        if (!more.empty()) argv.push_back(more);
        const int code = prefix.Run(argv, {}, 120000);
        // The uninstaller runs on from its copy after the program returned.
        prefix.WaitForServer(60000);
        return code;
    }

    // Runs the entry's uninstaller as a player does, with its pages, on the
    // display: Uninstall, the question about the screenshots answered with
    // Return (its default), Close.
    void UninstallAsAPlayer(const std::string& display, const std::string& menu) const {
        const win::RegistryFile registry = win::ReadRegistry(prefix.UserRegistry());
        std::string program, arguments;
        ASSERT_TRUE(SplitCommand(registry.values.at(kUninstallKey).at("UninstallString"), &program, &arguments));
        auto windows = [&] {
            const std::string out = e2e::CaptureOutput(
                display, {"xdotool", "search", "--onlyvisible", "--name", "^" V3_PRODUCT_NAME " Uninstall"});
            return std::count(out.begin(), out.end(), '\n');
        };
        // It starts a copy of itself and returns.
        ASSERT_EQ(prefix.Run({program}, {"DISPLAY=" + display}, 60000), 0);
        ASSERT_TRUE(e2e::WaitUntil([&] { return windows() == 1; }, 30000)) << "no uninstaller window";
        ASSERT_TRUE(e2e::XdoTool(display, {"key", "Return"}));
        ASSERT_TRUE(e2e::WaitUntil([&] { return windows() == 2; }, 30000)) << "no question about the screenshots";
        ASSERT_TRUE(e2e::XdoTool(display, {"key", "Return"}));
        // Done once the Start-menu folder, among the last, is gone.
        ASSERT_TRUE(e2e::WaitUntil([&] { return windows() == 1 && !fs::exists(menu); }, 30000));
        // Close takes Return once its last page is up, which may be a
        // moment after the files went: Return again until the window goes.
        ASSERT_TRUE(e2e::WaitUntil(
            [&] {
                e2e::XdoTool(display, {"key", "Return"});
                return e2e::WaitUntil([&] { return windows() == 0; }, 3000);
            },
            30000))
            << "the uninstaller did not close";
        prefix.WaitForServer(60000);
    }

    // Starts the game as the shortcut starts it, on the display: it reaches
    // its start screen (its log's start-up and frames), takes a screenshot
    // and ends with 0.
    void PlayOnce(const std::string& display, const std::string& link, const std::string& installed) const {
        std::vector<std::string> env = prefix.Env();
        const std::vector<std::string> silent = prefix.SilentEnv();
        env.insert(env.end(), silent.begin(), silent.end());
        env.push_back("DISPLAY=" + display);
        const pid_t start = e2e::Spawn({win::WineLoader(), "start", "/wait", "/unix", link}, env);
        const std::string logFile = installed + "/" V3_LOG_FOLDER "/log.txt";
        const bool frames = e2e::WaitUntil(
            [&] {
                int count = 0;
                for (const std::string& line : win::CrlfLines(e2e::ReadFile(logFile))) count += line == "Scene ended";
                return count >= 20;
            },
            60000);
        if (!frames) e2e::WaitForExit(start, 0);
        ASSERT_TRUE(frames) << "the shortcut did not start the game: " << e2e::ReadFile(logFile);
        const std::vector<std::string> log = win::CrlfLines(e2e::ReadFile(logFile));
        ASSERT_GT(log.size(), 8u);
        EXPECT_EQ(log[0], "Init Direct3D: TRUE");
        EXPECT_EQ(log[7], "Spiel Initialisiert");
        const bool keys =
            e2e::XdoTool(display, {"key", "F1"}) &&
            e2e::WaitUntil([&] { return !win::NewestScreenshot(installed + "/" V3_SCREENSHOT_FOLDER).empty(); },
                           10000) &&
            e2e::XdoTool(display, {"key", "Escape"});
        EXPECT_TRUE(keys) << "no screenshot";
        EXPECT_EQ(e2e::WaitForExit(start, keys ? 15000 : 0), 0);
        prefix.WaitForServer(30000);
    }

    // A replay opened as Explorer opens it: the command the installer gave
    // the replay files' type, run with the file's path in another folder on
    // the display. It is watched to its end, and its log is written beside
    // the game's, for the uninstaller to take away.
    void WatchAsExplorerDoes(const std::string& display, const std::string& installed) const {
        const std::string work = e2e::MakeTempDir("vantora3-installer-replay-");
        ASSERT_FALSE(work.empty());
        const std::string file = work + "/watched" V3_REPLAY_EXTENSION;
        const pid_t made = e2e::Spawn({V3_REFERENCE_FRAME_EXE, "--replay", file, work + "/log.txt"}, {});
        ASSERT_EQ(e2e::WaitForExit(made, 60000), 0);
        const win::RegistryFile registry = win::ReadRegistry(prefix.UserRegistry());
        const auto open = registry.values.find("Software\\Classes\\" V3_PRODUCT_NAME ".Replay\\shell\\open\\command");
        ASSERT_TRUE(open != registry.values.end() && open->second.count("") != 0) << "no command opens a replay";
        std::string program, arguments;
        ASSERT_TRUE(SplitCommand(open->second.at(""), &program, &arguments)) << open->second.at("");
        ASSERT_EQ(arguments, "\"%1\"");
        std::vector<std::string> env = prefix.SilentEnv();
        env.push_back("DISPLAY=" + display);
        EXPECT_EQ(prefix.Run({program, win::WindowsPath(file)}, env, 180000, work), 0);
        prefix.WaitForServer(60000);
        EXPECT_TRUE(fs::exists(installed + "/" V3_LOG_FOLDER "/" V3_WATCHED_LOG_FILE))
            << "no log of the replay watched";
        e2e::RemoveTree(work);
    }

    // Names in the prefix now and not before, and names gone.
    void ExpectPrefixAsBefore(const std::set<std::string>& before, const std::set<std::string>& allowedMore) const {
        const std::set<std::string> after = PrefixNames(prefix.Dir());
        for (const std::string& name : after) {
            if (before.count(name) == 0 && allowedMore.count(name) == 0 && !IsAllowedLeftover(name, user)) {
                ADD_FAILURE() << "left behind: " << name;
            }
        }
        // (The uninstaller's copies of itself come and go.)
        for (const std::string& name : before) {
            if (after.count(name) == 0 && !IsAllowedLeftover(name, user)) ADD_FAILURE() << "removed: " << name;
        }
        // Nothing in the registry names the game any more.
        for (const std::string& file : {prefix.UserRegistry(), prefix.SystemRegistry()}) {
            const std::string text = Lower(e2e::ReadFile(file));
            EXPECT_EQ(text.find("vantora3"), std::string::npos)
                << file << ": ..." << text.substr(text.rfind('\n', text.find("vantora3")) + 1, 200);
        }
    }

    win::WinePrefix& prefix = win::SharedPrefix();
    std::string user;  // the user's folder, relative to the prefix
};

TEST_F(Installer, RoundTripStartsTheGameFromItsShortcutAndLeavesNothingBehind) {
    ASSERT_TRUE(prefix.WaitForServer(60000));
    const std::set<std::string> before = PrefixNames(prefix.Dir());
    const std::set<std::string> keysBefore = win::ReadRegistry(prefix.UserRegistry()).keys;

    ASSERT_EQ(Install(), 0);
    std::printf("installer: %ju bytes\n", static_cast<uintmax_t>(fs::file_size(win::Setting("V3_WINDOWS_INSTALLER"))));

    // The entry among the installed apps.
    const win::RegistryFile registry = win::ReadRegistry(prefix.UserRegistry());
    ASSERT_TRUE(registry.ok);
    ASSERT_EQ(registry.values.count(kUninstallKey), 1u) << "no entry " << kUninstallKey;
    const std::map<std::string, std::string>& entry = registry.values.at(kUninstallKey);
    auto value = [&](const std::string& name) { return entry.count(name) != 0 ? entry.at(name) : "(none)"; };
    EXPECT_EQ(value("DisplayName"), V3_PRODUCT_NAME);
    EXPECT_EQ(value("DisplayVersion"), V3_VERSION);
    EXPECT_EQ(value("Publisher"), V3_PUBLISHER);
    EXPECT_EQ(value("NoModify"), "dword:00000001");
    EXPECT_EQ(value("NoRepair"), "dword:00000001");
    const std::string location = value("InstallLocation");
    const std::string installed = prefix.UnixPath(location);
    // Per user: in the user's own folder, where the game may write.
    EXPECT_EQ(installed, prefix.UserDir() + "/AppData/Local/Programs/" V3_PRODUCT_NAME);
    EXPECT_EQ(value("DisplayIcon"), location + "\\bin\\vantora3.exe,0");
    EXPECT_EQ(value("UninstallString"), "\"" + location + "\\uninstall.exe\"");
    EXPECT_EQ(value("QuietUninstallString"), value("UninstallString") + " /S");
    // Replay files open with the game, which takes the file as its one
    // argument (gone again with the rest of the registry's entries below).
    auto classDefault = [&](const std::string& key) {
        const auto found = registry.values.find("Software\\Classes\\" + key);
        return found != registry.values.end() && found->second.count("") != 0 ? found->second.at("") : "(none)";
    };
    const std::string replayType = V3_PRODUCT_NAME ".Replay";
    EXPECT_EQ(classDefault(V3_REPLAY_EXTENSION), replayType);
    EXPECT_EQ(classDefault(replayType + "\\shell\\open\\command"), "\"" + location + "\\bin\\vantora3.exe\" \"%1\"");
    EXPECT_EQ(classDefault(replayType + "\\DefaultIcon"), value("DisplayIcon"));

    // The run directory: the zip's folder, and the uninstaller.
    std::map<std::string, std::string> expected = Tree(win::UnpackedZip());
    const std::map<std::string, std::string> tree = Tree(installed);
    ASSERT_EQ(tree.count("uninstall.exe"), 1u);
    expected["uninstall.exe"] = tree.at("uninstall.exe");
    EXPECT_TRUE(tree == expected) << "the installed folder is not the zip's";
    uintmax_t bytes = 0;
    for (const auto& file : tree) bytes += file.second.size();
    const unsigned long size = std::strtoul(value("EstimatedSize").substr(6).c_str(), nullptr, 16);
    EXPECT_NEAR(static_cast<double>(size), static_cast<double>(bytes) / 1024, bytes / 1024 * 0.05 + 4)
        << "EstimatedSize " << value("EstimatedSize") << " KiB, installed " << bytes << " bytes";

    // The Start menu: the game, started in bin\, and its screenshots.
    const std::string menu =
        prefix.UserDir() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/" V3_PRODUCT_NAME;
    const win::ShellLink game = win::ReadShellLink(menu + "/" V3_PRODUCT_NAME ".lnk");
    ASSERT_TRUE(game.ok) << game.error;
    EXPECT_EQ(Lower(game.target), Lower(location + "\\bin\\vantora3.exe"));
    EXPECT_EQ(Lower(game.workingDirectory), Lower(location + "\\bin"));
    // The other shortcuts are named in the installer's language: found by
    // where they point.
    bool screenshotsLink = false;
    for (const auto& entry : fs::directory_iterator(menu)) {
        const win::ShellLink link = win::ReadShellLink(entry.path().string());
        screenshotsLink = screenshotsLink || Lower(link.target) == Lower(location + "\\" V3_SCREENSHOT_FOLDER);
    }
    EXPECT_TRUE(screenshotsLink) << "no shortcut to the screenshots";

    // The game, started as the shortcut starts it, and a replay watched as
    // Explorer starts the game for it.
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok());
    ASSERT_NO_FATAL_FAILURE(PlayOnce(xvfb.Display(), menu + "/" V3_PRODUCT_NAME ".lnk", installed));
    ASSERT_NO_FATAL_FAILURE(WatchAsExplorerDoes(xvfb.Display(), installed));

    // The player's uninstall, from the list of installed apps: its question
    // about the screenshots answered with Return keeps them, and nothing
    // else is left.
    const std::string kept = fs::relative(installed, prefix.Dir()).generic_string();
    auto expectOnlyTheScreenshotLeft = [&] {
        std::set<std::string> left;
        for (const auto& file : Tree(installed)) left.insert(file.first);
        EXPECT_EQ(left, (std::set<std::string>{V3_SCREENSHOT_FOLDER "/", V3_SCREENSHOT_FOLDER "/screen0.bmp"}));
        EXPECT_FALSE(fs::exists(menu)) << menu;
        ExpectPrefixAsBefore(
            before, {kept + "/", kept + "/" V3_SCREENSHOT_FOLDER "/", kept + "/" V3_SCREENSHOT_FOLDER "/screen0.bmp"});
    };
    ASSERT_NO_FATAL_FAILURE(UninstallAsAPlayer(xvfb.Display(), menu));
    expectOnlyTheScreenshotLeft();

    // Installed again over the kept screenshot: the silent uninstall keeps it too.
    ASSERT_EQ(Install(), 0);
    ASSERT_EQ(Uninstall(), 0);
    expectOnlyTheScreenshotLeft();

    // Installed again (over the kept screenshots) and uninstalled with the
    // screenshots: as before the first install.
    ASSERT_EQ(Install(), 0);
    EXPECT_TRUE(fs::exists(installed + "/" V3_SCREENSHOT_FOLDER "/screen0.bmp"));
    ASSERT_EQ(Uninstall("/REMOVESCREENSHOTS"), 0);
    EXPECT_FALSE(fs::exists(installed)) << installed;
    ExpectPrefixAsBefore(before, {});
    const std::set<std::string> keysAfter = win::ReadRegistry(prefix.UserRegistry()).keys;
    for (const std::string& key : keysAfter) {
        if (keysBefore.count(key) != 0) continue;
        // Where a program's file types go: a fresh Wine prefix lacks it, every
        // Windows has it; the uninstaller empties it of ours and leaves it.
        if (key == "Software\\Classes") continue;
        // Wine's debugger keeps its settings once it has run: something crashed.
        EXPECT_NE(key, "Software\\Wine\\WineDbg") << "a program crashed under Wine (its debugger ran)";
        if (key != "Software\\Wine\\WineDbg") ADD_FAILURE() << "registry key left behind: " << key;
    }
}

TEST_F(Installer, IntoAFolderWithOtherFilesTouchesOnlyItsOwnThroughPlayUpgradeAndUninstall) {
    ASSERT_TRUE(prefix.WaitForServer(60000));
    // A folder of the player's, with another program's files in folders of
    // the game's names, notes of the player's, and another picture among
    // the screenshots.
    const std::string windowsFolder = "C:\\Games";
    const std::string installed = prefix.UnixPath(windowsFolder);
    ASSERT_EQ(installed, prefix.Dir() + "/drive_c/Games");
    const std::map<std::string, std::string> foreignFiles = {
        {"bin/tool.exe", "MZ another program's tool"},
        {"GFX/other.png", "\x89PNG\r\n\x1a\nanother picture"},
        {V3_LOG_FOLDER "/other.txt", "another program's log\r\n"},
        {V3_SCREENSHOT_FOLDER "/holiday.bmp", "BM a picture of the player's own"},
        {"notes.txt", "the player's notes\r\n"},
    };
    for (const auto& file : foreignFiles) {
        fs::create_directories(fs::path(installed + "/" + file.first).parent_path());
        WriteFile(installed + "/" + file.first, file.second);
    }
    const std::map<std::string, std::string> foreign = Tree(installed);
    ASSERT_EQ(foreign.size(), foreignFiles.size() + 4);
    const std::set<std::string> before = PrefixNames(prefix.Dir());
    const std::string menu =
        prefix.UserDir() + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/" V3_PRODUCT_NAME;
    e2e::Xvfb xvfb;
    ASSERT_TRUE(xvfb.Ok());

    // The folder after an install: the player's files as they were, and the
    // zip's folder with the uninstaller (and the names given).
    auto expectInstalled = [&](const std::set<std::string>& kept) {
        const std::map<std::string, std::string> tree = Tree(installed);
        std::map<std::string, std::string> expected = Tree(win::UnpackedZip());
        expected.insert(foreign.begin(), foreign.end());
        ASSERT_EQ(tree.count("uninstall.exe"), 1u);
        expected["uninstall.exe"] = tree.at("uninstall.exe");
        for (const auto& file : expected) {
            EXPECT_TRUE(tree.count(file.first) != 0 && tree.at(file.first) == file.second)
                << file.first << (tree.count(file.first) != 0 ? " changed" : " missing");
        }
        for (const auto& file : tree) {
            EXPECT_TRUE(expected.count(file.first) != 0 || kept.count(file.first) != 0) << "more: " << file.first;
        }
    };
    // And after an uninstall: the player's files byte for byte and no more
    // (but the names given), nothing of the game's anywhere else.
    auto expectUninstalled = [&](const std::set<std::string>& kept) {
        const std::map<std::string, std::string> tree = Tree(installed);
        for (const auto& file : foreign) {
            EXPECT_TRUE(tree.count(file.first) != 0 && tree.at(file.first) == file.second)
                << file.first << (tree.count(file.first) != 0 ? " changed" : " removed");
        }
        std::set<std::string> allowed;
        for (const auto& file : tree) {
            if (foreign.count(file.first) != 0) continue;
            if (kept.count(file.first) != 0) {
                allowed.insert(fs::relative(installed + "/" + file.first, prefix.Dir()).generic_string());
            } else {
                ADD_FAILURE() << "left behind: " << file.first;
            }
        }
        EXPECT_FALSE(fs::exists(menu)) << menu;
        ExpectPrefixAsBefore(before, allowed);
    };

    // Installed, played once (a log and a screenshot of the game's), and
    // uninstalled: the screenshot kept, as the silent uninstall does.
    ASSERT_EQ(Install(windowsFolder), 0);
    ASSERT_NO_FATAL_FAILURE(expectInstalled({}));
    EXPECT_EQ(prefix.UnixPath(win::ReadRegistry(prefix.UserRegistry()).values[kUninstallKey]["InstallLocation"]),
              installed);
    ASSERT_NO_FATAL_FAILURE(PlayOnce(xvfb.Display(), menu + "/" V3_PRODUCT_NAME ".lnk", installed));
    ASSERT_TRUE(fs::exists(installed + "/" V3_LOG_FOLDER "/log.txt"));
    ASSERT_EQ(Uninstall(), 0);
    expectUninstalled({V3_SCREENSHOT_FOLDER "/screen0.bmp"});

    // Installed, an older version's file in place of one of the game's, and
    // installed again over it (an upgrade): the game's files are the new
    // ones, the player's as they were. Played, and uninstalled with the
    // screenshots: only the player's files are left.
    ASSERT_EQ(Install(windowsFolder), 0);
    WriteFile(installed + "/README.txt", "an older version's README\r\n");
    ASSERT_EQ(Install(windowsFolder), 0);
    ASSERT_NO_FATAL_FAILURE(expectInstalled({V3_SCREENSHOT_FOLDER "/screen0.bmp"}));
    ASSERT_NO_FATAL_FAILURE(PlayOnce(xvfb.Display(), menu + "/" V3_PRODUCT_NAME ".lnk", installed));
    ASSERT_EQ(Uninstall("/REMOVESCREENSHOTS"), 0);
    expectUninstalled({});

    // The prefix as this test found it, for the next.
    fs::remove_all(installed);
}

}  // namespace

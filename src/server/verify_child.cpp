#include "server/verify_child.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "app/replay_program.h"
#include "app/win_main.h"

namespace server {

namespace {

int RunGame() { return WinMain(nullptr, nullptr, nullptr, 0); }

// Test hooks, from the environment the server was started with:
// TEST_V3_SERVER_CHECK_DELAY_MS slows every check (so a test's kill lands
// while one is under way); TEST_V3_SERVER_CRASH_MARKER=FILE makes a check
// crash while FILE is missing, making it first (so the next check runs;
// a FILE that cannot be made: every check crashes).
void TEST_ChildHooks() {
    if (const char* delay = std::getenv("TEST_V3_SERVER_CHECK_DELAY_MS"))
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atol(delay)));
    if (const char* marker = std::getenv("TEST_V3_SERVER_CRASH_MARKER")) {
        if (!std::filesystem::exists(marker)) {
            std::ofstream(marker) << "crashed\n";
            std::abort();
        }
    }
}

}  // namespace

int RunVerifyChild(const std::string& path) {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // The game reads its art from "..//GFX//": it runs where its program lies.
    if (error || chdir(self.parent_path().c_str()) != 0) return 2;
    TEST_ChildHooks();
    const ReplayCheck check = CheckReplay(path, &RunGame);
    nlohmann::json line;
    line["verified"] = check.verified;
    if (check.verified) {
        line["score"] = check.score;
        line["level"] = check.level;
        line["seconds"] = check.seconds;
        line["frames"] = check.frames;
    } else {
        // The check names the file; the player never saw our copy's name.
        std::string reason = check.why;
        if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
        line["reason"] = reason;
    }
    std::printf("%s\n", line.dump().c_str());
    return std::fflush(stdout) == 0 ? 0 : 3;
}

bool ReadChildLine(const std::string& line, ChildAnswer* answer) {
    const nlohmann::json json = nlohmann::json::parse(line, nullptr, false);
    if (json.is_discarded() || !json.is_object() || !json.contains("verified") || !json["verified"].is_boolean())
        return false;
    answer->verified = json["verified"].get<bool>();
    if (answer->verified) {
        // Every field checked for its type first: the reads below never throw.
        for (const char* field : {"score", "level"})
            if (!json.contains(field) || !json[field].is_number_integer()) return false;
        if (!json.contains("seconds") || !json["seconds"].is_number()) return false;
        answer->score = json["score"].get<int>();
        answer->level = json["level"].get<int>();
        answer->seconds = json["seconds"].get<double>();
        return true;
    }
    if (!json.contains("reason") || !json["reason"].is_string()) return false;
    answer->reason = json["reason"].get<std::string>();
    return !answer->reason.empty();
}

}  // namespace server

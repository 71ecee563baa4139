// The score server when things go wrong on its side: killed (SIGKILL)
// while checks are under way and started again, every submission it
// answered is verified, once; a checker that crashes is tried again and
// the game verified, never blamed on the player; a checker that always
// fails leaves the entry for a person (review), not listed, not refused;
// a check that never ends is killed at its bound; a checker runs under its
// limits, and dies with its server.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kept_replay.h"
#include "recorded_games.h"
#include "server_process.h"
#include "temp_directory.h"

namespace {

using servertest::Http;
using servertest::Reply;
using servertest::WaitFor;
namespace http = boost::beast::http;
namespace fs = std::filesystem;

const std::string kKept = kept::Path(".v3replay");

class ServerRecoveryTest : public servertest::ServerFixture {
protected:
    nlohmann::json Entry(int64_t id) {
        return Http(server.Port(), http::verb::get, "/api/scores/" + std::to_string(id)).json;
    }

    // Waits until entry id has left the waiting state (a bound for three
    // tries and their pauses); its last answer.
    nlohmann::json Settled(int64_t id) {
        nlohmann::json entry;
        EXPECT_TRUE(WaitFor(
            [&] {
                entry = Entry(id);
                return entry.is_object() && entry.value("state", "waiting") != "waiting";
            },
            std::chrono::seconds(120)))
            << "entry " << id << " still waits: " << entry << server.Stderr();
        return entry;
    }

    // The /proc folder of the checker of a file in this test's data folder
    // ("" while there is none): found by its command line.
    std::string Checker() const {
        std::error_code error;
        for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
            const std::string line = servertest::ReadText(it->path().string() + "/cmdline");
            if (line.find("--verify-child") != std::string::npos && line.find(data) != std::string::npos)
                return it->path().string();
        }
        return "";
    }
};

TEST_F(ServerRecoveryTest, KilledWhileCheckingAndStartedAgainEveryAnsweredSubmissionIsVerifiedOnce) {
    const std::string games = root + "/games";
    fs::create_directories(games);
    rundir::Make(games);
    std::vector<std::string> files = {kKept};
    for (int seed = 1; seed <= 3; ++seed) {
        files.push_back(servertest::RecordGame(games, seed));
        ASSERT_NE(files.back(), "");
    }
    // Each check slowed to a second, so the kill lands while one runs.
    ASSERT_TRUE(server.Start(data, {{"TEST_V3_SERVER_CHECK_DELAY_MS", "1000"}})) << server.Stderr();
    std::vector<int64_t> ids;
    for (const std::string& file : files) {
        const Reply reply = Http(server.Port(), http::verb::post, "/api/scores?name=Ann", servertest::ReadText(file));
        ASSERT_EQ(reply.status, 202) << reply.body;
        ids.push_back(reply.json["id"].get<int64_t>());
    }
    ASSERT_TRUE(WaitFor([&] { return Entry(ids[0]).value("state", "") == "verified"; })) << server.Stderr();
    ASSERT_TRUE(WaitFor([&] { return !fs::is_empty(data + "/work"); })) << "no check under way";
    EXPECT_EQ(server.Stop(SIGKILL), -1);

    ASSERT_TRUE(server.Start(data)) << server.Stderr();
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const nlohmann::json entry = Settled(ids[i]);
        const ReplayCheck expected = servertest::CheckedByTheGame(files[i], root + "/check.txt");
        EXPECT_EQ(entry["state"], "verified") << entry;
        EXPECT_EQ(entry["score"], expected.score);
        EXPECT_EQ(entry["level"], expected.level);
    }
    // Each once in the table, nothing else.
    const Reply table = Http(server.Port(), http::verb::get, "/api/scores");
    std::multiset<int64_t> listed;
    for (const auto& entry : table.json["entries"]) listed.insert(entry["id"].get<int64_t>());
    EXPECT_EQ(listed, std::multiset<int64_t>(ids.begin(), ids.end()));
}

TEST_F(ServerRecoveryTest, ACheckerThatCrashesIsTriedAgainAndTheGameVerified) {
    const std::string marker = root + "/crashed";
    ASSERT_TRUE(server.Start(data, {{"TEST_V3_SERVER_CRASH_MARKER", marker}})) << server.Stderr();
    const Reply reply = Http(server.Port(), http::verb::post, "/api/scores?name=Ann", servertest::ReadText(kKept));
    ASSERT_EQ(reply.status, 202) << reply.body;
    const nlohmann::json entry = Settled(reply.json["id"].get<int64_t>());
    EXPECT_EQ(entry["state"], "verified") << entry;
    EXPECT_FALSE(entry.contains("reason")) << entry;
    EXPECT_TRUE(fs::exists(marker)) << "the checker did not crash";
    EXPECT_NE(server.Stderr().find("try 1 of 3"), std::string::npos) << server.Stderr();
}

TEST_F(ServerRecoveryTest, ACheckerThatAlwaysFailsLeavesTheEntryForAPerson) {
    // A marker that cannot be made: every check crashes.
    ASSERT_TRUE(server.Start(data, {{"TEST_V3_SERVER_CRASH_MARKER", root + "/no/such/folder/crashed"}}))
        << server.Stderr();
    const Reply reply = Http(server.Port(), http::verb::post, "/api/scores?name=Ann", servertest::ReadText(kKept));
    ASSERT_EQ(reply.status, 202) << reply.body;
    const nlohmann::json entry = Settled(reply.json["id"].get<int64_t>());
    EXPECT_EQ(entry["state"], "review") << entry;
    EXPECT_NE(entry.value("reason", "").find("a person will look"), std::string::npos) << entry;
    EXPECT_NE(server.Stderr().find("try 3 of 3"), std::string::npos) << server.Stderr();
    EXPECT_TRUE(Http(server.Port(), http::verb::get, "/api/scores").json["entries"].empty());
}

TEST_F(ServerRecoveryTest, ACheckThatNeverEndsIsKilledAtItsBoundAndNotBlamedOnThePlayer) {
    // Every check slowed past a bound of one second.
    ASSERT_TRUE(server.Start(data, {{"TEST_V3_SERVER_CHECK_DELAY_MS", "600000"}, {"TEST_V3_SERVER_WALL_SECONDS", "1"}}))
        << server.Stderr();
    const Reply reply = Http(server.Port(), http::verb::post, "/api/scores?name=Ann", servertest::ReadText(kKept));
    ASSERT_EQ(reply.status, 202) << reply.body;
    const nlohmann::json entry = Settled(reply.json["id"].get<int64_t>());
    EXPECT_EQ(entry["state"], "review") << entry;
    EXPECT_NE(server.Stderr().find("no answer in 1 s"), std::string::npos) << server.Stderr();
}

TEST_F(ServerRecoveryTest, AServerKilledLeavesNoCheckerBehind) {
    ASSERT_TRUE(server.Start(data, {{"TEST_V3_SERVER_CHECK_DELAY_MS", "600000"}})) << server.Stderr();
    const Reply reply = Http(server.Port(), http::verb::post, "/api/scores?name=Ann", servertest::ReadText(kKept));
    ASSERT_EQ(reply.status, 202) << reply.body;
    std::string checker;
    ASSERT_TRUE(WaitFor([&] { return !(checker = Checker()).empty(); })) << "no checker started";
    EXPECT_EQ(server.Stop(SIGKILL), -1);
    // Gone, or dead and not yet reaped by whoever took it over.
    EXPECT_TRUE(WaitFor([&] {
        const std::string stat = servertest::ReadText(checker + "/stat");
        const size_t name = stat.rfind(')');
        return stat.empty() || (name != std::string::npos && stat.compare(name, 3, ") Z") == 0);
    })) << "the checker "
        << checker << " lives on";
}

TEST_F(ServerRecoveryTest, TheCheckerRunsUnderItsLimits) {
    ASSERT_TRUE(server.Start(data, {{"TEST_V3_SERVER_CHECK_DELAY_MS", "600000"}})) << server.Stderr();
    const Reply reply = Http(server.Port(), http::verb::post, "/api/scores?name=Ann", servertest::ReadText(kKept));
    ASSERT_EQ(reply.status, 202) << reply.body;
    std::string checker;
    ASSERT_TRUE(WaitFor([&] { return !(checker = Checker()).empty(); })) << "no checker started";
    // Each limit, soft and hard alike, as /proc shows it.
    const std::string limits = servertest::ReadText(checker + "/limits");
    const std::string kRows[] = {
        "Max cpu time              120                  120",
        "Max processes             0                    0",
        "Max open files            64                   64",
        "Max core file size        0                    0",
        "Max file size             1048576              1048576",
#if !defined(__SANITIZE_ADDRESS__)
        "Max address space         2147483648           2147483648",
#endif
    };
    for (const std::string& row : kRows) EXPECT_NE(limits.find(row), std::string::npos) << row << "\n" << limits;
}

}  // namespace

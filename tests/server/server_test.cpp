// The score server started as a user would (its program, a free port, a
// data folder of the test's own) and spoken to over HTTP on loopback: an
// honest game submitted reaches the table with what the game's own check
// finds, and its file comes back byte for byte; the same file twice is one
// entry; a table of bad requests, each with its status and sentence and
// nothing stored; the table in pages of a key; an entry taken down with
// its key only; a slow sender cut off; SIGTERM ends it with status 0; its
// table kept across starts, and one of a newer server refused; the page's
// files served, and nothing outside their folder.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/rules_version.h"
#include "kept_replay.h"
#include "recorded_games.h"
#include "replay/replay_file.h"
#include "server/score_api.h"
#include "server_process.h"
#include "temp_directory.h"

namespace {

using servertest::Http;
using servertest::Reply;
using servertest::WaitFor;
namespace http = boost::beast::http;
namespace fs = std::filesystem;

// This is the honest game the tests submit. The first test asserts that the game's own check
// verifies it before expecting the server to do the same.
const std::string kKept = kept::Path(".v3replay");

// Each test gets its own folder and server from the fixture. The helpers only wrap Http against
// server.Port(), so StartServer must come first, or the port is still 0.
class ServerTest : public servertest::ServerFixture {
protected:
    void StartServer(const std::vector<std::pair<std::string, std::string>>& environment = {},
                     const std::string& site = "") {
        // On failure the server's stderr is shown, since a server that never prints its listening
        // line says why there.
        ASSERT_TRUE(server.Start(data, environment, site)) << server.Stderr();
    }

    Reply Submit(const std::string& bytes, const std::string& name = "Ann") {
        // name goes into the query as given, so callers pass it already percent-encoded, as
        // "%20Ann%20B%20" is below.
        return Http(server.Port(), http::verb::post, "/api/scores?name=" + name, bytes);
    }

    // Waits until entry id has left the waiting state; its last answer.
    Reply Settled(int64_t id) {
        // Polls every 20 ms for up to WaitFor's 60 s. Only a 200 answer is read for its state, so
        // an entry not yet found keeps the wait going. The last reply is returned even after a
        // timeout has been recorded as a failure.
        Reply reply;
        EXPECT_TRUE(WaitFor([&] {
            reply = Http(server.Port(), http::verb::get, "/api/scores/" + std::to_string(id));
            return reply.status == 200 && reply.json.value("state", "") != "waiting";
        })) << "entry "
            << id << " still waits: " << reply.body << server.Stderr();
        return reply;
    }

    std::vector<nlohmann::json> Table(const std::string& query = "") {
        // One GET of the whole table. A reply that is not a JSON object gives an empty list after
        // the status check, so callers compare sizes instead of reading fields that are not there.
        const Reply reply = Http(server.Port(), http::verb::get, "/api/scores" + query);
        EXPECT_EQ(reply.status, 200) << reply.body;
        std::vector<nlohmann::json> entries;
        if (reply.json.is_object())
            for (const auto& entry : reply.json["entries"]) entries.push_back(entry);
        return entries;
    }
};

TEST_F(ServerTest, AnHonestGameIsVerifiedWithTheGamesOwnFindingsAndItsFileComesBackByteForByte) {
    StartServer();
    // The listening line also names the data folder; Start kept that line as it read the port.
    EXPECT_NE(server.Line().find(", data in " + data), std::string::npos) << server.Line();
    const std::string bytes = servertest::ReadText(kKept);
    // The name is sent with a space around it and one inside, all encoded as %20. The server
    // decodes it and trims the ends, so "Ann B" comes back.
    const Reply submitted = Submit(bytes, "%20Ann%20B%20");
    ASSERT_EQ(submitted.status, 202) << submitted.body;
    EXPECT_EQ(submitted.json["state"], "waiting");
    EXPECT_EQ(submitted.json["name"], "Ann B");
    EXPECT_TRUE(submitted.json["score"].is_null()) << "nothing is shown before the server's own check";
    // The key is 48 characters long and is given only in this first answer.
    EXPECT_EQ(submitted.json["key"].get<std::string>().size(), 48u);
    const int64_t id = submitted.json["id"].get<int64_t>();

    // The expected values come from the game itself, run in a child process in the build's run
    // directory, written to check.txt and read back.
    const ReplayCheck expected = servertest::CheckedByTheGame(kKept, root + "/check.txt");
    ASSERT_TRUE(expected.verified);
    const Reply entry = Settled(id);
    EXPECT_EQ(entry.json["state"], "verified") << entry.body;
    EXPECT_EQ(entry.json["score"], expected.score);
    EXPECT_EQ(entry.json["level"], expected.level);
    // Seconds are compared within 1e-6 because the check's double passes through a text file at 17
    // digits and the server's value passes through JSON.
    EXPECT_NEAR(entry.json["seconds"].get<double>(), expected.seconds, 1e-6);
    EXPECT_EQ(entry.json["rules"], kRulesVersion);
    EXPECT_FALSE(entry.json.contains("key")) << "the key is the submitter's alone";
    const std::vector<nlohmann::json> table = Table();
    ASSERT_EQ(table.size(), 1u);
    // The table's row must equal the entry's own answer field for field, so neither answer adds or
    // drops anything.
    EXPECT_EQ(table[0], entry.json);

    const Reply replay = Http(server.Port(), http::verb::get, "/api/replays/" + std::to_string(id));
    ASSERT_EQ(replay.status, 200);
    // This is compared as a bool so that a mismatch prints the message rather than both files'
    // bytes.
    EXPECT_TRUE(replay.body == bytes) << "the file fetched differs from the one sent";
    EXPECT_NE(replay.Header("Cache-Control").find("immutable"), std::string::npos);
    // Sending the ETag back as If-None-Match must give 304: the file under an id does not change,
    // as its immutable Cache-Control says.
    const Reply again = Http(server.Port(), http::verb::get, "/api/replays/" + std::to_string(id), "",
                             {{"If-None-Match", replay.Header("ETag")}});
    EXPECT_EQ(again.status, 304);
}

TEST_F(ServerTest, TheSameFileTwiceIsOneEntryUnderItsFirstName) {
    StartServer();
    const std::string bytes = servertest::ReadText(kKept);
    const Reply first = Submit(bytes, "First");
    ASSERT_EQ(first.status, 202) << first.body;
    const Reply second = Submit(bytes, "Second");
    // The same bytes again get 200, not 202. The answer is the first entry under the first name
    // and without a key, so only the first submitter can take it down.
    EXPECT_EQ(second.status, 200) << second.body;
    EXPECT_EQ(second.json["id"], first.json["id"]);
    EXPECT_EQ(second.json["name"], "First");
    EXPECT_FALSE(second.json.contains("key"));
    // After the check settles the entry, the same bytes still lead to it.
    Settled(first.json["id"].get<int64_t>());
    const Reply third = Submit(bytes, "Third");
    EXPECT_EQ(third.json["id"], first.json["id"]) << "verified, the file is still the same entry";
    EXPECT_EQ(Table().size(), 1u);
}

// A file of the rules' version with one input chunk: a counter reading
// at seconds of play, then a frame.
std::string FileOfLength(int64_t seconds, uint32_t rules = kRulesVersion) {
    // The clock begins at 1000 ns, and the one counter reading lands at 1000 + seconds * 10^9, so
    // the length read from the file is exactly seconds. For example, 5 seconds gives a reading of
    // 5,000,001,000. rules lets a row make a file of another version.
    std::vector<uint8_t> bytes = replay::FileHeader(rules);
    auto append = [&bytes](const std::vector<uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); };
    append(replay::BeginningChunk({1000, 4242, {1, 2, 3}}));
    replay::InputCoder coder;
    RangeCoder::Context context;
    std::vector<uint8_t> plain;
    coder.Put({replay::Input::Kind::Counter, 0, 0, 1000 + seconds * 1000000000}, &plain);
    coder.Put({replay::Input::Kind::Frame}, &plain);
    append(replay::InputsChunk(plain, 0, context));
    append(replay::EndChunk(replay::kEnded));
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ServerTest, BadRequestsAreRefusedWithAStatusAndASentenceAndNothingIsStored) {
    StartServer();
    const std::string kept = servertest::ReadText(kKept);
    std::string damaged = kept;
    // XOR with 0x55 changes one byte in the middle and keeps the length; the server must call the
    // result damaged.
    damaged[damaged.size() / 2] = static_cast<char>(damaged[damaged.size() / 2] ^ 0x55);
    // Dropping the end chunk's bytes leaves a file that never ends, which must be called cut
    // short.
    const std::string cutShort = kept.substr(0, kept.size() - replay::EndChunkSize());
    // One second over server::kMaxGameSeconds; the row expects the sentence to name that cap.
    const std::string tooLong = FileOfLength(server::kMaxGameSeconds + 1);
    struct Case {
        const char* what;
        http::verb method;
        std::string target;
        std::string body;
        int status;
        std::string sentence;  // a part of the error's sentence
    };
    const Case cases[] = {
        {"not a replay", http::verb::post, "/api/scores?name=Ann", "hello, world", 422, "not a replay"},
        {"damaged", http::verb::post, "/api/scores?name=Ann", damaged, 422, "damaged"},
        {"cut short", http::verb::post, "/api/scores?name=Ann", cutShort, 422, "cut short"},
        {"another version", http::verb::post, "/api/scores?name=Ann", FileOfLength(5, kRulesVersion + 1), 422,
         "recorded by version 2"},
        {"too long a game", http::verb::post, "/api/scores?name=Ann", tooLong, 422, "longer than the 2 hours"},
        {"an empty body", http::verb::post, "/api/scores?name=Ann", "", 400, "body is empty"},
        {"a body over the cap", http::verb::post, "/api/scores?name=Ann", std::string(server::kMaxBodyBytes + 1, 'x'),
         413, "larger than this server takes"},
        {"no name", http::verb::post, "/api/scores", kept, 400, "A name is needed"},
        {"a name of spaces", http::verb::post, "/api/scores?name=%20%20", kept, 400, "A name is needed"},
        {"too long a name", http::verb::post, "/api/scores?name=" + std::string(17, 'a'), kept, 400, "too long"},
        {"a control character", http::verb::post, "/api/scores?name=A%07B", kept, 400, "cannot be seen"},
        {"a zero width space", http::verb::post, "/api/scores?name=A%E2%80%8BB", kept, 400, "cannot be seen"},
        {"a right-to-left override", http::verb::post, "/api/scores?name=A%E2%80%AEB", kept, 400, "cannot be seen"},
        {"no UTF-8", http::verb::post, "/api/scores?name=A%FFB", kept, 400, "UTF-8"},
        {"an unknown id", http::verb::get, "/api/scores/99", "", 404, "no entry 99"},
        {"an id that is no number", http::verb::get, "/api/replays/x1", "", 404, "no entry x1"},
        {"an unknown replay", http::verb::get, "/api/replays/99", "", 404, "no entry 99"},
        {"a wrong method", http::verb::put, "/api/scores", "", 405, "only GET, POST"},
        {"a wrong method on an entry", http::verb::post, "/api/scores/1", "", 405, "only GET, DELETE"},
        {"a bad page key", http::verb::get, "/api/scores?after=zz", "", 400, "page key"},
        {"a bad page size", http::verb::get, "/api/scores?limit=0", "", 400, "page size"},
        {"an unknown API address", http::verb::get, "/api/nothing", "", 404, "no /api/nothing"},
        {"no site", http::verb::get, "/index.html", "", 404, "serves no page"},
    };
    int client = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each from an address of its own: the rate limit is another test's.
        const Reply reply = Http(server.Port(), c.method, c.target, c.body, {}, "127.0.0." + std::to_string(++client));
        EXPECT_EQ(reply.status, c.status) << reply.body;
        // Every refusal, whatever its status, comes as JSON with an error field.
        EXPECT_EQ(reply.Header("Content-Type"), "application/json");
        // (Not an ASSERT: the rows after it are checked all the same.)
        if (!reply.json.is_object() || !reply.json["error"].is_string()) {
            ADD_FAILURE() << "no error's sentence: " << reply.body;
            continue;
        }
        EXPECT_NE(reply.json["error"].get<std::string>().find(c.sentence), std::string::npos) << reply.body;
    }
    // Nothing of them was stored: the first honest file is entry 1.
    const Reply honest = Submit(kept);
    EXPECT_EQ(honest.status, 202) << honest.body;
    EXPECT_EQ(honest.json["id"], 1);
}

TEST_F(ServerTest, TenSubmissionsAMinuteFromOneAddressThenTooManyWithWhenToComeBack) {
    StartServer();
    for (int i = 0; i < server::kSubmissionsPerMinute; ++i)
        EXPECT_EQ(Submit("not a replay").status, 422) << "submission " << i;
    const Reply refused = Submit(servertest::ReadText(kKept));
    EXPECT_EQ(refused.status, 429) << refused.body;
    EXPECT_NE(refused.json.value("error", "").find("Too many submissions"), std::string::npos);
    // Retry-After is in whole seconds, between 1 and 60: the wait ends within the minute.
    const int retryAfter = std::atoi(refused.Header("Retry-After").c_str());
    EXPECT_GE(retryAfter, 1);
    EXPECT_LE(retryAfter, 60);
    // The table stays empty: the honest file refused with 429 was not stored.
    EXPECT_TRUE(Table().empty());
}

TEST_F(ServerTest, TheTableComesInPagesBestFirstTiesByTheEarlierEntry) {
    const std::string games = root + "/games";
    fs::create_directories(games);
    // The games are recorded in a run directory of their own, one child process each. seed steers
    // the ship and how long it plays.
    rundir::Make(games);
    std::vector<std::string> files;
    for (int seed = 1; seed <= 4; ++seed) {
        files.push_back(servertest::RecordGame(games, seed));
        ASSERT_NE(files.back(), "") << "game " << seed << " was not recorded";
    }
    StartServer();
    std::vector<int64_t> ids;
    for (const std::string& file : files) {
        const Reply reply = Submit(servertest::ReadText(file));
        ASSERT_EQ(reply.status, 202) << reply.body;
        ids.push_back(reply.json["id"].get<int64_t>());
    }
    // All four must be verified before the table is read, so the table holds all four.
    for (int64_t id : ids) EXPECT_EQ(Settled(id).json["state"], "verified");
    const std::vector<nlohmann::json> whole = Table();
    ASSERT_EQ(whole.size(), files.size());
    // Higher scores come first, and equal scores by the lower id. For example, scores 300, 120,
    // 120 with ids 3, 1, 2 must come as ids 3, 1, 2.
    for (size_t i = 1; i < whole.size(); ++i) {
        const int before = whole[i - 1]["score"], after = whole[i]["score"];
        EXPECT_TRUE(before > after || (before == after && whole[i - 1]["id"] < whole[i]["id"]))
            << whole[i - 1] << " before " << whole[i];
    }
    // The games differ in score, and some tie (for the order of a tie).
    EXPECT_NE(whole.front()["score"], whole.back()["score"]);
    bool tie = false;
    for (size_t i = 1; i < whole.size(); ++i) tie = tie || whole[i - 1]["score"] == whole[i]["score"];
    EXPECT_TRUE(tie) << "no two games tie";

    // Pages of one, then three, following each page's key to the end.
    for (int size : {1, 3}) {
        SCOPED_TRACE("pages of " + std::to_string(size));
        std::vector<nlohmann::json> paged;
        std::string query = "?limit=" + std::to_string(size);
        // Ten pages bound the walk in case next never becomes null; four entries need fewer.
        for (int page = 0; page < 10; ++page) {
            const Reply reply = Http(server.Port(), http::verb::get, "/api/scores" + query);
            ASSERT_EQ(reply.status, 200) << reply.body;
            for (const auto& entry : reply.json["entries"]) paged.push_back(entry);
            if (reply.json["next"].is_null()) break;
            // The next key is passed back as after= just as it came; its form is the server's.
            query = "?limit=" + std::to_string(size) + "&after=" + reply.json["next"].get<std::string>();
        }
        // The pages joined must equal the whole table, so no entry is skipped or repeated at a
        // page's edge.
        EXPECT_EQ(paged, whole);
    }
}

TEST_F(ServerTest, AnEntryIsTakenDownWithItsKeyOnly) {
    StartServer();
    const Reply submitted = Submit(servertest::ReadText(kKept));
    ASSERT_EQ(submitted.status, 202);
    const std::string id = std::to_string(submitted.json["id"].get<int64_t>());
    const std::string key = submitted.json["key"];
    Settled(submitted.json["id"].get<int64_t>());
    std::string wrong = key;
    // The wrong key differs only in its first character: an a becomes b, and anything else becomes
    // a.
    wrong[0] = wrong[0] == 'a' ? 'b' : 'a';
    const Reply refused = Http(server.Port(), http::verb::delete_, "/api/scores/" + id + "?key=" + wrong);
    EXPECT_EQ(refused.status, 403) << refused.body;
    // No key at all is a 400, not a 403.
    EXPECT_EQ(Http(server.Port(), http::verb::delete_, "/api/scores/" + id).status, 400);
    // Neither refusal removed the entry.
    EXPECT_EQ(Table().size(), 1u);
    const Reply removed = Http(server.Port(), http::verb::delete_, "/api/scores/" + id + "?key=" + key);
    EXPECT_EQ(removed.status, 200) << removed.body;
    EXPECT_TRUE(Table().empty());
    // Once the entry is taken down, the entry, its file and a second delete with the right key all
    // give 404.
    EXPECT_EQ(Http(server.Port(), http::verb::get, "/api/scores/" + id).status, 404);
    EXPECT_EQ(Http(server.Port(), http::verb::get, "/api/replays/" + id).status, 404);
    EXPECT_EQ(Http(server.Port(), http::verb::delete_, "/api/scores/" + id + "?key=" + key).status, 404);
}

TEST_F(ServerTest, ASlowSenderIsCutOffAndTheServerGoesOn) {
    StartServer();
    bool closed = false;
    const auto start = std::chrono::steady_clock::now();
    // Half a request's header, then nothing.
    servertest::Raw(server.Port(), "POST /api/scores?name=Ann HTTP/1.1\r\nHost: x\r\n", &closed);
    EXPECT_TRUE(closed) << "the connection was left open";
    // At least two seconds pass before the cut, so a sender that is only slow is not dropped at
    // once.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(2))
        << "cut off before a slow network's pace";
    // Bytes that are no HTTP: a 400 with its sentence, then closed.
    const std::string answer = servertest::Raw(server.Port(), "HELLO\x01 / nonsense\r\n\r\n", &closed);
    // rfind with position 0 tests for a prefix: the answer must begin with this status line.
    EXPECT_EQ(answer.rfind("HTTP/1.1 400", 0), 0u) << answer;
    EXPECT_NE(answer.find("could not be read as HTTP"), std::string::npos) << answer;
    EXPECT_TRUE(closed);
    // A normal request after both connections still gets 200: the server went on.
    EXPECT_EQ(Http(server.Port(), http::verb::get, "/api/scores").status, 200);
}

TEST_F(ServerTest, SigtermEndsTheServerWithStatusZeroAndACheckUnderWayWaitsForTheNextStart) {
    // Each check is slowed by 60000 ms, so the check is still running when SIGTERM comes.
    StartServer({{"TEST_V3_SERVER_CHECK_DELAY_MS", "60000"}});
    const Reply submitted = Submit(servertest::ReadText(kKept));
    ASSERT_EQ(submitted.status, 202);
    // The check under way (its child slowed for a minute) when the signal comes.
    ASSERT_TRUE(WaitFor([&] { return !fs::is_empty(data + "/work"); }));
    EXPECT_EQ(server.Stop(SIGTERM), 0) << server.Stderr();
    // This start has no delay, so the check the signal cut off is taken up again and verified.
    StartServer();
    EXPECT_EQ(Settled(submitted.json["id"].get<int64_t>()).json["state"], "verified");
}

TEST_F(ServerTest, ATableKeptAcrossStartsAndOneOfANewerServerRefused) {
    StartServer();
    const Reply submitted = Submit(servertest::ReadText(kKept));
    ASSERT_EQ(submitted.status, 202);
    Settled(submitted.json["id"].get<int64_t>());
    // The server is stopped with SIGTERM, so it ends by itself before the test touches its file.
    ASSERT_EQ(server.Stop(SIGTERM), 0);
    StartServer();
    EXPECT_EQ(Table().size(), 1u) << "the table was lost across a start";
    ASSERT_EQ(server.Stop(SIGTERM), 0);

    // The test opens the server's own SQLite file and sets its schema version to 99.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((data + "/scores.sqlite").c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "UPDATE schema_version SET version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    // Start returns false once the process has exited without its listening line. ExitStatus then
    // reads the status that Running saved from waitpid.
    EXPECT_FALSE(server.Start(data)) << "a table of a newer server taken";
    EXPECT_EQ(server.ExitStatus(), 1);
    EXPECT_NE(server.Stderr().find("made by a newer server (schema 99)"), std::string::npos) << server.Stderr();
}

TEST_F(ServerTest, ThePagesFilesAreServedAndNothingOutsideTheirFolder) {
    const std::string site = root + "/site";
    fs::create_directories(site + "/data");
    std::ofstream(site + "/index.html") << "<!doctype html><title>page</title>";
    // wasm is four bytes beginning with a NUL, so it is built with an explicit length; a C string
    // would stop at the NUL.
    const std::string wasm("\0asm", 4);
    std::ofstream(site + "/data/game.wasm", std::ios::binary) << wasm;
    // secret.txt lies one folder above the site; the up-and-out rows aim at it.
    std::ofstream(root + "/secret.txt") << "not for the web";
    StartServer({}, site);
    struct Case {
        const char* what;
        std::string target;
        int status;
        std::string type;  // where found
        std::string body;
    };
    // The Content-Type follows the file's extension, and a query after a name is ignored. %2E
    // decodes to a dot before the file is looked up, so the encoded row finds the same file.
    const Case cases[] = {
        {"the folder's index", "/", 200, "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
        {"a file by name", "/index.html?v=2", 200, "text/html; charset=utf-8", "<!doctype html><title>page</title>"},
        {"a file in a folder", "/data/game.wasm", 200, "application/wasm", wasm},
        {"encoded", "/data/game%2Ewasm", 200, "application/wasm", wasm},
        {"a missing file", "/nothing.js", 404, "", ""},
        {"up and out", "/../secret.txt", 404, "", ""},
        {"up and out, encoded", "/%2e%2e/secret.txt", 404, "", ""},
        {"up and out from a folder", "/data/%2E%2E/%2e%2e/secret.txt", 404, "", ""},
        {"a NUL", "/index.html%00.png", 404, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply reply = Http(server.Port(), http::verb::get, c.target);
        EXPECT_EQ(reply.status, c.status) << reply.body;
        if (c.status == 200) {
            EXPECT_EQ(reply.Header("Content-Type"), c.type);
            EXPECT_EQ(reply.body, c.body);
        } else {
            // A refused page path answers in JSON with an error field, like the API's refusals.
            EXPECT_TRUE(reply.json.is_object() && reply.json.contains("error")) << reply.body;
        }
    }
    // A POST to a page file is refused with 405.
    EXPECT_EQ(Http(server.Port(), http::verb::post, "/index.html").status, 405);
    // The API still answers while a site is being served.
    EXPECT_EQ(Http(server.Port(), http::verb::get, "/api/scores").status, 200) << "the API beside the page";
}

}  // namespace

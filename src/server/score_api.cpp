/*
 * Routes every HTTP request the server receives and builds its answer: the score table's JSON API
 * under /api/, replay downloads, and otherwise the static site when one is configured. Handle
 * splits the target into path and query and dispatches to List, Submit, One, Remove, Replay or
 * Site. Each of those reads from or writes to the Storage and answers in JSON through
 * ErrorResponse or JsonResponse. Submissions first pass the RateLimiter, then name and replay
 * checks, before anything is stored. A new entry triggers the submitted callback. Any storage
 * failure is logged and turned into a generic 503 by StorageFailed.
 */
#include "server/score_api.h"

#include <openssl/rand.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/rules_version.h"
#include "replay/replay_file.h"
#include "server/player_name.h"
#include "server/sha256.h"
#include "server/url_query.h"

namespace server {

namespace http = boost::beast::http;
using nlohmann::json;

namespace {

// Bodies end with a newline, and no-store keeps caches from holding a table that changes.
HttpResponse JsonResponse(http::status status, const json& body) {
    HttpResponse response(status, 11);
    response.set(http::field::content_type, "application/json");
    response.set(http::field::cache_control, "no-store");
    response.body() = body.dump() + "\n";
    return response;
}

// A 405 whose Allow header carries the same list of methods as the sentence.
HttpResponse NotAllowed(const char* allowed) {
    HttpResponse response = ErrorResponse(http::status::method_not_allowed,
                                          std::string("This address takes only ") + allowed + " requests.");
    response.set(http::field::allow, allowed);
    return response;
}

std::string IsoTime(int64_t ms) {
    // The milliseconds are truncated to whole seconds: 1999 ms gives the same text as 1000 ms.
    const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

json EntryJson(const Entry& entry) {
    json out = {{"id", entry.id},
                {"name", entry.name},
                {"state", StateName(entry.state)},
                {"rules", entry.rules},
                {"submitted", IsoTime(entry.submittedMs)}};
    // Only what the server's own play of the game found is shown.
    const bool verified = entry.state == EntryState::Verified;
    // Fields stay present but null until verified, so a client sees the same keys for every state.
    out["score"] = verified ? json(entry.score) : json(nullptr);
    out["level"] = verified ? json(entry.level) : json(nullptr);
    out["seconds"] = verified ? json(entry.seconds) : json(nullptr);
    // reason appears only when the entry has one.
    if (!entry.reason.empty()) out["reason"] = entry.reason;
    return out;
}

// A whole decimal number of text within [min, max].
bool ReadNumber(const std::string& text, int64_t min, int64_t max, int64_t* value) {
    // An optional leading minus and then digits only: "+5", " 5" and "-" are refused, and "007"
    // reads as 7; "-12" builds 12, then is negated.
    if (text.empty() || text.size() > 19) return false;
    size_t at = text[0] == '-' ? 1 : 0;
    if (at == text.size()) return false;
    int64_t number = 0;
    for (; at < text.size(); ++at) {
        if (text[at] < '0' || text[at] > '9') return false;
        number = number * 10 + (text[at] - '0');
    }
    if (text[0] == '-') number = -number;
    // The range check comes after the sign, so a negative number fails a minimum of 1.
    if (number < min || number > max) return false;
    *value = number;
    return true;
}

// A page key: "SCORE.ID" of the last entry a page showed.
std::string PageKeyText(const Entry& entry) { return std::to_string(entry.score) + "." + std::to_string(entry.id); }

bool ReadPageKey(const std::string& text, PageKey* key) {
    // Split at the first dot, e.g. "4200.17" gives score 4200 and id 17; "1.2.3" fails because
    // "2.3" holds a non-digit.
    const size_t dot = text.find('.');
    int64_t score = 0, id = 0;
    if (dot == std::string::npos || !ReadNumber(text.substr(0, dot), INT32_MIN, INT32_MAX, &score) ||
        !ReadNumber(text.substr(dot + 1), 1, INT64_MAX / 10, &id))
        return false;
    *key = {static_cast<int>(score), id};
    return true;
}

std::string RandomKey() {
    unsigned char bytes[24];
    // An empty key tells Submit the random source failed.
    if (RAND_bytes(bytes, sizeof bytes) != 1) return "";
    static const char kHex[] = "0123456789abcdef";
    std::string key;
    // Each byte gives two hex digits, high nibble first, so the key is 48 characters long.
    for (unsigned char byte : bytes) {
        key += kHex[byte >> 4];
        key += kHex[byte & 15];
    }
    return key;
}

HttpResponse Refused(const std::string& why) {
    // 422: the request was well formed, but the replay it carries is not taken.
    return ErrorResponse(http::status::unprocessable_entity, "This file was refused: " + why + ".");
}

}  // namespace

ScoreApi::ScoreApi(Storage& storage, RateLimiter& limiter, const StaticSite* site, std::function<void()> submitted)
    : storage_(storage), limiter_(limiter), site_(site), submitted_(std::move(submitted)) {}

HttpResponse ScoreApi::Handle(const HttpRequest& request, const std::string& address) {
    const std::string target(request.target());
    const size_t mark = target.find('?');
    const std::string path = target.substr(0, mark);
    // The path is cut at the first '?', and a target without one has an empty query.
    const std::string query = mark == std::string::npos ? "" : target.substr(mark + 1);
    const http::verb method = request.method();
    // HEAD is routed as GET; the session strips the body and keeps its length.
    const bool get = method == http::verb::get || method == http::verb::head;

    // The exact collection path comes before the prefix loop, because "/api/scores" itself does
    // not match "/api/scores/".
    if (path == "/api/scores") {
        if (get) return List(query);
        if (method == http::verb::post) return Submit(request, query, address);
        return NotAllowed("GET, POST");
    }
    for (const char* prefix : {"/api/scores/", "/api/replays/"}) {
        const std::string start = prefix;
        if (path.rfind(start, 0) != 0) continue;
        const bool scores = start == "/api/scores/";
        int64_t id = 0;
        // An id that is not a plain positive number is answered as a missing entry; "/api/scores/"
        // with no id gives "There is no entry .".
        if (!ReadNumber(path.substr(start.size()), 1, INT64_MAX / 10, &id))
            return ErrorResponse(http::status::not_found, "There is no entry " + path.substr(start.size()) + ".");
        if (scores && get) return One(id);
        if (scores && method == http::verb::delete_) return Remove(id, query);
        if (!scores && get) return Replay(id, request);
        // Reached only for a known prefix and an unsupported method.
        return NotAllowed(scores ? "GET, DELETE" : "GET");
    }
    // Any other /api path is a 404 even with a site, so the site never serves API paths.
    if (path == "/api" || path.rfind("/api/", 0) == 0)
        return ErrorResponse(http::status::not_found, "The score table's API has no " + path + ".");
    if (site_ == nullptr) return ErrorResponse(http::status::not_found, "This server serves no page, only /api/.");
    if (!get) return NotAllowed("GET");
    return Site(path);
}

HttpResponse ScoreApi::List(const std::string& query) {
    std::map<std::string, std::string> pairs;
    // A query that ParseQuery cannot read is refused before any lookup.
    if (!ParseQuery(query, &pairs)) return ErrorResponse(http::status::bad_request, "The query could not be read.");
    PageKey after;
    const bool paged = pairs.count("after") != 0;
    if (paged && !ReadPageKey(pairs["after"], &after))
        return ErrorResponse(http::status::bad_request,
                             "The page key \"" + pairs["after"] + "\" is not one this server gives (see \"next\").");
    int64_t limit = kDefaultPageSize;
    // Without "limit", the page holds kDefaultPageSize entries; with it, it must be within 1 to
    // kMaxPageSize.
    if (pairs.count("limit") != 0 && !ReadNumber(pairs["limit"], 1, kMaxPageSize, &limit))
        return ErrorResponse(http::status::bad_request,
                             "The page size must be a number from 1 to " + std::to_string(kMaxPageSize) + ".");
    std::vector<Entry> entries;
    std::string error;
    // One more than shown: whether a next page exists.
    if (!storage_.Page(paged ? &after : nullptr, static_cast<int>(limit) + 1, &entries, &error))
        return StorageFailed(error);
    // With limit 20, storage is asked for 21; if 21 come back, the extra is dropped and "next" is
    // the key of the 20th, which a later request passes as "after".
    const bool more = entries.size() > static_cast<size_t>(limit);
    if (more) entries.pop_back();
    json list = json::array();
    for (const Entry& entry : entries) list.push_back(EntryJson(entry));
    return JsonResponse(http::status::ok,
                        {{"entries", list}, {"next", more ? json(PageKeyText(entries.back())) : json(nullptr)}});
}

HttpResponse ScoreApi::Submit(const HttpRequest& request, const std::string& query, const std::string& address) {
    int retryAfter = 0;
    // The limiter counts this POST before any other check, so refused files also use up the
    // address's share.
    if (!limiter_.Allow(address, RateLimiter::Clock::now(), &retryAfter)) {
        HttpResponse response =
            ErrorResponse(http::status::too_many_requests,
                          "Too many submissions from your address: at most " + std::to_string(kSubmissionsPerMinute) +
                              " a minute. Try again in " + std::to_string(retryAfter) + " s.");
        response.set(http::field::retry_after, std::to_string(retryAfter));
        return response;
    }
    std::map<std::string, std::string> pairs;
    if (!ParseQuery(query, &pairs)) return ErrorResponse(http::status::bad_request, "The query could not be read.");
    std::string name, why;
    // A missing name reads as empty and is refused by CleanName with its own sentence.
    if (!CleanName(pairs["name"], &name, &why)) return ErrorResponse(http::status::bad_request, why);
    const std::string& body = request.body();
    if (body.empty())
        return ErrorResponse(http::status::bad_request, "The request's body is empty: it must be the replay file.");

    replay::File file;
    // Read checks the file against this server's rules version; the checks after it refuse
    // recordings that end before the game does or whose inputs do not decode.
    if (!replay::File::Read(reinterpret_cast<const uint8_t*>(body.data()), body.size(), kRulesVersion, &file, &why))
        return Refused(why);
    if (file.CutShort()) return Refused("cut short: the recording stops before the game's end");
    if (file.EndReason() == replay::kCapped) return Refused("the recording stops before the game's end");
    int64_t nanoseconds = 0;
    if (!replay::PlayedNanoseconds(file, &nanoseconds)) return Refused("damaged (its inputs do not decode)");
    // The played time is compared in whole seconds, and the message gives the cap in whole hours.
    if (nanoseconds / 1000000000 > kMaxGameSeconds)
        return Refused("its game is longer than the " + std::to_string(kMaxGameSeconds / 3600) +
                       " hours this server checks");

    const std::string key = RandomKey();
    if (key.empty()) return StorageFailed("no random key");
    Entry entry;
    // The body's hash identifies the file, and the same hash later serves as the replay's ETag.
    entry.hash = Sha256Hex(body);
    entry.name = name;
    entry.rules = kRulesVersion;
    entry.submittedMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    Entry stored;
    bool created = false;
    std::string error;
    // Only the key's hash is passed to storage, so the key itself is returned to the client once
    // and kept nowhere; Remove hashes the key it is given to compare.
    if (!storage_.Submit(entry, Sha256Hex(key), body, &stored, &created, &error)) return StorageFailed(error);
    json answer = EntryJson(stored);
    if (!created) {
        // The same file again: its entry, whatever became of the first
        // answer. The key stays with the first answer only: anyone may
        // hold a listed entry's file.
        answer["repeated"] = true;
        return JsonResponse(http::status::ok, answer);
    }
    // The callback runs only for a new entry, never for a repeat.
    if (submitted_) submitted_();
    answer["key"] = key;
    // 202 with a Location to poll, since the entry is not checked yet.
    HttpResponse response = JsonResponse(http::status::accepted, answer);
    response.set(http::field::location, "/api/scores/" + std::to_string(stored.id));
    return response;
}

HttpResponse ScoreApi::One(int64_t id) {
    std::string error;
    const std::optional<Entry> entry = storage_.Find(id, &error);
    // A non-empty error means the lookup failed, while an empty optional with no error means no
    // such entry.
    if (!error.empty()) return StorageFailed(error);
    if (!entry) return ErrorResponse(http::status::not_found, "There is no entry " + std::to_string(id) + ".");
    return JsonResponse(http::status::ok, EntryJson(*entry));
}

HttpResponse ScoreApi::Remove(int64_t id, const std::string& query) {
    std::map<std::string, std::string> pairs;
    // pairs["key"] also covers a missing key, since the lookup inserts it as empty.
    if (!ParseQuery(query, &pairs) || pairs["key"].empty())
        return ErrorResponse(http::status::bad_request,
                             "Taking an entry down needs the key its submission gave (?key=...).");
    std::string error;
    switch (storage_.Remove(id, Sha256Hex(pairs["key"]), &error)) {
        case RemoveResult::Removed: return JsonResponse(http::status::ok, {{"id", id}, {"state", "removed"}});
        case RemoveResult::NotFound:
            return ErrorResponse(http::status::not_found, "There is no entry " + std::to_string(id) + ".");
        case RemoveResult::WrongKey:
            return ErrorResponse(http::status::forbidden, "That key is not the one this entry's submission gave.");
        // Failed leaves the switch so every storage error reaches StorageFailed.
        case RemoveResult::Failed: break;
    }
    return StorageFailed(error);
}

HttpResponse ScoreApi::Replay(int64_t id, const HttpRequest& request) {
    std::string error;
    const std::optional<Entry> entry = storage_.Find(id, &error);
    if (!error.empty()) return StorageFailed(error);
    if (!entry) return ErrorResponse(http::status::not_found, "There is no entry " + std::to_string(id) + ".");
    // The file never changes: its hash is its tag, and caches keep it.
    const std::string tag = "\"" + entry->hash + "\"";
    // Only an exact match with the whole header counts; a list of tags or a weak tag gets the full
    // file.
    if (request[http::field::if_none_match] == tag) {
        // 304 carries no body, only the tag and the caching rule again.
        HttpResponse response(http::status::not_modified, 11);
        response.set(http::field::etag, tag);
        response.set(http::field::cache_control, "public, max-age=31536000, immutable");
        return response;
    }
    HttpResponse response(http::status::ok, 11);
    if (!storage_.Replay(id, &response.body(), &error)) {
        // A false result with no error is answered as a missing entry.
        if (!error.empty()) return StorageFailed(error);
        return ErrorResponse(http::status::not_found, "There is no entry " + std::to_string(id) + ".");
    }
    response.set(http::field::content_type, "application/octet-stream");
    // The download is offered as a file named after the entry's id.
    response.set(http::field::content_disposition, "attachment; filename=\"entry" + std::to_string(id) + ".v3replay\"");
    response.set(http::field::etag, tag);
    response.set(http::field::cache_control, "public, max-age=31536000, immutable");
    return response;
}

HttpResponse ScoreApi::Site(const std::string& path) {
    HttpResponse response(http::status::ok, 11);
    std::string type;
    // site_ is non-null here, since Handle returns before Site when there is no site.
    if (!site_->Get(path, &response.body(), &type))
        return ErrorResponse(http::status::not_found, "There is no page at " + path + ".");
    response.set(http::field::content_type, type);
    // no-cache lets browsers keep pages but recheck them on each use.
    response.set(http::field::cache_control, "no-cache");
    return response;
}

HttpResponse ScoreApi::StorageFailed(const std::string& error) {
    // The detail goes to stderr only; the client gets a generic 503 sentence.
    std::fprintf(stderr, "vantora3-server: %s\n", error.c_str());
    return ErrorResponse(http::status::service_unavailable,
                         "The score table cannot be reached just now; try again in a moment.");
}

}  // namespace server

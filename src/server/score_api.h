// The server's answers: the score table's API under /api/ and, where the
// server was given one, the page's site for every other path. Every answer
// of the API is JSON; every error a status and {"error": a sentence}.
// Nothing a client claims about its game is believed: a submission's
// file is only read for what makes it unfit at once (no replay, damaged,
// cut short, other rules, longer than the cap), stored with its entry, and
// the verifier plays it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "server/http_session.h"
#include "server/rate_limiter.h"
#include "server/static_site.h"
#include "server/storage.h"

namespace server {

// The longest game the server checks, by the game's own clock.
constexpr int64_t kMaxGameSeconds = 2 * 60 * 60;
// The largest request body taken: a replay of the longest game checked fits
// with room to spare (some 820 KB at the busiest rate measured;
// docs/server.md has the measure).
constexpr size_t kMaxBodyBytes = size_t{2} << 20;
constexpr int kSubmissionsPerMinute = 10;
constexpr int kDefaultPageSize = 50;
constexpr int kMaxPageSize = 100;

class ScoreApi {
public:
    // site: null where the server serves no page; submitted: called after
    // each new entry is stored (wakes the verifier).
    ScoreApi(Storage& storage, RateLimiter& limiter, const StaticSite* site, std::function<void()> submitted);

    // The answer to request from address.
    HttpResponse Handle(const HttpRequest& request, const std::string& address);

private:
    HttpResponse List(const std::string& query);
    HttpResponse Submit(const HttpRequest& request, const std::string& query, const std::string& address);
    HttpResponse One(int64_t id);
    HttpResponse Remove(int64_t id, const std::string& query);
    HttpResponse Replay(int64_t id, const HttpRequest& request);
    HttpResponse Site(const std::string& path);
    HttpResponse StorageFailed(const std::string& error);

    Storage& storage_;
    RateLimiter& limiter_;
    const StaticSite* site_;
    std::function<void()> submitted_;
};

}  // namespace server

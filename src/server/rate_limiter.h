// Submissions a minute from one address, counted in memory only (no
// address is ever stored): a sliding window of the last minute's times.
#pragma once

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>

namespace server {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    explicit RateLimiter(int perMinute) : perMinute_(perMinute) {}

    // Counts a submission from address at now; false when the address has
    // had its share of the last minute, with the whole seconds until its
    // next one in *retryAfter.
    bool Allow(const std::string& address, Clock::time_point now, int* retryAfter);

private:
    int perMinute_;
    std::mutex lock_;
    std::map<std::string, std::deque<Clock::time_point>> times_;
};

}  // namespace server

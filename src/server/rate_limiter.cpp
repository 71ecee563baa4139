#include "server/rate_limiter.h"

#include <algorithm>
#include <iterator>

namespace server {

bool RateLimiter::Allow(const std::string& address, Clock::time_point now, int* retryAfter) {
    const std::lock_guard<std::mutex> hold(lock_);
    const auto window = std::chrono::minutes(1);
    // Addresses whose minute has passed are forgotten now and then, so the
    // map holds only the last minute's senders.
    if (times_.size() > 1024) {
        for (auto it = times_.begin(); it != times_.end();)
            it = it->second.empty() || now - it->second.back() >= window ? times_.erase(it) : std::next(it);
    }
    std::deque<Clock::time_point>& times = times_[address];
    while (!times.empty() && now - times.front() >= window) times.pop_front();
    if (static_cast<int>(times.size()) >= perMinute_) {
        const auto wait = std::chrono::ceil<std::chrono::seconds>(times.front() + window - now);
        *retryAfter = std::max(1, static_cast<int>(wait.count()));
        return false;
    }
    times.push_back(now);
    return true;
}

}  // namespace server

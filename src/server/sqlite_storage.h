// The score table in one SQLite file (WAL, synchronous FULL: an answered
// submission survives a kill or a power cut). Opening it brings its schema
// up to this build's version first. One connection, used under a lock: the
// server's requests and its verifier take turns, each statement short.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/storage.h"

struct sqlite3;

namespace server {

class SqliteStorage : public Storage {
public:
    // Opens (making it where missing) the database at path; null and why in
    // *error when it cannot be opened or upgraded.
    static std::unique_ptr<SqliteStorage> Open(const std::string& path, std::string* error);
    ~SqliteStorage() override;
    SqliteStorage(const SqliteStorage&) = delete;
    SqliteStorage& operator=(const SqliteStorage&) = delete;

    bool Submit(const Entry& entry, const std::string& keyHash, const std::string& file, Entry* out, bool* created,
                std::string* error) override;
    std::optional<Entry> Find(int64_t id, std::string* error) const override;
    bool Page(const PageKey* after, int limit, std::vector<Entry>* out, std::string* error) const override;
    bool Replay(int64_t id, std::string* file, std::string* error) const override;
    RemoveResult Remove(int64_t id, const std::string& keyHash, std::string* error) override;
    std::optional<Claim> ClaimNext(const std::string& owner, int64_t nowMs, int64_t untilMs,
                                   std::string* error) override;
    bool Renew(int64_t id, const std::string& owner, int64_t untilMs, std::string* error) override;
    bool Finish(int64_t id, const std::string& owner, const Verdict& verdict, std::string* error) override;
    bool Retry(int64_t id, const std::string& owner, int64_t retryAtMs, std::string* error) override;
    bool Release(int64_t id, const std::string& owner, std::string* error) override;

private:
    explicit SqliteStorage(sqlite3* db) : db_(db) {}
    bool Upgrade(std::string* error);
    // Runs sql (no results) on the connection; false and why in *error.
    bool Exec(const char* sql, std::string* error) const;
    std::optional<Entry> FindLocked(const char* where, int64_t id, const std::string& text, std::string* error) const;

    sqlite3* db_;
    mutable std::mutex lock_;
};

}  // namespace server

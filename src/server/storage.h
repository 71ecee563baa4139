// The score table's storage as the server sees it: entries, each with its
// replay file, and the verification queue kept in the same rows (a lease
// with an expiry, so a server killed mid-check leaves nothing claimed for
// longer than the lease, and several servers can share one queue). One
// implementation per database (SqliteStorage now); their SQL is kept to
// what SQLite and PostgreSQL both run. Every method is safe to call from
// any thread; a false answer comes with a sentence in *error.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace server {

enum class EntryState { Waiting, Verified, Refused, Review };

// The state's word in the table and in the API.
const char* StateName(EntryState state);

struct Entry {
    int64_t id = 0;
    std::string hash;  // SHA-256 of the replay file, hex: one entry per file
    std::string name;
    EntryState state = EntryState::Waiting;
    int score = 0;
    int level = 0;
    double seconds = 0;
    std::string reason;  // why refused or under review
    uint32_t rules = 0;  // the rules' version the file names
    int64_t submittedMs = 0;
    int attempts = 0;  // checks that failed for our own reasons
};

// A verification's result, written once.
struct Verdict {
    EntryState state = EntryState::Verified;  // Verified, Refused or Review
    int score = 0;
    int level = 0;
    double seconds = 0;
    std::string reason;
};

// An entry claimed for checking, with its file.
struct Claim {
    int64_t id = 0;
    int attempts = 0;
    std::string file;
};

// Where a page of the table starts: after this entry (best score first,
// then the earlier entry).
struct PageKey {
    int score = 0;
    int64_t id = 0;
};

enum class RemoveResult { Removed, NotFound, WrongKey, Failed };

class Storage {
public:
    virtual ~Storage() = default;

    // Stores a new entry and its file in one transaction, or finds the
    // entry of the same hash (*created false; its first name kept).
    // keyHash: the hash of the key that takes the entry down.
    virtual bool Submit(const Entry& entry, const std::string& keyHash, const std::string& file, Entry* out,
                        bool* created, std::string* error) = 0;
    // The entry with id; nullopt when there is none (or on failure, *error set).
    virtual std::optional<Entry> Find(int64_t id, std::string* error) const = 0;
    // Up to limit verified entries after *after (from the top when null).
    virtual bool Page(const PageKey* after, int limit, std::vector<Entry>* out, std::string* error) const = 0;
    // The replay file of entry id; false when there is none.
    virtual bool Replay(int64_t id, std::string* file, std::string* error) const = 0;
    // Takes entry id and its file away when keyHash is the entry's.
    virtual RemoveResult Remove(int64_t id, const std::string& keyHash, std::string* error) = 0;

    // Claims the oldest waiting entry whose lease has run out, for owner
    // until untilMs; nullopt when none waits.
    virtual std::optional<Claim> ClaimNext(const std::string& owner, int64_t nowMs, int64_t untilMs,
                                           std::string* error) = 0;
    // Keeps owner's claim on id until untilMs; false when owner lost it.
    virtual bool Renew(int64_t id, const std::string& owner, int64_t untilMs, std::string* error) = 0;
    // Writes the verdict of owner's claim on id, once: false when the entry
    // is no longer waiting or no longer owner's.
    virtual bool Finish(int64_t id, const std::string& owner, const Verdict& verdict, std::string* error) = 0;
    // Gives owner's claim back, to be taken again from retryAtMs on;
    // counted: a check that failed for our own reasons.
    virtual bool Retry(int64_t id, const std::string& owner, int64_t retryAtMs, std::string* error) = 0;
    // Gives owner's claim back at once, uncounted (the server stopping).
    virtual bool Release(int64_t id, const std::string& owner, std::string* error) = 0;
};

}  // namespace server

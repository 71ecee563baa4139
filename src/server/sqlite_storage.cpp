#include "server/sqlite_storage.h"

#include <sqlite3.h>

#include "server/sqlite_statement.h"

#include <utility>

namespace server {

namespace {

// The schema, one step per version; a database is brought from its version
// to the last one step by step, each step in its own transaction. Only the
// id's column is SQLite's own spelling (PostgreSQL: BIGINT GENERATED
// ALWAYS AS IDENTITY); everything else is common SQL.
const char* const kSchemaSteps[] = {
    // 1: the entries, their replay files, the queue's lease in the entry.
    "CREATE TABLE entries ("
    " id INTEGER PRIMARY KEY,"
    " hash TEXT NOT NULL UNIQUE,"
    " name TEXT NOT NULL,"
    " state TEXT NOT NULL,"
    " score INTEGER NOT NULL DEFAULT 0,"
    " level INTEGER NOT NULL DEFAULT 0,"
    " seconds DOUBLE PRECISION NOT NULL DEFAULT 0,"
    " reason TEXT NOT NULL DEFAULT '',"
    " rules INTEGER NOT NULL,"
    " submitted_ms BIGINT NOT NULL,"
    " key_hash TEXT NOT NULL,"
    " attempts INTEGER NOT NULL DEFAULT 0,"
    " lease_owner TEXT,"
    " lease_until BIGINT NOT NULL DEFAULT 0);"
    "CREATE INDEX entries_table ON entries (state, score DESC, id);"
    "CREATE INDEX entries_queue ON entries (state, lease_until, id);"
    "CREATE TABLE replays (entry_id BIGINT PRIMARY KEY REFERENCES entries (id), bytes BLOB NOT NULL);",
};
// The count of steps, so step k takes a database from version k to k + 1; with one step this is 1,
// and a version-0 file runs kSchemaSteps[0]. Appending a step raises this by itself.
constexpr int kSchemaVersion = static_cast<int>(sizeof kSchemaSteps / sizeof kSchemaSteps[0]);

// EntryOf reads these by index in this order; a column added here has to be read there at the same
// place.
constexpr const char* kEntryColumns =
    "id, hash, name, state, score, level, seconds, reason, rules, submitted_ms, attempts";

// These words and the literals 'waiting' and 'verified' in the queries below have to match
// StateName's spelling; any unknown word reads as Waiting.
EntryState StateOf(const std::string& word) {
    if (word == "verified") return EntryState::Verified;
    if (word == "refused") return EntryState::Refused;
    if (word == "review") return EntryState::Review;
    return EntryState::Waiting;
}

Entry EntryOf(const SqliteStatement& row) {
    Entry entry;
    entry.id = row.Int(0);
    entry.hash = row.Text(1);
    entry.name = row.Text(2);
    entry.state = StateOf(row.Text(3));
    entry.score = static_cast<int>(row.Int(4));
    entry.level = static_cast<int>(row.Int(5));
    entry.seconds = row.Real(6);
    entry.reason = row.Text(7);
    entry.rules = static_cast<uint32_t>(row.Int(8));
    entry.submittedMs = row.Int(9);
    entry.attempts = static_cast<int>(row.Int(10));
    return entry;
}

// Always returns false, so callers can return it directly or chain it after ||; a null error drops
// the message.
bool Fail(const std::string& what, const std::string& why, std::string* error) {
    if (error != nullptr) *error = "the score table could not be " + what + " (" + why + ")";
    return false;
}

// Runs a statement that changes rows: whether it changed one (false with
// *error set where it failed).
bool Changed(sqlite3* db, SqliteStatement& statement, std::string* error) {
    if (statement.Step() != SQLITE_DONE) return Fail("written", statement.Error(), error);
    // Zero changed rows is not a SQLite failure: it returns false with *error untouched, which is
    // how a lost lease or an entry no longer waiting shows.
    return sqlite3_changes(db) == 1;
}

}  // namespace

std::unique_ptr<SqliteStorage> SqliteStorage::Open(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // sqlite3_open_v2 can hand back a handle even when it fails, so its message is read first
        // and the handle is then closed.
        if (error != nullptr) *error = path + ": cannot be opened (" + sqlite3_errmsg(db) + ")";
        sqlite3_close(db);
        return nullptr;
    }
    std::unique_ptr<SqliteStorage> storage(new SqliteStorage(db));
    // Another server on the same file waits for its turn rather than failing.
    sqlite3_busy_timeout(db, 5000);
    // foreign_keys is per connection and must be set on each open for replays.entry_id to stay
    // tied to an existing entry. NOMUTEX leaves serializing the connection to lock_. On failure
    // the unique_ptr's destructor closes the database.
    if (!storage->Exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;", error) ||
        !storage->Upgrade(error)) {
        if (error != nullptr) *error = path + ": " + *error;
        return nullptr;
    }
    return storage;
}

SqliteStorage::~SqliteStorage() { sqlite3_close(db_); }

bool SqliteStorage::Exec(const char* sql, std::string* error) const {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    // sqlite3_exec's message belongs to SQLite and is freed once copied; without one, the
    // connection's last error is used.
    const std::string why = message != nullptr ? message : sqlite3_errmsg(db_);
    sqlite3_free(message);
    return Fail("written", why, error);
}

bool SqliteStorage::Upgrade(std::string* error) {
    // Runs only from Open, before the storage is shared, so it takes no lock_.
    if (!Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", error)) return false;
    for (;;) {
        // Each step decides again under the write lock: two servers started
        // together upgrade once.
        if (!Exec("BEGIN IMMEDIATE", error)) return false;
        int version = 0;
        {
            SqliteStatement read(db_, "SELECT version FROM schema_version");
            // No row means a fresh file, read as version 0.
            if (read.Step() == SQLITE_ROW) version = static_cast<int>(read.Int(0));
        }
        // A file from a newer schema is left untouched rather than used with the wrong tables.
        if (version > kSchemaVersion) {
            Exec("ROLLBACK", nullptr);
            if (error != nullptr)
                *error = "the score table was made by a newer server (schema " + std::to_string(version) + ")";
            return false;
        }
        if (version == kSchemaVersion) return Exec("COMMIT", error);
        // Version 0 has no row yet, so it is inserted; later steps update it. From 0: step 0 runs,
        // 1 is inserted and committed, then the next turn reads 1 and commits with nothing to do.
        const std::string record = version == 0 ? "INSERT INTO schema_version (version) VALUES (1)"
                                                : "UPDATE schema_version SET version = " + std::to_string(version + 1);
        // The step, its new version and the commit form one transaction, so a failed step leaves
        // the file at its old version.
        if (!Exec(kSchemaSteps[version], error) || !Exec(record.c_str(), error) || !Exec("COMMIT", error)) {
            Exec("ROLLBACK", nullptr);
            return false;
        }
    }
}

bool SqliteStorage::Submit(const Entry& entry, const std::string& keyHash, const std::string& file, Entry* out,
                           bool* created, std::string* error) {
    const std::lock_guard<std::mutex> hold(lock_);
    // IMMEDIATE takes the write lock at once, so no other writer gets in between the insert, the
    // file and the reread.
    if (!Exec("BEGIN IMMEDIATE", error)) return false;
    auto rollback = [&](const std::string& why) {
        Exec("ROLLBACK", nullptr);
        return Fail("written", why, error);
    };
    int64_t id = 0;
    {
        // On a duplicate hash the insert does nothing and returns no row, so step is SQLITE_DONE
        // and id stays 0; auto-assigned ids start at 1, so 0 means nothing was created.
        SqliteStatement insert(
            db_,
            "INSERT INTO entries (hash, name, state, rules, submitted_ms, key_hash) VALUES (?, ?, ?, ?, "
            "?, ?) ON CONFLICT (hash) DO NOTHING RETURNING id");
        insert.Bind(entry.hash).Bind(entry.name).Bind(std::string(StateName(EntryState::Waiting)));
        insert.Bind(static_cast<int64_t>(entry.rules)).Bind(entry.submittedMs).Bind(keyHash);
        const int step = insert.Step();
        if (step == SQLITE_ROW) {
            id = insert.Int(0);
        } else if (step != SQLITE_DONE) {
            return rollback(insert.Error());
        }
    }
    *created = id != 0;
    if (*created) {
        SqliteStatement store(db_, "INSERT INTO replays (entry_id, bytes) VALUES (?, ?)");
        store.Bind(id).BindBlob(file);
        if (store.Step() != SQLITE_DONE) return rollback(store.Error());
    }
    // A new entry is read back by id. A duplicate gets the entry already stored under that hash,
    // with its own name, key and file, and the file passed in is not stored.
    std::optional<Entry> found =
        *created ? FindLocked("id = ?", id, "", error) : FindLocked("hash = ?", 0, entry.hash, error);
    if (!found) return rollback("the entry is not found again");
    if (!Exec("COMMIT", error)) {
        Exec("ROLLBACK", nullptr);
        return false;
    }
    *out = std::move(*found);
    return true;
}

// Callers hold lock_. A non-empty text is bound in place of id, so where must hold one ? of the
// matching type.
std::optional<Entry> SqliteStorage::FindLocked(const char* where, int64_t id, const std::string& text,
                                               std::string* error) const {
    const std::string sql = std::string("SELECT ") + kEntryColumns + " FROM entries WHERE " + where;
    SqliteStatement find(db_, sql.c_str());
    if (text.empty()) {
        find.Bind(id);
    } else {
        find.Bind(text);
    }
    const int step = find.Step();
    if (step == SQLITE_ROW) return EntryOf(find);
    // A row not found returns none and leaves *error as it was; only a failed step writes it.
    if (step != SQLITE_DONE) Fail("read", find.Error(), error);
    return std::nullopt;
}

std::optional<Entry> SqliteStorage::Find(int64_t id, std::string* error) const {
    const std::lock_guard<std::mutex> hold(lock_);
    return FindLocked("id = ?", id, "", error);
}

// Keyset paging in the table's order, score descending then id: after score 500, id 7 it returns
// lower scores and, at 500, ids above 7. Binds follow the ? order: score twice, id, then limit.
// Only verified entries are listed.
bool SqliteStorage::Page(const PageKey* after, int limit, std::vector<Entry>* out, std::string* error) const {
    const std::lock_guard<std::mutex> hold(lock_);
    const std::string sql = std::string("SELECT ") + kEntryColumns + " FROM entries WHERE state = 'verified'" +
                            (after != nullptr ? " AND (score < ? OR (score = ? AND id > ?))" : "") +
                            " ORDER BY score DESC, id LIMIT ?";
    SqliteStatement page(db_, sql.c_str());
    if (after != nullptr)
        page.Bind(static_cast<int64_t>(after->score)).Bind(static_cast<int64_t>(after->score)).Bind(after->id);
    page.Bind(static_cast<int64_t>(limit));
    out->clear();
    int step = 0;
    while ((step = page.Step()) == SQLITE_ROW) out->push_back(EntryOf(page));
    return step == SQLITE_DONE || Fail("read", page.Error(), error);
}

bool SqliteStorage::Replay(int64_t id, std::string* file, std::string* error) const {
    const std::lock_guard<std::mutex> hold(lock_);
    SqliteStatement read(db_, "SELECT bytes FROM replays WHERE entry_id = ?");
    read.Bind(id);
    const int step = read.Step();
    if (step == SQLITE_ROW) {
        *file = read.Text(0);
        return true;
    }
    if (step != SQLITE_DONE) Fail("read", read.Error(), error);
    return false;
}

// The key check and both deletes share one IMMEDIATE transaction; every exit that does not remove
// rolls back.
RemoveResult SqliteStorage::Remove(int64_t id, const std::string& keyHash, std::string* error) {
    const std::lock_guard<std::mutex> hold(lock_);
    if (!Exec("BEGIN IMMEDIATE", error)) return RemoveResult::Failed;
    auto rollback = [&](const std::string& why) {
        Exec("ROLLBACK", nullptr);
        Fail("written", why, error);
        return RemoveResult::Failed;
    };
    std::string stored;
    {
        SqliteStatement find(db_, "SELECT key_hash FROM entries WHERE id = ?");
        find.Bind(id);
        const int step = find.Step();
        if (step == SQLITE_DONE) {
            Exec("ROLLBACK", nullptr);
            return RemoveResult::NotFound;
        }
        if (step != SQLITE_ROW) return rollback(find.Error());
        stored = find.Text(0);
    }
    // An exact string comparison with the stored key hash; an existing id with another hash is
    // WrongKey, a missing id NotFound.
    if (stored != keyHash) {
        Exec("ROLLBACK", nullptr);
        return RemoveResult::WrongKey;
    }
    // The replay row goes first: with foreign_keys on, deleting the entry while its replay still
    // refers to it would fail.
    SqliteStatement file(db_, "DELETE FROM replays WHERE entry_id = ?");
    file.Bind(id);
    if (file.Step() != SQLITE_DONE) return rollback(file.Error());
    SqliteStatement entry(db_, "DELETE FROM entries WHERE id = ?");
    entry.Bind(id);
    if (entry.Step() != SQLITE_DONE) return rollback(entry.Error());
    if (!Exec("COMMIT", error)) return rollback(sqlite3_errmsg(db_));
    return RemoveResult::Removed;
}

std::optional<Claim> SqliteStorage::ClaimNext(const std::string& owner, int64_t nowMs, int64_t untilMs,
                                              std::string* error) {
    const std::lock_guard<std::mutex> hold(lock_);
    Claim claim;
    {
        // One statement: the oldest free entry taken, or none, even with
        // other servers claiming at the same time.
        SqliteStatement take(db_,
                             "UPDATE entries SET lease_owner = ?, lease_until = ? WHERE id = (SELECT id FROM entries "
                             "WHERE state = 'waiting' AND lease_until <= ? ORDER BY id LIMIT 1) AND state = 'waiting' "
                             "AND lease_until <= ? RETURNING id, attempts");
        // Binds: owner, the lease end, then now twice, for the subquery and for the recheck. An
        // entry is free when lease_until <= now: 0 after Release, retryAtMs after Retry, or a
        // lease end that passed without a Renew.
        take.Bind(owner).Bind(untilMs).Bind(nowMs).Bind(nowMs);
        const int step = take.Step();
        if (step == SQLITE_DONE) return std::nullopt;
        if (step != SQLITE_ROW) {
            Fail("written", take.Error(), error);
            return std::nullopt;
        }
        claim.id = take.Int(0);
        claim.attempts = static_cast<int>(take.Int(1));
        // Steps past the one returned row so the statement runs to its end before it is finalized.
        take.Step();
    }
    // The lease is already taken here; if the file is missing the call returns none and the entry
    // stays leased until untilMs.
    SqliteStatement read(db_, "SELECT bytes FROM replays WHERE entry_id = ?");
    read.Bind(claim.id);
    if (read.Step() != SQLITE_ROW) {
        Fail("read", "a waiting entry without its file", error);
        return std::nullopt;
    }
    claim.file = read.Text(0);
    return claim;
}

// Extends only a lease that owner still holds on a waiting entry; false once another owner took it
// after it lapsed, or once it has a verdict.
bool SqliteStorage::Renew(int64_t id, const std::string& owner, int64_t untilMs, std::string* error) {
    const std::lock_guard<std::mutex> hold(lock_);
    SqliteStatement renew(db_,
                          "UPDATE entries SET lease_until = ? WHERE id = ? AND lease_owner = ? AND state = 'waiting'");
    renew.Bind(untilMs).Bind(id).Bind(owner);
    return Changed(db_, renew, error);
}

bool SqliteStorage::Finish(int64_t id, const std::string& owner, const Verdict& verdict, std::string* error) {
    const std::lock_guard<std::mutex> hold(lock_);
    // Only while still waiting and still ours: a verdict is written once.
    SqliteStatement finish(db_,
                           "UPDATE entries SET state = ?, score = ?, level = ?, seconds = ?, reason = ?, lease_owner = "
                           "NULL, lease_until = 0 WHERE id = ? AND lease_owner = ? AND state = 'waiting'");
    // The lease is cleared together with the verdict, and a verdict state other than waiting keeps
    // ClaimNext from taking the entry again.
    finish.Bind(std::string(StateName(verdict.state))).Bind(static_cast<int64_t>(verdict.score));
    finish.Bind(static_cast<int64_t>(verdict.level)).Bind(verdict.seconds).Bind(verdict.reason);
    finish.Bind(id).Bind(owner);
    return Changed(db_, finish, error);
}

bool SqliteStorage::Retry(int64_t id, const std::string& owner, int64_t retryAtMs, std::string* error) {
    const std::lock_guard<std::mutex> hold(lock_);
    SqliteStatement retry(
        db_,
        "UPDATE entries SET attempts = attempts + 1, lease_owner = NULL, lease_until = ? WHERE id = ? "
        "AND lease_owner = ? AND state = 'waiting'");
    // attempts counts failed tries. Setting lease_until to retryAtMs keeps the entry out of
    // ClaimNext until then: with retryAtMs 60000 it is skipped at now 30000 and taken at 60000.
    retry.Bind(retryAtMs).Bind(id).Bind(owner);
    return Changed(db_, retry, error);
}

bool SqliteStorage::Release(int64_t id, const std::string& owner, std::string* error) {
    const std::lock_guard<std::mutex> hold(lock_);
    SqliteStatement release(
        db_,
        "UPDATE entries SET lease_owner = NULL, lease_until = 0 WHERE id = ? AND lease_owner = ? AND "
        "state = 'waiting'");
    // Unlike Retry, attempts stays as it was and lease_until 0 makes the entry claimable at once.
    release.Bind(id).Bind(owner);
    return Changed(db_, release, error);
}

}  // namespace server

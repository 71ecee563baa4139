/*
 * Wraps one prepared SQLite statement. The constructor prepares it, the binds number parameters
 * from one upward in call order, Step advances, the column reads decode the current row and the
 * destructor finalizes.
 */
#include "server/sqlite_statement.h"

#include <sqlite3.h>

namespace server {

SqliteStatement::SqliteStatement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) statement_ = nullptr;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement& SqliteStatement::Bind(int64_t value) {
    // bound_ starts at 0 and is pre-incremented, so the first Bind fills parameter 1; binds have
    // to come in the order of the ? marks, each overload sharing the count.
    sqlite3_bind_int64(statement_, ++bound_, value);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(double value) {
    sqlite3_bind_double(statement_, ++bound_, value);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(const std::string& text) {
    // SQLITE_TRANSIENT has SQLite copy the bytes, so the caller's string may go away before Step.
    sqlite3_bind_text(statement_, ++bound_, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::BindBlob(const std::string& bytes) {
    sqlite3_bind_blob(statement_, ++bound_, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    return *this;
}

int SqliteStatement::Step() { return statement_ == nullptr ? SQLITE_ERROR : sqlite3_step(statement_); }

int64_t SqliteStatement::Int(int column) const { return sqlite3_column_int64(statement_, column); }

double SqliteStatement::Real(int column) const { return sqlite3_column_double(statement_, column); }

std::string SqliteStatement::Text(int column) const {
    // Text and blobs alike, whole (a blob may hold NUL bytes).
    const void* data = sqlite3_column_blob(statement_, column);
    // The size is asked after the blob pointer, the order SQLite needs for the count to describe
    // those bytes; a NULL column yields an empty string.
    const int size = sqlite3_column_bytes(statement_, column);
    return data == nullptr ? std::string() : std::string(static_cast<const char*>(data), static_cast<size_t>(size));
}

std::string SqliteStatement::Error() const { return sqlite3_errmsg(db_); }

}  // namespace server

// One prepared SQLite statement, finalized when it goes: parameters bound
// in order, rows stepped through, columns read. A statement that did not
// prepare steps to an error whose message Error() gives.
#pragma once

#include <cstdint>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace server {

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Binds the next parameter.
    SqliteStatement& Bind(int64_t value);
    SqliteStatement& Bind(double value);
    SqliteStatement& Bind(const std::string& text);
    SqliteStatement& BindBlob(const std::string& bytes);
    // The next row: SQLITE_ROW, SQLITE_DONE or an error's code.
    int Step();
    // The current row's column.
    int64_t Int(int column) const;
    double Real(int column) const;
    std::string Text(int column) const;
    // The connection's last error.
    std::string Error() const;

private:
    sqlite3* db_;
    sqlite3_stmt* statement_ = nullptr;
    int bound_ = 0;
};

}  // namespace server

// Prepared statements kept on one connection between requests, lent out one reading at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/statement.hpp"
#include "core/expected.hpp"
#include "core/value/errors/sqlite_error.hpp"

namespace velk::core::db {

// A statement for one reading: either prepared for it alone, or a kept one lent out and reset,
// bindings cleared, when this goes, so it never holds a read open between requests.
class LentStatement {
 public:
  explicit LentStatement(Statement owned) : owned_(std::move(owned)), stmt_(&*owned_) {}
  LentStatement(Statement* kept, bool* lent) : stmt_(kept), lent_(lent) { *lent_ = true; }
  LentStatement(LentStatement&& other) noexcept;
  LentStatement& operator=(LentStatement&&) = delete;
  LentStatement(const LentStatement&) = delete;
  LentStatement& operator=(const LentStatement&) = delete;
  ~LentStatement();

  Statement& operator*() const { return *stmt_; }
  Statement* operator->() const { return stmt_; }

 private:
  std::optional<Statement> owned_;
  Statement* stmt_ = nullptr;
  bool* lent_ = nullptr;  // the kept statement's mark of being out, cleared when it comes back
};

class KeptStatements {
 public:
  // The kept statement of `sql` on `db`, prepared the first time; a statement still lent out
  // (a reading inside another) is prepared afresh instead.
  velk::Expected<LentStatement, SqliteError> lend(const Connection& db, std::string_view sql);
  // Drops every statement not lent out at the moment.
  void clear();
  std::size_t size() const { return kept_.size(); }

  // At this many kept statements, the one lent least recently (and not out now) goes to make room
  // for a new one, so the statements every request uses stay prepared among ones used once.
  static constexpr std::size_t most_kept = 64;

 private:
  struct Kept {
    Statement stmt;
    bool lent = false;
    std::uint64_t last_lent = 0;  // the lending count when it was last lent
  };
  void make_room();
  std::map<std::string, Kept, std::less<>> kept_;
  std::uint64_t lendings_ = 0;
};

// The statement from `kept` when given, else one prepared for this use alone; for a reading or a write.
velk::Expected<LentStatement, SqliteError> prepare_kept(const Connection& db, std::string_view sql,
                                                        KeptStatements* kept);

// Runs `sql`, one statement, to its end through `kept` when given: a statement every request runs,
// such as a savepoint's, is parsed once rather than at each.
velk::Expected<void, SqliteError> run_kept(const Connection& db, std::string_view sql, KeptStatements* kept);

// Column 0 of the first row, read by `read` from the statement, through `kept` when given; none when
// there is no row or it is NULL.
template <class T, class Read, class... Args>
velk::Expected<std::optional<T>, SqliteError> first_column_kept(const Connection& db, KeptStatements* kept,
                                                                const Read& read, std::string_view sql,
                                                                const Args&... args) {
  auto stmt = prepare_kept(db, sql, kept);
  if (!stmt) return std::unexpected(stmt.error());
  (*stmt)->bind_all(args...);
  auto row = (*stmt)->step();
  if (!row) return std::unexpected(row.error());
  if (!*row || (*stmt)->column_is_null(0)) return std::optional<T>();
  return std::optional<T>(read(**stmt));
}

template <class... Args>
velk::Expected<std::optional<std::int64_t>, SqliteError> first_int64_kept(const Connection& db, KeptStatements* kept,
                                                                          std::string_view sql, const Args&... args) {
  return first_column_kept<std::int64_t>(db, kept, [](const Statement& s) { return s.column_int64(0); }, sql, args...);
}

template <class... Args>
velk::Expected<std::optional<std::string>, SqliteError> first_text_kept(const Connection& db, KeptStatements* kept,
                                                                        std::string_view sql, const Args&... args) {
  return first_column_kept<std::string>(db, kept, [](const Statement& s) { return s.column_text(0); }, sql, args...);
}

}  // namespace velk::core::db

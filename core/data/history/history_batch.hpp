// HistoryBatch: the change-history rows of one editing request, written a hundred to a statement.
// The rows of one batch share their table, time and author, bound once per statement; the hundred
// pending rows keep their texts in slots that are written over, so a long import makes no new
// strings per value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/access/caller.hpp"
#include "core/data/history/history.hpp"
#include "core/data/history/history_upkeep.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/db/sqlite/kept_statements.hpp"
#include "core/expected.hpp"
#include "core/report/history_value_text.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/value.hpp"

namespace velk::core::data {

class HistoryBatch {
 public:
  static constexpr std::size_t rows_per_statement = 100;

  // Reads the time once and readies the one-row insert; runs inside the caller's transaction.
  // With `kept`, the time's reading and the inserts are the statements kept on the connection,
  // each lent to this batch for its life, so a one-record commit prepares none of them.
  static velk::Expected<HistoryBatch, CoreError> start(const Connection& db, std::string_view table,
                                                       const Caller& caller, KeptStatements* kept = nullptr);

  velk::Expected<void, CoreError> note_change(std::int64_t row_id, std::optional<std::string> field,
                                              const std::optional<Value>& old_value,
                                              const std::optional<Value>& new_value, ChangeKind kind);
  // One row per pair holding a value (deleted: as old, else as new); a record with no value
  // leaves one row naming no field.
  velk::Expected<void, CoreError> note_record(std::int64_t row_id,
                                              const std::vector<std::pair<std::string, Value>>& fields,
                                              ChangeKind kind);
  // Writes what is still pending; the batch is done afterwards whatever the outcome.
  velk::Expected<void, CoreError> finish();

  const std::string& at() const { return at_; }

 private:
  struct Pending {
    std::string field;
    std::string old_text;
    std::string new_text;
    bool has_field = false;
    bool has_old = false;
    bool has_new = false;
    ChangeKind kind = ChangeKind::added;
    std::int64_t row_id = 0;
  };
  HistoryBatch(const Connection& db, std::string table, std::string at, const Caller& caller, LentStatement one,
               KeptStatements* kept)
      : db_(&db),
        kept_(kept),
        table_(std::move(table)),
        at_(std::move(at)),
        by_(caller.name),
        by_user_id_(caller.full_rights ? std::nullopt : std::optional<std::int64_t>(caller.user_id)),
        one_(std::move(one)) {}
  velk::Expected<void, CoreError> note(std::int64_t row_id, const std::string* field, const Value* old_value,
                                       const Value* new_value, ChangeKind kind);
  velk::Expected<void, CoreError> write_hundred();
  void bind_shared(Statement& stmt) const;
  void bind_row(Statement& stmt, int first, const Pending& p) const;

  const Connection* db_;
  KeptStatements* kept_;
  std::string table_;
  std::string at_;
  std::string by_;
  std::optional<std::int64_t> by_user_id_;
  LentStatement one_;
  std::optional<LentStatement> hundred_;
  std::vector<Pending> pending_;  // at most rows_per_statement slots, the first `count_` of them noted
  std::size_t count_ = 0;
};

}  // namespace velk::core::data

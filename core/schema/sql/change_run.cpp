// One schema change as one transaction, with foreign keys off around it.
#include "core/schema/sql/change_run.hpp"

#include <utility>

#include "core/expected.hpp"

namespace velk::core::schema {

velk::Expected<ForeignKeysOff, CoreError> ForeignKeysOff::begin(const Connection& db) {
  auto on = db.first_int64("PRAGMA foreign_keys");
  if (!on) return std::unexpected(CoreError(on.error()));
  const bool was_on = on->value_or(0) != 0;
  if (was_on) {
    if (auto off = db.run("PRAGMA foreign_keys = OFF"); !off) return std::unexpected(CoreError(off.error()));
  }
  return ForeignKeysOff(&db, was_on);
}

ForeignKeysOff::ForeignKeysOff(ForeignKeysOff&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), was_on_(other.was_on_) {}

ForeignKeysOff::~ForeignKeysOff() {
  if (db_ != nullptr && was_on_)
    velk::ignore(db_->run("PRAGMA foreign_keys = ON"), "the connection is closed after a change that failed so far");
}

velk::Expected<ChangeRun, CoreError> ChangeRun::begin(const Connection& db, const ChangeSettings& settings) {
  const bool nested = db.in_transaction();
  // Every change checks names and rows before it writes. Taking the write lock first makes a
  // second engine on the file wait its turn and then see what the first wrote; a deferred start
  // would have it read an older state and fail with SQLite's busy error when it came to write.
  auto begun = db.run(nested ? "SAVEPOINT velk_change" : "BEGIN IMMEDIATE");
  if (!begun) return std::unexpected(CoreError(begun.error()));
  return ChangeRun(&db, &settings, nested);
}

ChangeRun::ChangeRun(ChangeRun&& other) noexcept
    : db_(other.db_),
      settings_(other.settings_),
      nested_(other.nested_),
      open_(std::exchange(other.open_, false)),
      statements_(other.statements_) {}

ChangeRun::~ChangeRun() {
  if (!open_) return;
  if (nested_) {
    velk::ignore(db_->run("ROLLBACK TO velk_change"),
                 "already failing; SQLite rolls back the rest as the connection closes");
    velk::ignore(db_->run("RELEASE velk_change"),
                 "already failing; SQLite rolls back the rest as the connection closes");
  } else {
    velk::ignore(db_->run("ROLLBACK"), "already failing; SQLite rolls back the rest as the connection closes");
  }
}

velk::Expected<void, CoreError> ChangeRun::fault_check(std::string_view sql) {
  ++statements_;
  if (settings_->fault && settings_->fault(statements_, sql)) {
    return std::unexpected(CoreError::invalid("statement " + std::to_string(statements_) + " was made to fail"));
  }
  return {};
}

velk::Expected<Statement, CoreError> ChangeRun::prepare(std::string_view sql) {
  if (auto refused = fault_check(sql); !refused) return std::unexpected(refused.error());
  auto stmt = db_->prepare(sql);
  if (!stmt) return std::unexpected(CoreError(stmt.error()));
  return std::move(*stmt);
}

velk::Expected<void, CoreError> ChangeRun::commit() {
  if (auto refused = fault_check("COMMIT"); !refused) return refused;
  auto done = db_->run(nested_ ? "RELEASE velk_change" : "COMMIT");
  if (!done) return std::unexpected(CoreError(done.error()));
  open_ = false;
  return {};
}

}  // namespace velk::core::schema

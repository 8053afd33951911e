// ChangeRun: one schema change as one transaction, its statements run one at a time.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/access/caller.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/formulas/formula_compiler.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema {

// Asked before each statement of a change with its number (from 1) and text; true makes that
// statement fail, so tests can break a change at any step.
using StatementFault = std::function<bool(std::size_t number, std::string_view sql)>;

// What a change needs from its caller besides the database.
struct ChangeSettings {
  FormulaCompiler compile = no_formula_compiler();
  FormulaRenamer rename = no_formula_renamer();
  FormulaReads reads = no_formula_reads();
  FormulaRenamerAcross rename_across = no_formula_renamer_across();
  ScopeReader scope = table_alone_scope();
  StatementFault fault;
  // Who makes the change: named in the stamps and history of the records it changes.
  Caller author{"", 0, false, true};
};

// Foreign-key enforcement turned off for the life of the object and put back as it was, whatever
// the way out. SQLite ignores the setting inside a transaction, so this comes before the
// transaction and ends after it.
class ForeignKeysOff {
 public:
  static velk::Expected<ForeignKeysOff, CoreError> begin(const Connection& db);
  ForeignKeysOff(ForeignKeysOff&& other) noexcept;
  ForeignKeysOff& operator=(ForeignKeysOff&&) = delete;
  ForeignKeysOff(const ForeignKeysOff&) = delete;
  ~ForeignKeysOff();

 private:
  ForeignKeysOff(const Connection* db, bool was_on) : db_(db), was_on_(was_on) {}
  const Connection* db_;
  bool was_on_;
};

// The transaction of one change: rolled back unless committed, so every way out but success
// leaves the file as it was (views included, since they are dropped inside it).
class ChangeRun {
 public:
  static velk::Expected<ChangeRun, CoreError> begin(const Connection& db, const ChangeSettings& settings);
  ChangeRun(ChangeRun&& other) noexcept;
  ChangeRun& operator=(ChangeRun&&) = delete;
  ChangeRun(const ChangeRun&) = delete;
  ~ChangeRun();

  const Connection& db() const { return *db_; }
  const ChangeSettings& settings() const { return *settings_; }

  // One statement with ?1, ?2 ... bound to the arguments.
  template <class... Args>
  velk::Expected<void, CoreError> run(std::string_view sql, const Args&... args) {
    if (auto refused = fault_check(sql); !refused) return refused;
    auto done = db_->run(sql, args...);
    if (!done) return std::unexpected(CoreError(done.error()));
    return {};
  }

  // A prepared statement that counts as one step (for statements run once per row).
  velk::Expected<Statement, CoreError> prepare(std::string_view sql);

  // Counts a statement that a shared routine runs on the run's connection, so a fault can hit it.
  velk::Expected<void, CoreError> step(std::string_view what) { return fault_check(what); }

  velk::Expected<void, CoreError> commit();

 private:
  ChangeRun(const Connection* db, const ChangeSettings* settings, bool nested)
      : db_(db), settings_(settings), nested_(nested) {}
  velk::Expected<void, CoreError> fault_check(std::string_view sql);

  const Connection* db_;
  const ChangeSettings* settings_;
  bool nested_;  // inside a caller's transaction: a savepoint instead
  bool open_ = true;
  std::size_t statements_ = 0;
};

}  // namespace velk::core::schema

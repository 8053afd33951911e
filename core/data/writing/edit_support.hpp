// What the record writers share: their transaction, the audit-column test, single-row reads of
// stored values, the list checks of a request and the reading of a refusal's message.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/writing/choice_check.hpp"
#include "core/data/writing/audit_columns.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/errors/error_said.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::data {

// One writing request's transaction. Inside an open transaction (the dispatch frame's savepoint)
// it nests as a savepoint, so rolling back never reaches past its own request.
class EditTransaction {
 public:
  static velk::Expected<EditTransaction, CoreError> begin(const Connection& db);
  EditTransaction(EditTransaction&& other) noexcept;
  EditTransaction& operator=(EditTransaction&&) = delete;
  EditTransaction(const EditTransaction&) = delete;
  EditTransaction& operator=(const EditTransaction&) = delete;
  ~EditTransaction();

  velk::Expected<void, CoreError> commit();
  // Rolls back now; its own failure is the answer.
  velk::Expected<void, CoreError> roll_back();

 private:
  EditTransaction(const Connection* db, bool nested) : db_(db), nested_(nested) {}
  const Connection* db_;
  bool nested_;
  bool open_ = true;
};

// The quoted names joined by ", ".
std::string quoted_list(const std::vector<std::string>& names);

// Every column of the first row as stored; none when there is no row.
velk::Expected<std::optional<std::vector<SqlValue>>, CoreError> read_stored_row(const Connection& db,
                                                                                std::string_view sql,
                                                                                const std::vector<SqlValue>& params);
// The same through a statement already prepared, as a batch of edits reuses it.
velk::Expected<std::optional<std::vector<SqlValue>>, CoreError> read_stored_row(Statement& stmt,
                                                                                const std::vector<SqlValue>& params);

// The definition without the fields the caller may not see.
TableDef without_hidden(TableDef def, const std::set<std::string>& hidden);

// A check for each field of `def` whose first table-kept list admits only its values or holds
// several, among the fields `wanted` names, against the list as `reach_of` lets the writer see it;
// a list that cannot be read gives no check.
std::vector<ListCheck> list_checks_for(const Connection& db, const TableDef& def, const std::set<std::string>& wanted,
                                       const ListReachOf& reach_of = {});
const ListCheck* list_check_for_field(const std::vector<ListCheck>& checks, std::string_view field);

// Two stored values are the same when of one storage class and equal (reals as numbers).
bool same_stored_value(const SqlValue& a, const SqlValue& b);

}  // namespace velk::core::data

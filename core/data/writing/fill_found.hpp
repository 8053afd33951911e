// Filling one field over the records a find selects, with one plain amount or a formula worked
// out per record, in one transaction that stops at the first record that will not take it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/access/caller.hpp"
#include "core/data/writing/choice_check.hpp"
#include "core/data/writing/edit_args.hpp"
#include "core/data/writing/shown_upkeep.hpp"
#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/find/join_plan.hpp"
#include "core/schema/formulas/formula_scope.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"
#include "core/value/sql_value.hpp"

namespace velk::core::data {

// What a fill sets: one stored value for every record, or a formula read back as `read_as`.
struct FillSource {
  std::optional<SqlValue> literal;
  std::string sql;
  FieldType read_as;
};

// Record id to the name of the other person who holds it locked.
using HeldRecords = std::map<std::int64_t, std::string>;

struct FillRequest {
  const FillFieldArgs& args;
  const Sight& sight;
  const RelatedSights& through;
  // What the formula may reach: the caller's own sight of this table and of related ones.
  const FormulaScope& scope;
  const Caller& caller;
  const HeldRecords& held;
  // The caller's reach into the table a list of the field is kept in; empty: read whole.
  ListReachOf lists = {};
  // The sights of the table in use, whose shown versions each change keeps.
  const ShownSights* shown = nullptr;
};

// The ids changed, ascending; nothing is written on any error.
velk::Expected<std::vector<std::int64_t>, CoreError> edit_found_records(const Connection& db,
                                                                        const FillRequest& request);

bool looks_like_plain_number(std::string_view text);

// "{holder} is editing the record ..., so nothing was set": the record named by its first text
// the caller may see, or by its id.
CoreError held_record_refusal(const Connection& db, std::string_view table, const TableDef& visible, std::int64_t id,
                              const std::string& holder);

velk::Expected<FillSource, CoreError> prepare_fill_source(const FieldDef& field, std::string_view formula,
                                                          const FormulaScope& scope);

// The first non-blank text of the given text and memo fields of the record, trimmed.
std::optional<std::string> record_name(const Connection& db, std::string_view table,
                                       const std::vector<FieldDef>& fields, std::int64_t id);

}  // namespace velk::core::data

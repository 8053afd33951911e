// Planning an update import: the fields matched on, what each file row does, the counts and stops,
// and the reading a later run compares against.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/row.hpp"
#include "core/data/row_edit.hpp"
#include "import/plan/table_plan.hpp"
#include "import/records/import_answers.hpp"
#include "import/source/source_rows.hpp"
#include "import/update/match_keys.hpp"

namespace velk::import {

inline constexpr std::size_t stops_listed = 20;

enum class RowActionKind : std::uint8_t { update, unchanged, add, unmatched, blank, stop };

struct RowAction {
  RowActionKind kind = RowActionKind::blank;
  std::size_t index = 0;  // the matched record's position among the records read
};

// Every record of the table the caller may see; each record's values stand in the order of `columns`.
struct RecordsRead {
  std::vector<std::string> columns;
  std::vector<core::data::Row> rows;
};

struct UpdatePlan {
  std::vector<RowAction> actions;
  UpdateCheck check;
};

Choice update_choice_of(const Updating& updating);

// 64-bit FNV-1a over the rows' numbers, kinds and texts, as 16 lowercase hexadecimal digits.
std::string file_fingerprint(const SourceRows& rows);

// A row's number in the file, or its position from 1 when it has none.
std::uint64_t row_number(const SourceRows& rows, std::size_t row);

// The names of the fields matched on with the row's values in them, skipping empty ones.
std::vector<Held> held_conditions(const TablePlan& plan, const Updating& updating,
                                  const std::vector<std::size_t>& match_columns,
                                  const std::vector<core::value::Value>& row);

// The edit a row's action makes: an update of the changing cells, an insert of an added row, or none.
std::optional<core::data::RowEdit> update_row_edit(const TablePlan& plan, const SourceRows& rows, std::size_t row,
                                                   const RowAction& action, const RecordsRead& records,
                                                   const std::vector<UpdateCell>& cells, bool empty_clears);

ImportResult<UpdatePlan> plan_update_rows(const TablePlan& plan, const Updating& updating, const SourceRows& rows,
                                          const RecordsRead& records, std::optional<std::uint64_t> limit);

}  // namespace velk::import

// Plans: the proposal for a preview, the check of a plan against an existing table, and rows as inserts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/writing/row_edit.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/command_error.hpp"
#include "import/records/import_answers.hpp"
#include "import/records/import_plan.hpp"
#include "import/source/source_rows.hpp"
#include "import/words/import_error.hpp"
#include "import/words/import_words.hpp"

namespace velk::import {

struct TablePlan {
  core::schema::TableDef table;
  std::vector<core::value::FieldType> types;        // per column: the type it is read in
  std::vector<std::optional<std::string>> targets;  // per column: the field it fills, or none
};

// Each column under its own name (repeats made unique), into a new table named as suggested.
ImportPlan proposed_plan(const SourcePreview& preview);
std::vector<core::value::FieldType> planned_types(const ImportPlan& plan);

// The first misfit of the plan with the table ends the check with its message.
ImportResult<TablePlan> check_plan_against_table(const core::schema::TableDef& table, const ImportPlan& plan);

inline constexpr std::size_t most_match_fields = 4;

// For each field matched on, the first file column that goes into it.
ImportResult<std::vector<std::size_t>> check_match_fields(const TablePlan& plan, const Updating& updating);

// Row `row` of `rows` as an insert: the cells of the columns that fill a field, under the fields'
// idents. A blank cell is left out, so the field starts as a record a person adds would; a value
// the file held but that could not be read is sent empty, since the import says it is empty and a
// starting value in its place would pass for what the file said.
core::data::RowEdit insert_edit_for_row(const TablePlan& plan, const SourceRows& rows, std::size_t row);

// (field name, column index) of the columns whose values a refusal may name.
using NamedColumns = std::vector<std::pair<std::string, std::size_t>>;

struct RowPlace {
  std::uint64_t row = 0;
  std::vector<Held> held;
};

// The index of the edit a refusal names, within the commit it refused.
std::optional<std::uint64_t> refused_edit(const core::value::CommandError& refusal);

// The file row of a refused edit of a batch that began at `first`, with the values the refusal names.
std::optional<RowPlace> locate_failing_row(const NamedColumns& columns,
                                           const std::vector<std::vector<core::value::Value>>& rows,
                                           const std::vector<std::uint64_t>& row_numbers, std::size_t first,
                                           const core::value::CommandError& refusal);

}  // namespace velk::import

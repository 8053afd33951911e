// Rebuilding a table into a new shape: new CREATE, copy, drop, rename, kept indexes, checks.
#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/db/files/database.hpp"
#include "core/expected.hpp"
#include "core/schema_change/retype_values.hpp"
#include "core/schema/sql/change_run.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::schema_change {

// The CREATE TABLE of a table holding `fields` (summaries left out by the caller), its DEFAULT
// clauses checked, an expression default taken only as the old column holds it.
velk::Expected<std::string, CoreError> create_table_sql(const Connection& db, const TableDef& table,
                                                        std::span<const FieldDef> fields, std::string_view create_as,
                                                        const FormulaCompiler& compile);

// The CREATE INDEX texts of the table's own indexes whose columns all stay.
velk::Expected<std::vector<std::string>, CoreError> indexes_to_keep(const Connection& db, std::string_view table,
                                                                    std::span<const std::string> copy);

// The columns of a table in column order, hidden and generated ones included.
velk::Expected<std::vector<std::string>, CoreError> table_column_names(const Connection& db, std::string_view table);

velk::Expected<std::int64_t, CoreError> foreign_key_violations(const Connection& db);

// Rebuilds `table` (the new definition) inside the run's transaction, leaving out the fields
// named in `left_out` and the summaries, which have no column. With a retype, the field's values
// are converted as they are copied and the tally is answered; every view is rebuilt afterwards.
// The run's caller commits.
velk::Expected<std::optional<RetypeTally>, CoreError> rebuild_table(ChangeRun& run, const TableDef& table,
                                                                    std::span<const std::string> left_out,
                                                                    const std::optional<ColumnRetype>& retype);

// Statements that belong to the same change as a rebuild (catalog writes), run inside its transaction.
using MoreStatements = std::function<velk::Expected<void, CoreError>(ChangeRun&)>;

// Rebuilds the table into `next` as one change of its own: foreign keys off around one
// transaction holding the rebuild, then `more`, then COMMIT; any failure leaves the file as it was.
velk::Expected<void, CoreError> rebuild_change(const Database& db, const TableDef& next, const ChangeSettings& settings,
                                               std::span<const std::string> left_out = {},
                                               const MoreStatements& more = {});

}  // namespace velk::core::schema_change

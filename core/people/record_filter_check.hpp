// Checking a role's record filter: a formula of the table's own record alone.
#pragma once

#include <string>
#include <string_view>

#include "core/db/sqlite/connection.hpp"
#include "core/expected.hpp"
#include "core/schema/formulas/compiled_formula.hpp"
#include "core/schema/tables/table_def.hpp"
#include "core/value/errors/core_error.hpp"

namespace velk::core::people {

// The compiled filter, or the refusal: a text the formula language will not take in the table
// alone (filter.wontDo), one that reads a field summarising other records (filter.summary), or one
// that summarises other records itself. The result type is the caller's to judge.
velk::Expected<CompiledFormula, CoreError> check_record_filter(const TableDef& table, std::string_view filter);

// The SQL a role's filter stands for on the table as it is now: the table's definition read from
// the file, the check above, and a yes-or-no result (filter.notTest otherwise).
velk::Expected<std::string, CoreError> record_filter_sql(const Connection& db, std::string_view table,
                                                         std::string_view filter);
// The same for a definition already read.
velk::Expected<std::string, CoreError> record_filter_sql(const TableDef& table, std::string_view filter);

// A filter that passes the check and decides yes or no.
bool record_filter_works(const TableDef& table, std::string_view filter);

}  // namespace velk::core::people
